#include "collision/shapes/kxSphereShape.h"

kxSphereShape::kxSphereShape(kxScalar radius)
{
	m_shapeType = SHAPE_SPHERE;
	m_implicitShapeDimensions.setX(radius);
	m_collisionMargin = radius;
}

void kxSphereShape::getAabb(const kxTransform& t, kxVector3& aabbMin, kxVector3& aabbMax) const
{
	const kxScalar margin = getMargin();
	const kxVector3 extent(margin, margin, margin);
	aabbMin = t.getOrigin() - extent;
	aabbMax = t.getOrigin() + extent;
}

void kxSphereShape::calculateLocalInertia(kxScalar mass, kxVector3& inertia) const
{
	const kxScalar elem = kxScalar(0.4) * mass * getMargin() * getMargin();
	inertia.setValue(elem, elem, elem);
}

kxVector3 kxSphereShape::localGetSupportingVertexWithoutMargin(const kxVector3&) const
{
	return kxVector3(kxScalar(0), kxScalar(0), kxScalar(0));
}

void kxSphereShape::batchedUnitVectorGetSupportingVertexWithoutMargin(const kxVector3*, kxVector3* supportVerticesOut,
																	  int numVectors) const
{
	for (int i = 0; i < numVectors; i++)
		supportVerticesOut[i].setValue(kxScalar(0), kxScalar(0), kxScalar(0));
}
