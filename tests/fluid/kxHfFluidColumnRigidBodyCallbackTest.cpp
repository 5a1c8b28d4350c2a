// The per-column coupling of a floating body with a fluid: which voxels a
// column reaches, the buoyancy and drag impulses, and the displaced volume
// that the next fluid step moves out of the column.

#include <gtest/gtest.h>

#include <cmath>

#include "collision/shapes/kxBoxShape.h"
#include "collision/shapes/kxSphereShape.h"
#include "dynamics/kxRigidBody.h"
#include "fluid/kxHfFluid.h"
#include "fluid/kxHfFluidBuoyantConvexShape.h"
#include "fluid/kxHfFluidColumnRigidBodyCallback.h"

namespace
{
const float kStep = 0.016666668f;  // the coupling's fixed step
const float kVoxelRadius = 0.25f;
const float kVoxelGap = 0.05f;

// A resting pool: 10 x 10 cells of width 1, flat ground, uniform depth.
struct Pool
{
	kxHfFluid fluid;

	Pool(float ground, float depth, const kxVector3& origin = kxVector3(0, 0, 0)) : fluid(1.0f, 10, 10)
	{
		fluid.getWorldTransform().setOrigin(origin);
		for (int j = 0; j < 10; j++)
			for (int i = 0; i < 10; i++)
			{
				fluid.getGroundArray()[fluid.arrayIndex(i, j)] = ground;
				fluid.setFluidHeight(i, j, depth);
			}
		fluid.prep();
	}

	float eta(int i, int j) const { return fluid.getEtaArray()[fluid.arrayIndex(i, j)]; }
};

// A body on a voxelised convex shape, at the identity rotation.
struct Floater
{
	kxHfFluidBuoyantConvexShape shape;
	kxRigidBody body;

	Floater(kxConvexShape* convex, float mass, const kxVector3& origin)
		: shape(convex), body(constructionInfo(mass, &shape, origin))
	{
	}

	// Voxelises the shape before the body is built on it.
	static kxRigidBodyConstructionInfo constructionInfo(float mass, kxHfFluidBuoyantConvexShape* shape,
														const kxVector3& origin)
	{
		shape->generateShape(kVoxelRadius, kVoxelGap);
		kxVector3 inertia(0, 0, 0);
		if (mass != 0)
			shape->calculateLocalInertia(mass, inertia);
		kxRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
		info.m_startWorldTransform.setIdentity();
		info.m_startWorldTransform.setOrigin(origin);
		return info;
	}

	void walk(kxHfFluid& fluid, kxHfFluidColumnRigidBodyCallback& callback)
	{
		kxVector3 aabbMin, aabbMax;
		body.getAabb(aabbMin, aabbMax);
		const kxVector3& o = fluid.getWorldTransform().getOrigin();
		fluid.foreachFluidColumn(&callback, aabbMin - o, aabbMax - o);
	}
};

// Box of outer size 1: its eight voxels sit at local {-0.5, 0.05}^3. Placed
// at (2.95, 1, 4.5) they lie at x in {2.45, 3.0}, y in {0.5, 1.05} and z in
// {4.0, 4.55}: all within column (2, 4), while the walk over the body's box
// also visits (2, 5), (3, 4) and (3, 5), of which (3, 4) reaches the voxels
// on its face x = 3.
const kxVector3 kBoxHalfExtents(0.5f, 0.5f, 0.5f);
const kxVector3 kBoxOrigin(2.95f, 1.0f, 4.5f);
}  // namespace

TEST(kxHfFluidColumnRigidBodyCallback, VoxelsPlacedInWorldSpaceAtConstruction)
{
	kxBoxShape box(kBoxHalfExtents);
	Floater floater(&box, 2.0f, kBoxOrigin);
	kxHfFluidColumnRigidBodyCallback callback(&floater.body, nullptr, 1.0f, 1.0f);

	ASSERT_EQ(callback.getNumVoxels(), 8);
	EXPECT_EQ(callback.getVolume(), 0.0f);
	for (int k = 0; k < 8; k++)
	{
		const kxVector3 expected = floater.shape.getVoxelPositionsArray()[k] + kBoxOrigin;
		EXPECT_NEAR((callback.getVoxelPositionsXformed()[k] - expected).length(), 0.0f, 1e-6f);
		EXPECT_FALSE(callback.isVoxelSubmerged(k));
	}
}

TEST(kxHfFluidColumnRigidBodyCallback, BuoyancyAndDragFromOneWalk)
{
	Pool pool(0.0f, 2.0f);
	// Water moving along +x (u = 6) everywhere; default velocity scale 0.5.
	for (int k = 0; k < 100; k++)
		pool.fluid.getVelocityUArray()[k] = 6.0f;

	kxBoxShape box(kBoxHalfExtents);
	const float mass = 2.0f;
	Floater floater(&box, mass, kBoxOrigin);
	const float density = 2.0f;
	const float floatyness = 1.5f;
	kxHfFluidColumnRigidBodyCallback callback(&floater.body, nullptr, density, floatyness);
	floater.walk(pool.fluid, callback);

	const float voxelVolume = floater.shape.getVolumePerVoxel();
	for (int k = 0; k < 8; k++)
		EXPECT_TRUE(callback.isVoxelSubmerged(k));
	EXPECT_FLOAT_EQ(callback.getVolume(), 8 * voxelVolume);

	// One buoyancy impulse per voxel: 10 * floatyness * density * volume / 60.
	const float impulse = 10.0f * floatyness * density * voxelVolume * kStep;
	const kxVector3& v = floater.body.getLinearVelocity();
	EXPECT_NEAR(v.y(), 8 * impulse / mass, 1e-6f);
	// One drag impulse for the single column that displaced water: 0.5 * 6 / 60.
	EXPECT_NEAR(v.x(), 0.05f / mass, 1e-7f);
	EXPECT_EQ(v.z(), 0.0f);

	// The impulses act at the voxels: relative to the centre the voxels sum
	// to (-1.8, *, -1.8), a torque of (1.8, 0, -1.8) * impulse.
	const kxMatrix3x3& invInertia = floater.body.getInvInertiaTensorWorld();
	const kxVector3& w = floater.body.getAngularVelocity();
	EXPECT_NEAR(w.x(), invInertia[0][0] * 1.8f * impulse, 1e-5f);
	EXPECT_NEAR(w.y(), 0.0f, 1e-6f);
	EXPECT_NEAR(w.z(), -invInertia[2][2] * 1.8f * impulse, 1e-5f);
	EXPECT_GT(w.x(), 0.0f);
}

