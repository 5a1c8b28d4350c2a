/*
 * Computes support points, bounding boxes and snapshot records for convex shapes from a stored
 * core size, a scaling and a margin. The general box comes from six support queries, two per world
 * axis. For sizes that are half extents, helpers rebuild the outer size, change the margin or
 * scaling, then take the margin off again.
 */
#include "collision/shapes/kxConvexInternalShape.h"

#include "foundation/kxAabbUtil.h"
#include "foundation/kxSerializer.h"

kxConvexInternalShape::kxConvexInternalShape()
	: m_localScaling(kxScalar(1), kxScalar(1), kxScalar(1)), m_collisionMargin(KX_CONVEX_DISTANCE_MARGIN)
{
}

void kxConvexInternalShape::getAabb(const kxTransform& t, kxVector3& aabbMin, kxVector3& aabbMax) const
{
	getAabbSlow(t, aabbMin, aabbMax);
}

void kxConvexInternalShape::setLocalScaling(const kxVector3& scaling) { m_localScaling = scaling.absolute(); }

kxVector3 kxConvexInternalShape::localGetSupportingVertex(const kxVector3& vec) const
{
	const kxVector3 supVertex = localGetSupportingVertexWithoutMargin(vec);
	if (getMargin() == kxScalar(0))
		return supVertex;
	return supVertex + getMargin() * marginDirection(vec);
}

void kxConvexInternalShape::getAabbSlow(const kxTransform& trans, kxVector3& minAabb, kxVector3& maxAabb) const
{
	const kxScalar margin = getMargin();
	for (int i = 0; i < 3; i++)
	{
		kxVector3 vec(kxScalar(0), kxScalar(0), kxScalar(0));
		vec[i] = kxScalar(1);
		// World axis i seen from the shape: row i of the basis.
		const kxVector3 localAxis = vec * trans.getBasis();
		const kxVector3 tmpMax = trans(localGetSupportingVertex(localAxis));
		// With the core reaching 1 along the axis and margin 0.04, an unrotated shape at the
		// origin gets 1.04 + 0.04 = 1.08.
		maxAabb[i] = tmpMax[i] + margin;
		const kxVector3 tmpMin = trans(localGetSupportingVertex(-localAxis));
		minAabb[i] = tmpMin[i] - margin;
	}
	maxAabb[3] = minAabb[3] = kxScalar(0);
}

void kxConvexInternalShape::setOuterHalfExtents(const kxVector3& halfExtents)
{
	// Smallest component; x == y picks y, a tie with z picks z.
	const kxScalar candidate = halfExtents.x() < halfExtents.y() ? halfExtents.x() : halfExtents.y();
	const kxScalar minDimension = candidate < halfExtents.z() ? candidate : halfExtents.z();
	const kxScalar cappedMargin = kxScalar(0.1) * minDimension;
	// The margin is lowered here but never raised: extents (1, 0.2, 3) cut 0.04 to 0.02, while (1,
	// 2, 3) would allow 0.1 and leave 0.04.
	if (cappedMargin < m_collisionMargin)
		m_collisionMargin = cappedMargin;
	const kxScalar margin = m_collisionMargin;
	m_implicitShapeDimensions = halfExtents * m_localScaling - kxVector3(margin, margin, margin);
}

kxVector3 kxConvexInternalShape::getOuterHalfExtents() const
{
	const kxScalar margin = getMargin();
	return m_implicitShapeDimensions + kxVector3(margin, margin, margin);
}

void kxConvexInternalShape::setMarginKeepingOuterSize(kxScalar collisionMargin)
{
	// Must be read before the margin changes: 0.96 with margin 0.04 is outer 1, so a new margin of
	// 0.1 stores 0.9.
	const kxVector3 outer = getOuterHalfExtents();
	// The qualified call skips virtual dispatch, so an override of setMargin can call this helper
	// without recursing.
	kxConvexInternalShape::setMargin(collisionMargin);
	m_implicitShapeDimensions = outer - kxVector3(getMargin(), getMargin(), getMargin());
}

void kxConvexInternalShape::setLocalScalingKeepingOuterSize(const kxVector3& scaling)
{
	// Divides by the scaling in force, so none of its components may be zero.
	const kxVector3 unscaledOuter = getOuterHalfExtents() / m_localScaling;
	kxConvexInternalShape::setLocalScaling(scaling);
	// Uses the stored absolute scaling, not the argument: unscaled outer 1 with scaling -3 gives
	// 3, less the margin, which is not scaled.
	m_implicitShapeDimensions = unscaledOuter * m_localScaling - kxVector3(getMargin(), getMargin(), getMargin());
}

void kxConvexInternalShape::getAabbOfOuterHalfExtents(const kxTransform& t, kxVector3& aabbMin,
													  kxVector3& aabbMax) const
{
	// Reads the dimensions as half extents and asks for no support points.
	kxTransformAabb(m_implicitShapeDimensions, getMargin(), t, aabbMin, aabbMax);
}

int kxConvexInternalShape::calculateSerializeBufferSize() const { return int(sizeof(kxConvexInternalShapeData)); }

const char* kxConvexInternalShape::serialize(void* dataBuffer, kxSerializer* serializer) const
{
	kxConvexInternalShapeData* shapeData = static_cast<kxConvexInternalShapeData*>(dataBuffer);
	kxCollisionShape::serialize(&shapeData->m_collisionShapeData, serializer);
	m_localScaling.serializeFloat(shapeData->m_localScaling.m_floats);
	// Written as stored; for half extents, the outer size needs the margin below added back.
	m_implicitShapeDimensions.serializeFloat(shapeData->m_implicitShapeDimensions.m_floats);
	shapeData->m_collisionMargin = m_collisionMargin;
	return "kxConvexInternalShapeData";
}
