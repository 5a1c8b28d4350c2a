// Continuous collision of fast bodies against a fluid's ground with the body
// coupling on: shot boxes and a fast-falling heavy sphere never pass through
// the ground (the fluid's terrain or, beyond the fluid's border, the ground
// box) and come to rest on it or float above it. With the coupling off the
// fluid's ground is not solid (the default behaviour), and the ground box catches them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "collision/broadphase/kxDbvtBroadphase.h"
#include "collision/dispatch/kxCollisionDispatcher.h"
#include "collision/shapes/kxBoxShape.h"
#include "collision/shapes/kxSphereShape.h"
#include "dynamics/kxRigidBody.h"
#include "dynamics/kxSequentialImpulseConstraintSolver.h"
#include "fluid/kxHfFluid.h"
#include "fluid/kxHfFluidBuoyantConvexShape.h"
#include "fluid/kxHfFluidRigidCollisionConfiguration.h"
#include "fluid/kxHfFluidRigidDynamicsWorld.h"

namespace
{
const float kStep = 1.0f / 60.0f;
// The demo's shot settings: motion threshold 0.5 m a step, swept sphere 0.9.
const float kCcdMotionThreshold = 0.5f;
const float kCcdSweptSphereRadius = 0.9f;
// A fluid of 40 x 40 cells of 1 m with its ground at y = 2 (the terrain's
// local height 2 over an origin at y = 0), over a ground box whose top is
// y = 0: a body that passes the fluid's ground falls 2 m further.
const int kNodes = 40;
const float kCellWidth = 1.0f;
const float kFluidGround = 2.0f;
// The fluid's ground is walked over cells 1 ... nodes - 2: its world x and z
// run from kFluidMin to kFluidMax.
const float kFluidOrigin = -20.0f;
const float kFluidMin = kFluidOrigin + kCellWidth;
const float kFluidMax = kFluidOrigin + kCellWidth * float(kNodes - 1);
const float kBoxTop = 0.0f;
const int kFrames = 1500;
// Wide enough for a box shot at a slant to slide to rest on it.
const float kBoxHalfWidth = 1000.0f;

// A ground box, a fluid over it (dry, or with water of the given depth), and
// the coupling as asked. Bodies added with add() must outlive it.
struct Pool
{
	kxHfFluidRigidCollisionConfiguration config;
	kxCollisionDispatcher dispatcher;
	kxDbvtBroadphase broadphase;
	kxSequentialImpulseConstraintSolver solver;
	kxHfFluidRigidDynamicsWorld world;
	kxHfFluid fluid;
	kxBoxShape groundShape;
	std::unique_ptr<kxRigidBody> ground;
	std::vector<kxRigidBody*> bodies;

	Pool(float waterDepth, bool coupling)
		: dispatcher(&config),
		  world(&dispatcher, &broadphase, &solver, &config),
		  fluid(kCellWidth, kNodes, kNodes),
		  groundShape(kxVector3(kBoxHalfWidth, 1, kBoxHalfWidth))
	{
		world.setGravity(kxVector3(0, -10, 0));
		world.setBodyCoupling(coupling);
		fluid.getWorldTransform().setOrigin(kxVector3(kFluidOrigin, 0, kFluidOrigin));
		for (int k = 0; k < kNodes * kNodes; k++)
		{
			fluid.getGroundArray()[k] = kFluidGround;
			fluid.setFluidHeight(k, waterDepth);
		}
		fluid.prep();
		world.addHfFluid(&fluid);
		kxRigidBodyConstructionInfo info(0.0f, nullptr, &groundShape);
		info.m_startWorldTransform.setIdentity();
		info.m_startWorldTransform.setOrigin(kxVector3(0, kBoxTop - 1.0f, 0));
		ground.reset(new kxRigidBody(info));
		add(ground.get());
	}
	~Pool()
	{
		for (kxRigidBody* body : bodies)
			world.removeRigidBody(body);
		world.removeHfFluid(&fluid);
	}
	void add(kxRigidBody* body)
	{
		world.addRigidBody(body);
		bodies.push_back(body);
	}
	void step() { world.stepSimulation(kStep, 0, kStep); }
};

bool overFluidGround(const kxVector3& p)
{
	return p.x() > kFluidMin && p.x() < kFluidMax && p.z() > kFluidMin && p.z() < kFluidMax;
}

// A body of the given convex shape, plain or buoyant (wrapped, with the
// scenes' voxels), of the given mass, shot from 'from' at 'velocity' with the
// demo's continuous-collision settings.
struct Shot
{
	std::unique_ptr<kxConvexShape> shape;
	std::unique_ptr<kxHfFluidBuoyantConvexShape> buoyant;
	std::unique_ptr<kxRigidBody> body;