TEST(kxHfFluidColumnRigidBodyCallback, WaterAtRestGivesNoDrag)
{
	Pool pool(0.0f, 2.0f);
	kxBoxShape box(kBoxHalfExtents);
	Floater floater(&box, 2.0f, kBoxOrigin);
	kxHfFluidColumnRigidBodyCallback callback(&floater.body, nullptr, 1.0f, 1.0f);
	floater.walk(pool.fluid, callback);

	EXPECT_EQ(floater.body.getLinearVelocity().x(), 0.0f);
	EXPECT_EQ(floater.body.getLinearVelocity().z(), 0.0f);
	EXPECT_GT(floater.body.getLinearVelocity().y(), 0.0f);
}

TEST(kxHfFluidColumnRigidBodyCallback, StaticBodyDisplacesWaterThatTheNextStepMovesAside)
{
	Pool pool(0.0f, 2.0f);
	kxBoxShape box(kBoxHalfExtents);
	Floater floater(&box, 0.0f, kBoxOrigin);
	kxHfFluidColumnRigidBodyCallback callback(&floater.body, nullptr, 1.0f, 1.0f);
	floater.walk(pool.fluid, callback);

	const float displaced = 8 * floater.shape.getVolumePerVoxel();
	EXPECT_FLOAT_EQ(callback.getVolume(), displaced);
	EXPECT_TRUE(floater.body.getLinearVelocity().isZero());
	EXPECT_TRUE(floater.body.getAngularVelocity().isZero());

	// A resting pool stays at rest apart from the hand-over: column (2, 4)
	// loses displaced * 0.5 (cell area 1, default scale 0.5), each diagonal
	// neighbour gains a quarter of that, and (3, 4) got nothing to hand over.
	pool.fluid.predictMotion(kStep);
	const float moved = displaced * 0.5f;
	EXPECT_NEAR(pool.eta(2, 4), 2.0f - moved, 1e-6f);
	EXPECT_NEAR(pool.eta(1, 3), 2.0f + moved * 0.25f, 1e-6f);
	EXPECT_NEAR(pool.eta(1, 5), 2.0f + moved * 0.25f, 1e-6f);
	EXPECT_NEAR(pool.eta(3, 3), 2.0f + moved * 0.25f, 1e-6f);
	EXPECT_NEAR(pool.eta(3, 5), 2.0f + moved * 0.25f, 1e-6f);
	EXPECT_EQ(pool.eta(3, 4), 2.0f);
	EXPECT_EQ(pool.eta(2, 5), 2.0f);
}

TEST(kxHfFluidColumnRigidBodyCallback, VoxelCountsUpToExactlyItsRadiusFromTheColumn)
{
	// A sphere of radius 0.25 gets one voxel, at local (-0.25, -0.25, -0.25).
	// Fluid shifted to (8, 0, -4): column (2, 2) spans x in [10, 11],
	// z in [-2, -1] and y from the ground 0.5 to the surface 2.5.
	struct Case
	{
		const char* name;
		float voxelX;
		bool counts;
	};
	const Case cases[] = {
		{"on the face", 11.0f, true},
		{"exactly r", 11.25f, true},
		{"just beyond r", std::nextafter(11.5f, 12.0f) - 0.25f, false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		Pool pool(0.5f, 2.0f, kxVector3(8, 0, -4));
		kxSphereShape sphere(kVoxelRadius);
		Floater floater(&sphere, 1.0f, kxVector3(c.voxelX + 0.25f, 1.75f, -1.25f));
		ASSERT_EQ(floater.shape.getNumVoxels(), 1);

		kxHfFluidColumnRigidBodyCallback callback(&floater.body, nullptr, 1.0f, 1.0f);
		ASSERT_EQ(callback.getVoxelPositionsXformed()[0].x(), c.voxelX);
		EXPECT_TRUE(callback.processColumn(&pool.fluid, 2, 2));
		EXPECT_EQ(callback.isVoxelSubmerged(0), c.counts);
		EXPECT_FLOAT_EQ(callback.getVolume(), c.counts ? floater.shape.getVolumePerVoxel() : 0.0f);
		EXPECT_EQ(floater.body.getLinearVelocity().y() > 0.0f, c.counts);

		// A counted voxel is never counted again, not even in the same column.
		const float vy = floater.body.getLinearVelocity().y();
		callback.processColumn(&pool.fluid, 2, 2);
		EXPECT_EQ(floater.body.getLinearVelocity().y(), vy);
	}
}
