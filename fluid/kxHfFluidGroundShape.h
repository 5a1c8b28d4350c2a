#ifndef KX_HF_FLUID_GROUND_SHAPE_H
#define KX_HF_FLUID_GROUND_SHAPE_H

#include "fluid/kxHfFluidCollisionShape.h"

// A view of a fluid as a concave shape (SHAPE_HF_FLUID_GROUND) that does
// deliver triangles: its ground's, in the fluid's local frame, as
// foreachGroundTriangle walks them; box as the fluid's own shape. Given to
// no collision object: sweeps that must see the solid ground (continuous
// collision with the body coupling on) pass it in place of the fluid's own
// shape, which delivers none. Margin 0 unless set.
class kxHfFluidGroundShape : public kxHfFluidCollisionShape
{
public:
	explicit kxHfFluidGroundShape(kxHfFluid* fluid);

	const char* getName() const override { return "HfFluidGround"; }

	void processAllTriangles(kxTriangleCallback* callback, const kxVector3& aabbMin,
							 const kxVector3& aabbMax) const override;
};

#endif
