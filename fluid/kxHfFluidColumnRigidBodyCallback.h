#ifndef KX_HF_FLUID_COLUMN_RIGID_BODY_CALLBACK_H
#define KX_HF_FLUID_COLUMN_RIGID_BODY_CALLBACK_H

#include "fluid/kxHfFluid.h"

class kxRigidBody;
class kxIDebugDraw;
class kxHfFluidBuoyantConvexShape;

// Couples one floating body with a fluid during one walk over the fluid's
// columns (foreachFluidColumn). The body's collision shape must be a
// kxHfFluidBuoyantConvexShape. Its voxels are placed in world space once, at
// construction; every voxel within its radius of a column's water box is
// counted in the first column that reaches it and in no other: the body gets
// one buoyancy impulse per such voxel, one drag impulse per column that it
// displaces water in, and the displaced volume is handed to the fluid, whose
// next step moves it out of the column. Static bodies (inverse mass 0)
// displace water but receive nothing. One object serves one walk.
class kxHfFluidColumnRigidBodyCallback : public kxHfFluid::kxHfFluidColumnCallback
{
public:
	KX_DECLARE_ALIGNED_ALLOCATOR()

	// density scales the buoyancy (fluid mass per unit volume); floatyness is
	// an extra factor on it. The drawer is kept for the caller and not used.
	kxHfFluidColumnRigidBodyCallback(kxRigidBody* body, kxIDebugDraw* debugDrawer, kxScalar density,
									 kxScalar floatyness);
	~kxHfFluidColumnRigidBodyCallback() override;

	kxHfFluidColumnRigidBodyCallback(const kxHfFluidColumnRigidBodyCallback&) = delete;
	kxHfFluidColumnRigidBodyCallback& operator=(const kxHfFluidColumnRigidBodyCallback&) = delete;

	// Always true: the walk continues.
	bool processColumn(kxHfFluid* fluid, int i, int j) override;

	// Submerged volume counted over all columns processed so far (m^3).
	kxScalar getVolume() const { return m_volume; }
	int getNumVoxels() const { return m_numVoxels; }
	// Voxel centres in world space, as placed at construction.
	const kxVector3* getVoxelPositionsXformed() const { return m_voxelPositionsXformed; }
	// 1 once voxel i has been counted in some column.
	bool isVoxelSubmerged(int i) const { return m_voxelSubmerged[i] != 0; }

protected:
	kxRigidBody* m_rigidBody;
	kxHfFluidBuoyantConvexShape* m_buoyantShape;
	kxIDebugDraw* m_debugDrawer;
	int m_numVoxels;
	kxVector3* m_voxelPositionsXformed;
	unsigned char* m_voxelSubmerged;
	kxVector3 m_aabbMin;
	kxVector3 m_aabbMax;
	kxScalar m_volume;
	kxScalar m_density;
	kxScalar m_floatyness;
};

#endif
