/*
 * Answers triangle queries with the fluid's ground, handing callback and box straight on.
 */
#include "fluid/kxHfFluidGroundShape.h"

#include "fluid/kxHfFluid.h"

kxHfFluidGroundShape::kxHfFluidGroundShape(kxHfFluid* fluid) : kxHfFluidCollisionShape(fluid)
{
	// Replaces the tag the base constructor set.
	m_shapeType = SHAPE_HF_FLUID_GROUND;
}

void kxHfFluidGroundShape::processAllTriangles(kxTriangleCallback* callback, const kxVector3& aabbMin,
											   const kxVector3& aabbMax) const
{
	m_fluid->foreachGroundTriangle(callback, aabbMin, aabbMax);
}
