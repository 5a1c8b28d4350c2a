/*
 * Draws collision shapes with OpenGL, and fluids in a classic or a water look. drawOpenGL unwraps
 * buoyant wrappers and compounds by calling itself, the matrix stack adding up the placements,
 * until it reaches a shape it can draw. A fluid then becomes edges, a classic surface or, in the
 * water look, just its ground; the caller adds the water later through drawWater. The classic
 * surface and the water share m_surfaceMesh, so each builds it right before drawing. The ground
 * comes from a display list that is recorded again when its key changes.
 */
#include "fluid/demo/HfFluidDemo_GL_ShapeDrawer.h"

#include <GL/glut.h>

#include <cstring>

#include "app/GlDrawcallback.h"
#include "collision/shapes/kxBoxShape.h"
#include "collision/shapes/kxCompoundShape.h"
#include "collision/shapes/kxCylinderShape.h"
#include "fluid/kxHfFluid.h"
#include "fluid/kxHfFluidBuoyantConvexShape.h"
#include "fluid/kxHfFluidCollisionShape.h"
#include "foundation/kxIDebugDraw.h"

namespace
{
// Tessellation of the GLUT sphere.
const int kSphereSlices = 10;
const int kSphereStacks = 10;

// The water look: sand for the ground, translucent blue water with a white
// highlight. The lights add up to 1.6 times a colour on a face turned
// straight to the upper light (ambient 0.2 of the scene and of each of the
// two lights, diffuse 1), so the colours are that much darker than seen.
const GLfloat kTerrainColor[3] = {0.47f, 0.39f, 0.26f};
const GLfloat kWaterColor[4] = {0.07f, 0.2f, 0.42f, 0.6f};
const GLfloat kWaterSpecular[4] = {0.6f, 0.6f, 0.6f, 1.0f};
const GLfloat kWaterShininess = 20.0f;
// Black is GL's initial specular colour; drawWater goes back to it when done.
const GLfloat kNoSpecular[4] = {0.0f, 0.0f, 0.0f, 1.0f};

// Where nothing else says, the water look's ground stands on this floor.
const kxScalar kDefaultFloorHeight = kxScalar(-10.5);
}  // namespace

HfFluidDemo_GL_ShapeDrawer::HfFluidDemo_GL_ShapeDrawer()
	: m_waterLook(false), m_buoyantShapesShown(true), m_floorHeight(kDefaultFloorHeight)
{
	m_texturehandle = 0;
	m_textureenabled = true;
	m_textureinitialized = false;
}

HfFluidDemo_GL_ShapeDrawer::~HfFluidDemo_GL_ShapeDrawer() {}

