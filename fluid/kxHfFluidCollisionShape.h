#ifndef KX_HF_FLUID_COLLISION_SHAPE_H
#define KX_HF_FLUID_COLLISION_SHAPE_H

#include "collision/shapes/kxConcaveShape.h"

class kxHfFluid;

// Collision shape of a fluid (SHAPE_HF_FLUID). It only tells the broadphase
// where the fluid is: its box is the fluid's local box placed by the given
// transform. It delivers no triangles; ground and surface are walked through
// the fluid's own iterators. Created and owned by the fluid it points to.
class kxHfFluidCollisionShape : public kxConcaveShape
{
public:
	explicit kxHfFluidCollisionShape(kxHfFluid* fluid);
	~kxHfFluidCollisionShape() override;

	// Bounds of the eight transformed corners of the fluid's local box; no margin.
	void getAabb(const kxTransform& t, kxVector3& aabbMin, kxVector3& aabbMax) const override;
	// The fluid is not scaled: scaling is ignored and always (1, 1, 1).
	void setLocalScaling(const kxVector3& scaling) override;
	const kxVector3& getLocalScaling() const override;
	// A fluid has no inertia; the argument is left untouched.
	void calculateLocalInertia(kxScalar mass, kxVector3& inertia) const override;
	const char* getName() const override { return "HfFluid"; }
	void processAllTriangles(kxTriangleCallback* callback, const kxVector3& aabbMin,
							 const kxVector3& aabbMax) const override;

	kxHfFluid* m_fluid;  // not owned
};

#endif
