#include "collision/shapes/kxCylinderShape.h"

#include "foundation/kxAssert.h"
#include "foundation/kxSerializer.h"

kxCylinderShape::kxCylinderShape(const kxVector3& halfExtents) : kxCylinderShape(halfExtents, 1) {}

kxCylinderShape::kxCylinderShape(const kxVector3& halfExtents, int upAxis) : m_upAxis(upAxis)
{
	KX_ASSERT(upAxis >= 0 && upAxis < 3);
	m_shapeType = SHAPE_CYLINDER;
	setOuterHalfExtents(halfExtents);
}

kxVector3 kxCylinderShape::getHalfExtentsWithMargin() const { return getOuterHalfExtents(); }

kxVector3 kxCylinderShape::coreSupport(const kxVector3& h, const kxVector3& v, int upAxis)
{
	// Component indices: radial (xx), axial (yy) and second radial (zz).
	int xx = 1, yy = 0, zz = 2;
	if (upAxis == 1)
	{
		xx = 0;
		yy = 1;
	}
	else if (upAxis == 2)
	{
		xx = 0;
		yy = 2;
		zz = 1;
	}
	const kxScalar radius = h[xx];
	const kxScalar halfHeight = h[yy];
	kxVector3 tmp(kxScalar(0), kxScalar(0), kxScalar(0));
	// Rim point in the radial direction of v, on the cap facing v.
	const kxScalar s = kxSqrt(v[xx] * v[xx] + v[zz] * v[zz]);
	tmp[yy] = v[yy] < kxScalar(0) ? -halfHeight : halfHeight;
	if (s != kxScalar(0))
	{
		const kxScalar d = radius / s;
		tmp[xx] = v[xx] * d;
		tmp[zz] = v[zz] * d;
	}
	else
	{
		tmp[xx] = radius;
		tmp[zz] = kxScalar(0);
	}
	return tmp;
}

void kxCylinderShape::getAabb(const kxTransform& t, kxVector3& aabbMin, kxVector3& aabbMax) const
{
	getAabbOfOuterHalfExtents(t, aabbMin, aabbMax);
}

void kxCylinderShape::setLocalScaling(const kxVector3& scaling) { setLocalScalingKeepingOuterSize(scaling); }

void kxCylinderShape::calculateLocalInertia(kxScalar mass, kxVector3& inertia) const
{
	const kxVector3 halfExtents = getHalfExtentsWithMargin();
	kxScalar radius, halfHeight;
	if (m_upAxis == 0)
	{
		radius = halfExtents.y();
		halfHeight = halfExtents.x();
	}
	else if (m_upAxis == 2)
	{
		radius = halfExtents.x();
		halfHeight = halfExtents.z();
	}
	else
	{
		radius = halfExtents.x();
		halfHeight = halfExtents.y();
	}
	// About a radial axis: m(3r^2 + L^2)/12 with L = 2 * halfHeight; about the
	// cylinder axis: m r^2 / 2.
	const kxScalar radial =
		mass / kxScalar(12) * (kxScalar(4) * halfHeight * halfHeight) + mass / kxScalar(4) * (radius * radius);
	const kxScalar axial = mass / kxScalar(2) * (radius * radius);
	if (m_upAxis == 0)
		inertia.setValue(axial, radial, radial);
	else if (m_upAxis == 2)
		inertia.setValue(radial, radial, axial);
	else
		inertia.setValue(radial, axial, radial);
}

void kxCylinderShape::setMargin(kxScalar collisionMargin) { setMarginKeepingOuterSize(collisionMargin); }

kxVector3 kxCylinderShape::localGetSupportingVertexWithoutMargin(const kxVector3& vec) const
{
	return coreSupport(m_implicitShapeDimensions, vec, m_upAxis);
}

void kxCylinderShape::batchedUnitVectorGetSupportingVertexWithoutMargin(const kxVector3* vectors,
																		kxVector3* supportVerticesOut,
																		int numVectors) const
{
	for (int i = 0; i < numVectors; i++)
		supportVerticesOut[i] = coreSupport(m_implicitShapeDimensions, vectors[i], m_upAxis);
}

kxScalar kxCylinderShape::getRadius() const { return getHalfExtentsWithMargin()[m_upAxis == 0 ? 1 : 0]; }

int kxCylinderShape::calculateSerializeBufferSize() const { return int(sizeof(kxCylinderShapeData)); }

const char* kxCylinderShape::serialize(void* dataBuffer, kxSerializer* serializer) const
{
	kxCylinderShapeData* shapeData = static_cast<kxCylinderShapeData*>(dataBuffer);
	kxConvexInternalShape::serialize(&shapeData->m_convexInternalShapeData, serializer);
	shapeData->m_upAxis = m_upAxis;
	return "kxCylinderShapeData";
}