void HfFluidDemo_GL_ShapeDrawer::drawOpenGL(kxScalar* m, const kxCollisionShape* shape, const kxVector3& color,
											int debugMode, const kxVector3& worldBoundsMin,
											const kxVector3& worldBoundsMax)
{
	glPushMatrix();
	glMultMatrixf(m);

	const int shapeType = shape->getShapeType();
	const bool wireframe = (debugMode & kxIDebugDraw::DRAW_WIREFRAME) != 0;

	if (shapeType == SHAPE_HF_FLUID_BUOYANT_CONVEX)
	{
		if (!m_buoyantShapesShown)
		{
			// The matrix pushed above has to come off on this early way out too.
			glPopMatrix();
			return;
		}
		// The wrapper's matrix is already on the stack, so its convex shape gets the identity;
		// passing m again would place it twice.
		kxScalar identity[16];
		kxTransform::getIdentity().getOpenGLMatrix(identity);
		const kxHfFluidBuoyantConvexShape* buoyant = static_cast<const kxHfFluidBuoyantConvexShape*>(shape);
		drawOpenGL(identity, buoyant->getConvexShape(), color, debugMode, worldBoundsMin, worldBoundsMax);
	}
	else if (shape->isCompound())
	{
		const kxCompoundShape* compound = static_cast<const kxCompoundShape*>(shape);
		for (int i = compound->getNumChildShapes() - 1; i >= 0; --i)
		{
			// Child transforms are relative to the compound: with no rotation, a child at x = 2 in
			// a compound at x = 5 is drawn at x = 7. A child may itself be a compound or a
			// wrapper.
			kxScalar childMatrix[16];
			compound->getChildTransform(i).getOpenGLMatrix(childMatrix);
			drawOpenGL(childMatrix, compound->getChildShape(i), color, debugMode, worldBoundsMin, worldBoundsMax);
		}
	}
	else
	{
		applyTextureAndColor(color);

		// In wire-frame mode convex shapes draw nothing here; only concave shapes and fluids have
		// a wire-frame form below.
		if (!wireframe && shape->isConvex())
		{
			if (m_textureenabled)
			{
				// Only the hull carries the generated texture coordinates
				// on every face.
				drawHull(static_cast<const kxConvexShape*>(shape));
			}
			else if (shapeType == SHAPE_BOX)
			{
				// The GLUT cube has edges of length 1, so it is scaled by the full size: half
				// extents (1, 2, 3) give a box of 2 x 4 x 6.
				const kxVector3 size = static_cast<const kxBoxShape*>(shape)->getHalfExtentsWithMargin() * kxScalar(2);
				glScalef(size.x(), size.y(), size.z());
				glutSolidCube(1.0);
			}
			else if (shapeType == SHAPE_SPHERE)
			{
				// The whole sphere is margin.
				glutSolidSphere(shape->getMargin(), kSphereSlices, kSphereStacks);
			}
			else if (shapeType == SHAPE_CYLINDER)
			{
				const kxCylinderShape* cylinder = static_cast<const kxCylinderShape*>(shape);
				drawCylinder(cylinder->getRadius(), cylinder->getHalfHeight(), cylinder->getUpAxis());
			}
			else
			{
				drawHull(static_cast<const kxConvexShape*>(shape));
			}
		}

		if (shape->isConcave() && !shape->isInfinite())
			drawConcaveTriangles(shape, wireframe, worldBoundsMin, worldBoundsMax);

		if (shapeType == SHAPE_HF_FLUID)
		{
			const kxHfFluid& fluid = *static_cast<const kxHfFluidCollisionShape*>(shape)->m_fluid;
			// Wire-frame is tested first and so wins over either look.
			if (wireframe)
			{
				GlDrawcallback drawCallback;
				drawCallback.m_wireframe = true;
				fluid.foreachSurfaceTriangle(&drawCallback, worldBoundsMin, worldBoundsMax);
			}
			else if (m_waterLook)
			{
				drawTerrain(fluid);
			}
			else
			{
				drawClassicSurface(fluid);
			}
		}

		glDisable(GL_DEPTH_TEST);
		glRasterPos3f(0, 0, 0);
		glEnable(GL_DEPTH_TEST);
		if (m_textureenabled)
			glDisable(GL_TEXTURE_2D);
	}

	glPopMatrix();
}

void HfFluidDemo_GL_ShapeDrawer::drawClassicSurface(const kxHfFluid& fluid)
{
	m_surfaceMesh.buildClassic(fluid);
	// The culling state is read first so that the caller's setting is back afterwards, whichever
	// it was.
	const bool culling = glIsEnabled(GL_CULL_FACE);
	glDisable(GL_CULL_FACE);
	m_surfaceMesh.draw();
	if (culling)
		glEnable(GL_CULL_FACE);
}

