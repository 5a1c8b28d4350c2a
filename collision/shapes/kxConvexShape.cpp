#include "collision/shapes/kxConvexShape.h"

#include "collision/shapes/kxBoxShape.h"
#include "collision/shapes/kxCylinderShape.h"
#include "collision/shapes/kxSphereShape.h"
#include "collision/shapes/kxTriangleShape.h"

kxVector3 kxConvexShape::marginDirection(const kxVector3& vec)
{
	kxVector3 n = vec;
	if (n.length2() < KX_EPSILON2)
		n.setValue(kxScalar(-1), kxScalar(-1), kxScalar(-1));
	return n.normalized();
}

void kxConvexShape::project(const kxTransform& trans, const kxVector3& dir, kxScalar& minProj, kxScalar& maxProj) const
{
	const kxVector3 localAxis = dir * trans.getBasis();
	const kxVector3 vtx1 = trans(localGetSupportingVertex(localAxis));
	const kxVector3 vtx2 = trans(localGetSupportingVertex(-localAxis));
	minProj = vtx1.dot(dir);
	maxProj = vtx2.dot(dir);
	if (maxProj < minProj)
		kxSwap(minProj, maxProj);
}

// The qualified calls below run the primitive's own rule without a virtual
// dispatch, so both paths share one implementation per shape.
kxVector3 kxConvexShape::localGetSupportVertexWithoutMarginNonVirtual(const kxVector3& vec) const
{
	switch (m_shapeType)
	{
		case SHAPE_SPHERE:
			return kxVector3(kxScalar(0), kxScalar(0), kxScalar(0));
		case SHAPE_BOX:
			return static_cast<const kxBoxShape*>(this)->kxBoxShape::localGetSupportingVertexWithoutMargin(vec);
		case SHAPE_TRIANGLE:
			return static_cast<const kxTriangleShape*>(this)->kxTriangleShape::localGetSupportingVertexWithoutMargin(
				vec);
		case SHAPE_CYLINDER:
		{
			const kxCylinderShape* cylinder = static_cast<const kxCylinderShape*>(this);
			return kxCylinderShape::coreSupport(cylinder->getImplicitShapeDimensions(), vec, cylinder->getUpAxis());
		}
		default:
			return localGetSupportingVertexWithoutMargin(vec);
	}
}

kxVector3 kxConvexShape::localGetSupportVertexNonVirtual(const kxVector3& vec) const
{
	const kxVector3 n = marginDirection(vec);
	return localGetSupportVertexWithoutMarginNonVirtual(n) + getMarginNonVirtual() * n;
}

kxScalar kxConvexShape::getMarginNonVirtual() const
{
	switch (m_shapeType)
	{
		case SHAPE_SPHERE:
			return static_cast<const kxSphereShape*>(this)->getRadius();
		case SHAPE_BOX:
		case SHAPE_TRIANGLE:
		case SHAPE_CYLINDER:
			return static_cast<const kxConvexInternalShape*>(this)->getMarginNV();
		default:
			return getMargin();
	}
}
