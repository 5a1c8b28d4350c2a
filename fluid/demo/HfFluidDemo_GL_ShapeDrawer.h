#ifndef HF_FLUID_DEMO_GL_SHAPE_DRAWER_H
#define HF_FLUID_DEMO_GL_SHAPE_DRAWER_H

// The fluid demo's shape drawer: the framework's drawer with texturing on,
// which also draws fluid surfaces (in the fluid's local frame, placed by the
// matrix) and buoyant bodies (exactly as their wrapped convex shape). Without
// texturing, boxes, spheres and cylinders use the GLUT and GLU solids;
// with it every convex shape is drawn as its textured hull. Shadows are the
// framework's: fluids and buoyant wrappers cast none.

#include "app/GL_ShapeDrawer.h"

class HfFluidDemo_GL_ShapeDrawer : public GL_ShapeDrawer
{
public:
	HfFluidDemo_GL_ShapeDrawer();
	~HfFluidDemo_GL_ShapeDrawer() override;

	void drawOpenGL(kxScalar* m, const kxCollisionShape* shape, const kxVector3& color, int debugMode,
					const kxVector3& worldBoundsMin, const kxVector3& worldBoundsMax) override;
};

#endif
