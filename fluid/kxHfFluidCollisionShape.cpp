/*
 * Gives a fluid a presence in the collision world that consists of bounds alone: the box is read
 * from the fluid at each query, while scaling, inertia and triangle requests have no effect.
 */
#include "fluid/kxHfFluidCollisionShape.h"

#include "fluid/kxHfFluid.h"

kxHfFluidCollisionShape::kxHfFluidCollisionShape(kxHfFluid* fluid) : m_fluid(fluid) { m_shapeType = SHAPE_HF_FLUID; }

kxHfFluidCollisionShape::~kxHfFluidCollisionShape() {}

void kxHfFluidCollisionShape::getAabb(const kxTransform& t, kxVector3& aabbMin, kxVector3& aabbMax) const
{
	kxVector3 localMin, localMax;
	m_fluid->getAabb(localMin, localMax);
	aabbMin = aabbMax = t(localMin);
	// Bits 0, 1 and 2 of corner pick the max side in x, y and z: corner 5 (binary 101) is max x,
	// min y, max z. Corner 0 is the start value above.
	for (int corner = 1; corner < 8; corner++)
	{
		const kxVector3 local((corner & 1) ? localMax.x() : localMin.x(), (corner & 2) ? localMax.y() : localMin.y(),
							  (corner & 4) ? localMax.z() : localMin.z());
		const kxVector3 placed = t(local);
		aabbMin.setMin(placed);
		aabbMax.setMax(placed);
	}
}

void kxHfFluidCollisionShape::setLocalScaling(const kxVector3& /*scaling*/) {}

const kxVector3& kxHfFluidCollisionShape::getLocalScaling() const
{
	static const kxVector3 unitScaling(1, 1, 1);
	return unitScaling;
}

void kxHfFluidCollisionShape::calculateLocalInertia(kxScalar /*mass*/, kxVector3& /*inertia*/) const {}

void kxHfFluidCollisionShape::processAllTriangles(kxTriangleCallback* /*callback*/, const kxVector3& /*aabbMin*/,
												  const kxVector3& /*aabbMax*/) const
{
}
