#include "fluid/demo/HfFluidDemo_GL_ShapeDrawer.h"

#include <GL/glut.h>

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
}  // namespace

HfFluidDemo_GL_ShapeDrawer::HfFluidDemo_GL_ShapeDrawer()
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
			kxScalar childMatrix[16];
			compound->getChildTransform(i).getOpenGLMatrix(childMatrix);
			drawOpenGL(childMatrix, compound->getChildShape(i), color, debugMode, worldBoundsMin, worldBoundsMax);
		}
	}
	else
	{
		applyTextureAndColor(color);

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
			GlDrawcallback drawCallback;
			drawCallback.m_wireframe = wireframe;
			static_cast<const kxHfFluidCollisionShape*>(shape)->m_fluid->foreachSurfaceTriangle(
				&drawCallback, worldBoundsMin, worldBoundsMax);
		}

		glDisable(GL_DEPTH_TEST);
		glRasterPos3f(0, 0, 0);
		glEnable(GL_DEPTH_TEST);
		if (m_textureenabled)
			glDisable(GL_TEXTURE_2D);
	}

	glPopMatrix();
}