	Shot(kxConvexShape* convex, bool isBuoyant, float mass, const kxVector3& from, const kxVector3& velocity)
		: shape(convex)
	{
		kxCollisionShape* bodyShape = convex;
		if (isBuoyant)
		{
			buoyant.reset(new kxHfFluidBuoyantConvexShape(convex));
			buoyant->generateShape(0.25f, 0.05f);
			bodyShape = buoyant.get();
		}
		kxVector3 inertia;
		bodyShape->calculateLocalInertia(mass, inertia);
		kxRigidBodyConstructionInfo info(mass, nullptr, bodyShape, inertia);
		info.m_startWorldTransform.setIdentity();
		info.m_startWorldTransform.setOrigin(from);
		body.reset(new kxRigidBody(info));
		body->setLinearVelocity(velocity);
		body->setCcdMotionThreshold(kCcdMotionThreshold);
		body->setCcdSweptSphereRadius(kCcdSweptSphereRadius);
	}
	// Lowest point of the convex shape (its margin is part of its size), world y.
	float lowest() const
	{
		kxVector3 aabbMin, aabbMax;
		shape->getAabb(body->getWorldTransform(), aabbMin, aabbMax);
		return aabbMin.y();
	}
};

struct ShotCase
{
	const char* what;
	kxVector3 halfExtents;
	kxVector3 from;
	kxVector3 velocity;
	float mass;
	float waterDepth;
	bool buoyant;
	bool coupling;
	bool floats;  // rests on the water, above the ground
};

void PrintTo(const ShotCase& c, std::ostream* out) { *out << c.what; }

class kxHfFluidContinuousCollision : public ::testing::TestWithParam<ShotCase>
{
};

const kxVector3 kUnitCube(0.5f, 0.5f, 0.5f);
const kxVector3 kDemoShotBox(0.3f, 1.0f, 0.2f);

const ShotCase kShots[] = {
	{"plain_down_200_dry", kUnitCube, kxVector3(0.3f, 40, -0.2f), kxVector3(0, -200, 0), 1.0f, 0.0f, false, true,
	 false},
	{"buoyant_down_200_dry", kUnitCube, kxVector3(0.3f, 40, -0.2f), kxVector3(0, -200, 0), 1.0f, 0.0f, true, true,
	 false},
	{"plain_slant_100_wet", kUnitCube, kxVector3(-10, 30, 0.4f), kxVector3(50, -86.6f, 0), 1.0f, 3.0f, false, true,
	 false},
	{"buoyant_heavy_slant_100_wet", kUnitCube, kxVector3(-10, 30, 0.4f), kxVector3(50, -86.6f, 0), 4.0f, 3.0f, true,
	 true, false},
	{"buoyant_down_200_wet", kUnitCube, kxVector3(0.3f, 40, -0.2f), kxVector3(0, -200, 0), 1.0f, 3.0f, true, true,
	 true},
	// Over the fluid's edge: aimed from above the ground box at the fluid's
	// ground just inside its border, and from above the fluid at the ground
	// box just outside.
	{"plain_edge_inwards_200", kUnitCube, kxVector3(kFluidMax + 2.5f, 30, 0), kxVector3(-20, -199, 0), 1.0f, 0.0f,
	 false, true, false},
	{"plain_edge_outwards_200", kUnitCube, kxVector3(kFluidMax - 2.5f, 30, 0), kxVector3(20, -199, 0), 1.0f, 0.0f,
	 false, true, false},
	// The demo's shot box, buoyant: 0.6 x 2 x 0.4, into the water (where it
	// floats) and at a slant.
	{"demo_box_down_200_wet", kDemoShotBox, kxVector3(0.3f, 40, -0.2f), kxVector3(0, -200, 0), 1.0f, 3.0f, true, true,
	 true},
	{"demo_box_slant_100_wet", kDemoShotBox, kxVector3(-10, 30, 0.4f), kxVector3(50, -86.6f, 0), 1.0f, 3.0f, true, true,
	 false},
	{"plain_down_200_off", kUnitCube, kxVector3(0.3f, 40, -0.2f), kxVector3(0, -200, 0), 1.0f, 3.0f, false, false,
	 false},
};

// Every frame the box's centre is above the ground under it, and its lowest
// point at most a turning corner below (the sweep keeps the body's rotation:
// half-diagonal less the smallest half extent, 0.37 m for the unit cube); at
// the end it is at rest on the ground (lowest point within 5 cm of its top)
// or afloat.
TEST_P(kxHfFluidContinuousCollision, ShotNeverEndsBelowTheGroundAndRestsOnIt)
{
	const ShotCase& c = GetParam();
	// The shot outlives the pool, which removes it.
	Shot shot(new kxBoxShape(c.halfExtents), c.buoyant, c.mass, c.from, c.velocity);
	Pool pool(c.waterDepth, c.coupling);
	pool.add(shot.body.get());
	auto groundUnder = [&](const kxVector3& p) { return c.coupling && overFluidGround(p) ? kFluidGround : kBoxTop; };
	float deepest = -1e9f;
	for (int frame = 0; frame < kFrames; frame++)
	{
		pool.step();
		const kxVector3& p = shot.body->getWorldTransform().getOrigin();
		ASSERT_GT(p.y(), groundUnder(p)) << "frame " << frame << " at x " << p.x();
		deepest = std::max(deepest, groundUnder(p) - shot.lowest());
	}
	// A corner turning down below the face it would rest on.
	const kxVector3& h = c.halfExtents;
	const float turningCornerDepth = h.length() - std::min(h.x(), std::min(h.y(), h.z()));
	EXPECT_LT(deepest, turningCornerDepth);
	const kxVector3& p = shot.body->getWorldTransform().getOrigin();
	const float height = shot.lowest() - groundUnder(p);
	if (c.floats)
		EXPECT_GT(height, 1.0f);
	else
	{
		EXPECT_NEAR(height, 0.0f, 0.05f);
		EXPECT_LT(shot.body->getLinearVelocity().length(), 0.01f);
	}
	RecordProperty("deepest_mm", int(deepest * 1000));
	printf("%s: deepest %.4f m, ends %.4f m over the ground at x %.1f, speed %.4f\n", c.what, deepest, height, p.x(),
		   shot.body->getLinearVelocity().length());
}

// A sphere of twice the water's density shot down at 100 m/s into a pool 3 m
// deep sinks and rests on the pool floor: its lowest point within 1 cm of
// the floor for the last 5 s, never more than 1 cm below it.
TEST(kxHfFluidContinuousCollisionSphere, FastHeavySphereRestsOnThePoolFloor)
{
	const float volume = 4.0f / 3.0f * 3.14159265f;
	Shot shot(new kxSphereShape(1.0f), true, 2.0f * kxHfFluidBodyCoupling::kDefaultDensity * volume,
			  kxVector3(0.2f, 40, 0.3f), kxVector3(0, -100, 0));
	Pool pool(3.0f, true);
	shot.body->setCcdSweptSphereRadius(1.0f);
	pool.add(shot.body.get());
	float lowest = 1e9f, worstLate = 0;
	for (int frame = 0; frame < 900; frame++)
	{
		pool.step();
		lowest = std::min(lowest, shot.lowest());
		if (frame >= 600)
			worstLate = std::max(worstLate, std::fabs(shot.lowest() - kFluidGround));
	}
	EXPECT_GT(lowest, kFluidGround - 0.01f);
	EXPECT_LT(worstLate, 0.01f);
	printf("sphere: lowest %.4f, worst late %.4f\n", lowest - kFluidGround, worstLate);
}

INSTANTIATE_TEST_SUITE_P(Shots, kxHfFluidContinuousCollision, ::testing::ValuesIn(kShots),
						 [](const ::testing::TestParamInfo<ShotCase>& info) { return std::string(info.param.what); });
}  // namespace