void HfFluidDemo_GL_ShapeDrawer::drawTerrain(const kxHfFluid& fluid)
{
	glDisable(GL_TEXTURE_2D);
	// The shade goes into the current colour, outside the display list, so the same recorded
	// ground serves the darkened pass and the others.
	const GLfloat shade = m_scenePass == 2 ? kDarkenedShade : 1.0f;
	glColor3f(kTerrainColor[0] * shade, kTerrainColor[1] * shade, kTerrainColor[2] * shade);
	// The floor in the fluid's frame (fluids are not turned).
	const kxScalar floor = m_floorHeight - fluid.getWorldTransform().getOrigin().y();
	// groundKey leaves out the floor, yet the sides reach down to it, so the floor's bits are
	// mixed in; otherwise a changed floor height would keep showing the old sides. The multiplier
	// is odd, so different floor bits always give different products.
	unsigned int key = HfFluidSurfaceMesh::groundKey(fluid);
	unsigned int floorBits = 0;
	memcpy(&floorBits, &floor, sizeof(floorBits));
	key ^= floorBits * 2654435761u;
	// GL copies vertex array data into a list while recording it, so the mesh can be a temporary,
	// and m_surfaceMesh stays untouched.
	m_terrainLists.listFor(&fluid).draw(key,
										[&]
										{
											HfFluidSurfaceMesh terrain;
											terrain.buildTerrain(fluid, floor);
											terrain.draw();
										});
}

void HfFluidDemo_GL_ShapeDrawer::drawWater(kxScalar* m, const kxHfFluid& fluid)
{
	m_surfaceMesh.buildWater(fluid);
	glPushMatrix();
	glMultMatrixf(m);

	glEnable(GL_LIGHTING);
	glEnable(GL_COLOR_MATERIAL);
	glDisable(GL_TEXTURE_2D);
	glDisable(GL_CULL_FACE);
	glEnable(GL_BLEND);
	// With the water's alpha of 0.6, a pixel becomes 0.6 of the lit water plus 0.4 of what is
	// already there, which is why the solid shapes must be drawn earlier.
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	// Whatever lies behind or under the water shows through all of it.
	glDepthMask(GL_FALSE);
	// The highlight follows the eye over the surface.
	glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
	glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, kWaterSpecular);
	glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, kWaterShininess);
	glColor4fv(kWaterColor);

	m_surfaceMesh.draw();

	// Material, light model, depth mask and blending outlast this call, so they are put back; with
	// depth writes still off, later solid shapes would not hide each other properly.
	glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, kNoSpecular);
	glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.0f);
	glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_FALSE);
	glDepthMask(GL_TRUE);
	glDisable(GL_BLEND);
	glPopMatrix();
}

void HfFluidDemo_GL_ShapeDrawer::drawWireframeSurface(kxScalar* m, const kxHfFluid& fluid)
{
	glPushMatrix();
	glMultMatrixf(m);
	glDisable(GL_TEXTURE_2D);
	GlDrawcallback drawCallback;
	drawCallback.m_wireframe = true;
	// The iterator clamps these bounds to the grid, so every wet cell inside the wall ring is
	// visited.
	const kxVector3 everywhere(KX_LARGE_FLOAT, KX_LARGE_FLOAT, KX_LARGE_FLOAT);
	fluid.foreachSurfaceTriangle(&drawCallback, -everywhere, everywhere);
	glPopMatrix();
}

void HfFluidDemo_GL_ShapeDrawer::drawShadow(kxScalar* m, const kxVector3& extrusion, const kxCollisionShape* shape,
											const kxVector3& worldBoundsMin, const kxVector3& worldBoundsMax)
{
	if (shape->getShapeType() == SHAPE_HF_FLUID_BUOYANT_CONVEX)
	{
		// The wrapper has the placement of its convex shape.
		if (m_waterLook && m_buoyantShapesShown)
			GL_ShapeDrawer::drawShadow(m, extrusion,
									   static_cast<const kxHfFluidBuoyantConvexShape*>(shape)->getConvexShape(),
									   worldBoundsMin, worldBoundsMax);
		// A wrapper ends here even when it casts nothing, so the base class never receives the
		// wrapper itself.
		return;
	}
	GL_ShapeDrawer::drawShadow(m, extrusion, shape, worldBoundsMin, worldBoundsMax);
}
