#ifndef HF_FLUID_DEMO_GL_SHAPE_DRAWER_H
#define HF_FLUID_DEMO_GL_SHAPE_DRAWER_H

// The fluid demo's shape drawer: the framework's drawer with texturing on,
// which also draws fluids (in the fluid's local frame, placed by the matrix)
// and buoyant bodies (exactly as their wrapped convex shape). Without
// texturing, boxes, spheres and cylinders use the GLUT and GLU solids;
// with it every convex shape is drawn as its textured hull.
//
// Two looks of a fluid:
//   classic  the surface of the wet cells in the given colour, textured,
//            each triangle once with culling off, so that it shows from both
//            sides; its ground is the fluid view's (a debug view of the
//            world). Fluids and buoyant wrappers cast no shadow.
//   water    the fluid's ground lit with its own normals in a sand colour,
//            with sides down to the floor height (a display list; it does
//            not change), drawn in the scene passes like any shape; the water
//            itself (drawWater) lit with per-vertex normals in a translucent
//            blue with a specular highlight, after all solid shapes. Buoyant
//            bodies cast the shadows of their wrapped shapes.
// In either look, buoyant bodies can be left out (while their voxels are
// shown instead).

#include "app/GL_ShapeDrawer.h"
#include "fluid/demo/HfFluidDisplayLists.h"
#include "fluid/demo/HfFluidSurfaceMesh.h"

class kxHfFluid;

class HfFluidDemo_GL_ShapeDrawer : public GL_ShapeDrawer
{
public:
	HfFluidDemo_GL_ShapeDrawer();
	~HfFluidDemo_GL_ShapeDrawer() override;

	void drawOpenGL(kxScalar* m, const kxCollisionShape* shape, const kxVector3& color, int debugMode,
					const kxVector3& worldBoundsMin, const kxVector3& worldBoundsMax) override;
	void drawShadow(kxScalar* m, const kxVector3& extrusion, const kxCollisionShape* shape,
					const kxVector3& worldBoundsMin, const kxVector3& worldBoundsMax) override;

	void setWaterLook(bool water) { m_waterLook = water; }
	bool hasWaterLook() const { return m_waterLook; }
	// Off: buoyant bodies are neither drawn nor cast shadows.
	void setBuoyantShapesShown(bool shown) { m_buoyantShapesShown = shown; }
	// World height of the floor the water look's ground stands on.
	void setFloorHeight(kxScalar y) { m_floorHeight = y; }

	// The water look's water of a fluid placed by m; translucent, so drawn
	// after every solid shape.
	void drawWater(kxScalar* m, const kxHfFluid& fluid);
	// The fluid's surface as coloured edges (wire-frame view), untextured.
	void drawWireframeSurface(kxScalar* m, const kxHfFluid& fluid);

private:
	void drawClassicSurface(const kxHfFluid& fluid);
	void drawTerrain(const kxHfFluid& fluid);

	bool m_waterLook;
	bool m_buoyantShapesShown;
	kxScalar m_floorHeight;
	HfFluidSurfaceMesh m_surfaceMesh;  // rebuilt for every surface drawn
	HfFluidDisplayLists m_terrainLists;
};

#endif
