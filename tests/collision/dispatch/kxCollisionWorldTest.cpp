/*
 * Checks a collision world against answers worked out by hand: object bookkeeping, broadphase
 * boxes, ray casts, convex sweeps, contacts, debug drawing, snapshots and teardown. The
 * fixture-based tests share a configuration, a dispatcher and a broadphase that records what each
 * cast hands it, and they build their own shapes, objects and world on top. Objects go in through
 * one helper that sets shape and pose first; bodies that are to count as resting then need their
 * predicted pose set as well. Casts deliver hits through callbacks, while detection passes leave
 * manifolds in the dispatcher for the tests to read. The two tests outside the fixture build their
 * own configuration, because they shrink its pools and watch process-wide allocation counters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "foundation/kxAlignedAllocator.h"
#include "foundation/kxDefaultSerializer.h"
#include "foundation/kxRecordingDebugDraw.h"
#include "foundation/kxSnapshotReader.h"
#include "collision/broadphase/kxAxisSweep3.h"
#include "collision/shapes/kxBoxShape.h"
#include "collision/dispatch/kxCollisionDispatcher.h"
#include "collision/dispatch/kxCollisionWorld.h"
#include "collision/shapes/kxCompoundShape.h"
#include "collision/shapes/kxCylinderShape.h"
#include "collision/dispatch/kxDefaultCollisionConfiguration.h"
#include "collision/broadphase/kxOverlappingPairCache.h"
#include "collision/narrowphase/kxPersistentManifold.h"
#include "collision/shapes/kxSphereShape.h"

#include "collision/ConcaveSquareShape.h"
#include "support/GeometryTestSupport.h"

namespace
{
// Compares component by component with an absolute tolerance. The checks are non-fatal, so one
// call can report all three components; a tolerance of 0 demands exact equality.
void expectVec(const kxVector3& v, float x, float y, float z, float tol)
{
	EXPECT_NEAR(v.x(), x, tol);
	EXPECT_NEAR(v.y(), y, tol);
	EXPECT_NEAR(v.z(), z, tol);
}

// A moving rigid body as far as the collision world can tell. place()
// puts it at rest: its predicted pose is its current one.
struct MovingBody : public kxCollisionObject
{
	// Only the type tag and the flags set this apart from its base. It has no mass or velocity, so
	// it stays where a test puts it.
	MovingBody()
	{
		// The box update sweeps a box along the predicted motion only for objects with this tag.
		m_internalType = CO_RIGID_BODY;
		// A freshly constructed object is static. Clearing the flags makes this one movable, which
		// also subjects it to the box overflow check that static objects escape.
		m_collisionFlags = 0;
	}
	// Both poses have to be written together. With a stale predicted pose the broadphase box would
	// stretch from the new position back to the old one, and pairs that should have ended would
	// live on.
	void place(const kxTransform& t)
	{
		setWorldTransform(t);
		setInterpolationWorldTransform(t);
	}
};

// Records the direction data of every broadphase ray it forwards.
class RecordingSweep : public kxAxisSweep3
{
public:
	RecordingSweep() : kxAxisSweep3(kxVector3(-1000, -1000, -1000), kxVector3(1000, 1000, 1000), 64) {}
	// Both ray casts and convex sweeps of the world arrive here, so one override serves the tests
	// of either kind. The values are copied first and the base class then does the real traversal,
	// so recording does not change which objects are found. Each cast overwrites the values of the
	// one before.
	void rayTest(const kxVector3& rayFrom, const kxVector3& rayTo, kxBroadphaseRayCallback& rayCallback,
				 const kxVector3& aabbMin, const kxVector3& aabbMax) override
	{
		m_lastDirectionInverse = rayCallback.m_rayDirectionInverse;
		m_lastLambdaMax = rayCallback.m_lambdaMax;
		m_lastSweepMin = aabbMin;
		m_lastSweepMax = aabbMax;
		kxAxisSweep3::rayTest(rayFrom, rayTo, rayCallback, aabbMin, aabbMax);
	}
	// Meaningful only after a cast has gone through rayTest().
	kxVector3 m_lastDirectionInverse;
	kxScalar m_lastLambdaMax = 0;
	kxVector3 m_lastSweepMin, m_lastSweepMax;
};

// Keeps the closest hit (of a ray or a sweep) and the shape part it came with.
template <class ClosestCallback, class LocalResult>
struct ShapeInfoCallback : public ClosestCallback
{
	ShapeInfoCallback(const kxVector3& from, const kxVector3& to) : ClosestCallback(from, to) {}
	// Notes the shape part and then lets the closest-hit base class record the hit and choose the
	// return value, so the base keeps control of what counts as closest. The indices are those of
	// the latest report.
	kxScalar addSingleResult(LocalResult& r, bool normalInWorldSpace) override
	{
		// Refreshed on every report, because the pointer may be null. A report without shape
		// information clears this flag but leaves the old indices in place, so tests check the
		// flag before trusting a nonzero index.
		m_hasShapeInfo = r.m_localShapeInfo != nullptr;
		if (r.m_localShapeInfo)
		{
			// The numbers are copied out rather than the pointer kept, so they stay readable after
			// the cast has returned.
			m_shapePart = r.m_localShapeInfo->m_shapePart;
			m_triangleIndex = r.m_localShapeInfo->m_triangleIndex;
		}
		m_reports++;
		return ClosestCallback::addSingleResult(r, normalInWorldSpace);
	}
	bool m_hasShapeInfo = false;
	int m_shapePart = 0, m_triangleIndex = 0, m_reports = 0;
};
typedef ShapeInfoCallback<kxCollisionWorld::ClosestRayResultCallback, kxCollisionWorld::LocalRayResult>
	ShapeInfoRayCallback;
typedef ShapeInfoCallback<kxCollisionWorld::ClosestConvexResultCallback, kxCollisionWorld::LocalConvexResult>
	ShapeInfoConvexCallback;

// GoogleTest constructs a new fixture for each test, so the dispatcher and the broadphase start
// empty and manifold counts can be compared with absolute numbers.
class WorldTest : public ::testing::Test
{
protected:
	kxDefaultCollisionConfiguration m_config;
	// Takes the configuration's address, so it must be declared after it; members are destroyed in
	// reverse order, which lets the dispatcher go first.
	kxCollisionDispatcher m_dispatcher{&m_config};
	RecordingSweep m_broadphase;

	// Tests declare their world after their shapes and objects, so that it
	// is destroyed (releasing the proxies) while they still exist.
	static void add(kxCollisionWorld& world, kxCollisionObject* obj, kxCollisionShape* shape, const kxTransform& t,
					short group = 1, short mask = -1)
	{
		// Shape and pose come before the object enters the world, so that it is added where the
		// test wants it. The predicted pose is not touched here, which is why moving bodies are
		// given place() afterwards. The default mask of -1 has all bits set and so accepts every
		// group.
		obj->setCollisionShape(shape);
		obj->setWorldTransform(t);
		world.addCollisionObject(obj, group, mask);
	}
};
}  // namespace

// Removal fills the gap with the last element instead of shifting the rest, so indices into the
// object array do not survive a removal.
TEST_F(WorldTest, RemovalSwapsTheLastObjectIntoTheHole)
{
	kxSphereShape sphere(1);
	kxCollisionObject a, b, c;
	kxCollisionWorld world(&m_dispatcher, &m_broadphase, &m_config);
	add(world, &a, &sphere, at(0, 0, 0));
	add(world, &b, &sphere, at(5, 0, 0));
	add(world, &c, &sphere, at(10, 0, 0));

	// The array goes from [a, b, c] to [a, c].
	world.removeCollisionObject(&b);
	ASSERT_EQ(world.getNumCollisionObjects(), 2);
	EXPECT_EQ(world.getCollisionObjectArray()[0], &a);
	EXPECT_EQ(world.getCollisionObjectArray()[1], &c);
	// The handle is cleared on removal, and the same object is then added again below.
	EXPECT_EQ(b.getBroadphaseHandle(), nullptr);

	// Adding b gives [a, c, b]; removing a then moves b into slot 0, giving [b, c].
	world.addCollisionObject(&b);
	world.removeCollisionObject(&a);
	EXPECT_EQ(world.getCollisionObjectArray()[0], &b);
	EXPECT_EQ(world.getCollisionObjectArray()[1], &c);
	world.removeCollisionObject(&b);
	world.removeCollisionObject(&c);
	EXPECT_EQ(world.getNumCollisionObjects(), 0);
}

// The box is the shape's own box widened by 0.02 on each side. For a rigid body in continuous mode
// it is also joined with the box at the predicted pose.
TEST_F(WorldTest, BroadphaseBoxIsWidenedAndCoversTheWholeMotionOfMovingBodies)
{
	kxBoxShape box(kxVector3(1, 1, 1));
	MovingBody body;
	kxCollisionObject plain;
	kxCollisionWorld world(&m_dispatcher, &m_broadphase, &m_config);
	add(world, &body, &box, at(0, 0, 0));
	body.setInterpolationWorldTransform(at(3, 0, 0));
	add(world, &plain, &box, at(0, 10, 0));
	// With the static flag gone, the internal type is what separates this object from the moving
	// body, so the type alone must explain the different boxes.
	plain.setCollisionFlags(0);
	plain.setInterpolationWorldTransform(at(3, 10, 0));

	world.updateAabbs();
	// The body spans x from 0 - 1 - 0.02 = -1.02 to 3 + 1 + 0.02 = 4.02. The y and z extents stay
	// at 1.02, as the motion is along x only.
	expectVec(body.getBroadphaseHandle()->m_aabbMin, -1.02f, -1.02f, -1.02f, 1e-6f);
	expectVec(body.getBroadphaseHandle()->m_aabbMax, 4.02f, 1.02f, 1.02f, 1e-6f);
	// Only rigid bodies get the swept box.
	expectVec(plain.getBroadphaseHandle()->m_aabbMax, 1.02f, 11.02f, 1.02f, 1e-6f);

	// Without continuous mode the predicted pose is ignored, so the upper x bound falls from 4.02
	// back to 1.02.
	world.getDispatchInfo().m_useContinuous = false;
	world.updateAabbs();
	expectVec(body.getBroadphaseHandle()->m_aabbMax, 1.02f, 1.02f, 1.02f, 1e-6f);
}

// The report is given once per process, so this test relies on no earlier test in the same run
// having triggered it with a drawer attached.
TEST_F(WorldTest, AabbOverflowDisablesTheObjectFreezesItsProxyAndIsReportedOnce)
{
	kxBoxShape small(kxVector3(1, 1, 1));
	kxBoxShape huge(kxVector3(4e5f, 4e5f, 4e5f));
	kxCollisionObject ground;
	MovingBody first, second, third;
	kxCollisionWorld world(&m_dispatcher, &m_broadphase, &m_config);
	add(world, &ground, &huge, at(0, 0, 0));  // static: never checked
	add(world, &first, &small, at(0, 5, 0));
	add(world, &second, &small, at(5, 5, 0));
	add(world, &third, &small, at(10, 5, 0));
	// setActivationState() leaves this state alone, so the later overflow cannot switch the third
	// body to DISABLE_SIMULATION.
	third.forceActivationState(DISABLE_DEACTIVATION);
	world.updateAabbs();
	// A copy, not a reference: it must keep the value from before the overflow so that the proxy
	// can be compared with it afterwards.
	const kxVector3 frozenMin = first.getBroadphaseHandle()->m_aabbMin;

	// No drawer attached: the object is disabled but nothing is said, and the
	// report is still due.
	first.setCollisionShape(&huge);
	world.updateAabbs();
	EXPECT_EQ(first.getActivationState(), DISABLE_SIMULATION);
	EXPECT_EQ(first.getBroadphaseHandle()->m_aabbMin, frozenMin);
	EXPECT_EQ(ground.getActivationState(), ACTIVE);
	// Near 4e5 neighbouring floats are 0.03125 apart, so the 0.02 widening cannot be represented
	// exactly and the tolerance has to be coarse.
	expectVec(ground.getBroadphaseHandle()->m_aabbMin, -4e5f - 0.02f, -4e5f - 0.02f, -4e5f - 0.02f, 0.1f);

	kxRecordingDebugDraw drawer;
	// Only now is there somewhere to send the report, so the second body's overflow is the first
	// one to be written out.
	world.setDebugDrawer(&drawer);
	second.setCollisionShape(&huge);
	world.updateAabbs();
	EXPECT_EQ(second.getActivationState(), DISABLE_SIMULATION);
	ASSERT_EQ(drawer.warningCount(), 4);
	EXPECT_EQ(drawer.warnings()[0], "Overflow in AABB, object removed from simulation");
	// Only a fragment of this message is pinned, so the rest of its wording may change without
	// breaking the test.
	EXPECT_NE(drawer.warnings()[1].find("reproduce"), std::string::npos);
	EXPECT_EQ(drawer.warnings()[2], "Please include above information, your Platform, version of OS.\n");
	EXPECT_EQ(drawer.warnings()[3], "Thanks.\n");

	// Once per process; a state-4 object keeps its state.
	third.setCollisionShape(&huge);
	// The third body overflows as well, but the report has already been given, so the count stays
	// at four.
	world.updateAabbs();
	EXPECT_EQ(third.getActivationState(), DISABLE_DEACTIVATION);
	EXPECT_EQ(drawer.warningCount(), 4);
}

// Each case gives a ray, the object it should meet and the fraction of its length at the surface.
// The expected hit point is derived from that fraction, so the two cannot disagree within the
// table.
TEST_F(WorldTest, RayHitsMatchTheAnalyticPointsAndFractions)
{
	kxSphereShape sphere(1);
	kxBoxShape box(kxVector3(1, 2, 3));
	kxCollisionObject sphereObject, boxObject;
	kxCollisionWorld world(&m_dispatcher, &m_broadphase, &m_config);
	add(world, &sphereObject, &sphere, at(0, 0, 0));
	add(world, &boxObject, &box, at(10, 0, 0));

	// The point cast stops within 0.01 of the surface, so on a curved
	// surface its normal is only good to a few hundredths.
	struct Case
	{
		kxVector3 from, to;
		const kxCollisionObject* hit;
		float fraction;
		kxVector3 normal;
		float normalTolerance;
	};
	// Half the chord that the line y = 0.5 cuts from the unit sphere: sqrt(0.75), about 0.866. The
	// expected fraction is then (5 - 0.866) / 10, about 0.413.
	const float chord = sqrtf(1 - 0.25f);
	const Case cases[] = {
		// Along x through the sphere's centre: surface at x = -1.
		{kxVector3(-5, 0, 0), kxVector3(5, 0, 0), &sphereObject, 0.4f, kxVector3(-1, 0, 0), 1e-3f},
		// Off-centre at y = 0.5: surface at x = -sqrt(3)/2, normal (-sqrt(3)/2, 0.5, 0).
		{kxVector3(-5, 0.5f, 0), kxVector3(5, 0.5f, 0), &sphereObject, (5 - chord) / 10, kxVector3(-chord, 0.5f, 0),
		 0.06f},
		// Down onto the box's top face y = 2.
		{kxVector3(10, 10, 0.5f), kxVector3(10, -10, 0.5f), &boxObject, 0.4f, kxVector3(0, 1, 0), 1e-3f},
		// Along -z onto the face z = 3.
		{kxVector3(10.5f, 1, 13), kxVector3(10.5f, 1, -7), &boxObject, 0.5f, kxVector3(0, 0, 1), 1e-3f},
		// Passing between the two.
		{kxVector3(5, -10, 0), kxVector3(5, 10, 0), nullptr, 1, kxVector3(0, 0, 0), 0},
	};
	for (const Case& c : cases)
	{
		kxCollisionWorld::ClosestRayResultCallback cb(c.from, c.to);
		world.rayTest(c.from, c.to, cb);
		EXPECT_EQ(cb.m_collisionObject, c.hit);
		// After a miss there is no hit point or normal to compare; that the object is null has
		// already been checked.
		if (!c.hit)
			continue;
		// On a ray of 10 units, stopping 0.01 short of the surface shifts the fraction by 0.001,
		// which this tolerance has to absorb.
		EXPECT_NEAR(cb.m_closestHitFraction, c.fraction, 2e-3f);
		// For the box's top face this gives y = 10 - 20 * 0.4 = 2.
		const kxVector3 expectedPoint = c.from + (c.to - c.from) * c.fraction;
		expectVec(cb.m_hitPointWorld, expectedPoint.x(), expectedPoint.y(), expectedPoint.z(), 0.02f);
		expectVec(cb.m_hitNormalWorld, c.normal.x(), c.normal.y(), c.normal.z(), c.normalTolerance);
	}
}

TEST_F(WorldTest, RayDirectionWithZeroComponentsUsesTheLargeInverse)
{
	kxSphereShape sphere(1);
	kxCollisionObject sphereObject;
	kxCollisionWorld world(&m_dispatcher, &m_broadphase, &m_config);
	add(world, &sphereObject, &sphere, at(0, 0, 0));
	kxCollisionWorld::ClosestRayResultCallback cb(kxVector3(0, 5, 0), kxVector3(0, -5, 0));
	world.rayTest(kxVector3(0, 5, 0), kxVector3(0, -5, 0), cb);
	// The unit direction is (0, -1, 0). Dividing by its zero components would give infinities, and
	// infinity times zero is NaN in a slab test, so a large finite number stands in. The tolerance
	// of 0 demands exactly these values.
	expectVec(m_broadphase.m_lastDirectionInverse, 1e18f, -1, 1e18f, 0);
	// The limit handed to the broadphase is the ray's length in world units, here from y = 5 to y
	// = -5, not a fraction of 1.
	EXPECT_EQ(m_broadphase.m_lastLambdaMax, 10.0f);
	EXPECT_EQ(cb.m_collisionObject, &sphereObject);
	EXPECT_NEAR(cb.m_closestHitFraction, 0.4f, 2e-3f);
}

// Filtering works in both directions: the ray's mask must contain the object's group, and the
// object's mask must contain the ray's group.
TEST_F(WorldTest, RayReportsTheClosestObjectAndHonoursGroupAndMask)
{
	kxSphereShape sphere(1);
	kxCollisionObject nearObject, farObject;
	// The far object goes in first so that insertion order cannot decide.
	kxCollisionWorld world(&m_dispatcher, &m_broadphase, &m_config);
	add(world, &farObject, &sphere, at(6, 0, 0), 1, -1);
	add(world, &nearObject, &sphere, at(2, 0, 0), 2, -1);

	kxCollisionWorld::ClosestRayResultCallback all(kxVector3(-10, 0, 0), kxVector3(10, 0, 0));
	world.rayTest(all.m_rayFromWorld, all.m_rayToWorld, all);
	EXPECT_EQ(all.m_collisionObject, &nearObject);
	// The near sphere's surface is at x = 1, so the fraction is 11 / 20 = 0.55. The far one's is
	// at x = 5, which gives 15 / 20 = 0.75 once the near sphere is filtered out.
	EXPECT_NEAR(all.m_closestHitFraction, 0.55f, 2e-3f);

	// A mask without group 2 never sees the near object.
	kxCollisionWorld::ClosestRayResultCallback masked(kxVector3(-10, 0, 0), kxVector3(10, 0, 0));
	masked.m_collisionFilterMask = short(~2);
	world.rayTest(masked.m_rayFromWorld, masked.m_rayToWorld, masked);
	EXPECT_EQ(masked.m_collisionObject, &farObject);
	EXPECT_NEAR(masked.m_closestHitFraction, 0.75f, 2e-3f);

	// An object whose mask excludes the ray's group is skipped too.
	farObject.getBroadphaseHandle()->m_collisionFilterMask = short(~4);
	kxCollisionWorld::ClosestRayResultCallback group4(kxVector3(-10, 0, 0), kxVector3(10, 0, 0));
	group4.m_collisionFilterGroup = 4;
	// This mask accepts the far object, which is in group 1, so only that object's own mask can
	// reject the ray. The near object, in group 2, is already ruled out by the ray's mask.
	group4.m_collisionFilterMask = 1;
	world.rayTest(group4.m_rayFromWorld, group4.m_rayToWorld, group4);
	EXPECT_FALSE(group4.hasHit());
}

TEST_F(WorldTest, RaysIntoCompoundsNameTheChild)
{
	kxBoxShape box(kxVector3(1, 1, 1));
	kxSphereShape sphere(0.5f);
	const bool treeOptions[2] = {true, false};
	// The answers must be the same whichever way the compound is told to organise its children, so
	// the same checks run for both settings.
	for (bool tree : treeOptions)
	{
		kxCompoundShape compound(tree);
		compound.addChildShape(at(-3, 0, 0), &box);
		compound.addChildShape(at(3, 0, 0), &sphere);
		// The compound turned a quarter about z and placed at (0, 10, 0):
		// child 1 sits at world (0, 13, 0).
		kxCollisionObject object;
		// The world lives inside the loop body, after the object and the compound, so its proxies
		// leave the shared broadphase before the next pass adds a new object.
		kxCollisionWorld world(&m_dispatcher, &m_broadphase, &m_config);
		// A quarter turn about z takes (x, y) to (-y, x). Child 0 at (-3, 0) therefore goes to (0,
		// -3) and, after the shift by 10, to (0, 7).
		add(world, &object, &compound, kxTransform(kxQuaternion(kxVector3(0, 0, 1), KX_HALF_PI), kxVector3(0, 10, 0)));

		ShapeInfoRayCallback down(kxVector3(0, 20, 0), kxVector3(0, 0, 0));
		world.rayTest(down.m_rayFromWorld, down.m_rayToWorld, down);
		EXPECT_EQ(down.m_collisionObject, &object);
		// Sphere top at y = 13.5: fraction 6.5 / 20.
		EXPECT_NEAR(down.m_closestHitFraction, 0.325f, 2e-3f);
		ASSERT_TRUE(down.m_hasShapeInfo);
		// A part of -1 marks a compound hit, in which case the triangle index holds the child's
		// number.
		EXPECT_EQ(down.m_shapePart, -1);
		EXPECT_EQ(down.m_triangleIndex, 1);
		expectVec(down.m_hitNormalWorld, 0, 1, 0, 1e-2f);

		// Sideways at the height of child 0 (world (0, 7, 0)), box face at x = -1.
		ShapeInfoRayCallback side(kxVector3(-10, 7, 0), kxVector3(10, 7, 0));
		world.rayTest(side.m_rayFromWorld, side.m_rayToWorld, side);
		// The box is 2 wide in both x and y, so the quarter turn leaves its face at x = -1: 9 of
		// 20 units, or 0.45.
		EXPECT_NEAR(side.m_closestHitFraction, 0.45f, 2e-3f);
		EXPECT_EQ(side.m_triangleIndex, 0);
	}
}

TEST_F(WorldTest, RaysIntoConcaveShapesReportTheTriangle)
{
	struct FluidTypedSquare : public ConcaveSquareShape
	{
		// Only the type tag changes, after the base constructor has set up the triangles. The
		// geometry stays the same, so a missed hit can be blamed on the type alone.
		FluidTypedSquare() { m_shapeType = SHAPE_HF_FLUID; }
	};
	ConcaveSquareShape square;
	FluidTypedSquare fluidSquare;
	kxCollisionObject object, fluidObject;
	kxCollisionWorld world(&m_dispatcher, &m_broadphase, &m_config);
	// The quarter turn about x takes (x, y, z) to (x, -z, y). The local +y normal becomes +z, and
	// the local point (0.5, 0, -1) lands at world (0.5, 1, 5), where the ray crosses.
	add(world, &object, &square, kxTransform(kxQuaternion(kxVector3(1, 0, 0), KX_HALF_PI), kxVector3(0, 0, 5)));
	add(world, &fluidObject, &fluidSquare, at(20, 0, 0));
	// The square now lies in the plane z = 5 with its normal along +z.
	ShapeInfoRayCallback cb(kxVector3(0.5f, 1, 10), kxVector3(0.5f, 1, 0));
	world.rayTest(cb.m_rayFromWorld, cb.m_rayToWorld, cb);
	EXPECT_EQ(cb.m_collisionObject, &object);
	// The ray runs from z = 10 to z = 0 and meets the plane at 5, halfway. The tolerance is much
	// tighter here than for the convex shapes.
	EXPECT_NEAR(cb.m_closestHitFraction, 0.5f, 1e-6f);
	ASSERT_TRUE(cb.m_hasShapeInfo);
	EXPECT_EQ(cb.m_shapePart, 0);
	// Local hit (0.5, 0, -1): below the diagonal x = z, in triangle 1.
	EXPECT_EQ(cb.m_triangleIndex, 1);
	// The normal faces the ray's start.
	expectVec(cb.m_hitNormalWorld, 0, 0, 1, 1e-5f);

	// The same triangles under a shape type that is neither convex, concave
	// nor compound (the fluid's) are invisible to rays.
	ShapeInfoRayCallback fluidRay(kxVector3(20, 10, 0.5f), kxVector3(20, -10, 0.5f));
	world.rayTest(fluidRay.m_rayFromWorld, fluidRay.m_rayToWorld, fluidRay);
	// Seen as a concave shape, this square would be hit at y = 0, halfway along the ray.
	EXPECT_FALSE(fluidRay.hasHit());
}

TEST_F(WorldTest, SweepsOntoConcaveShapesReportTheTriangle)
{
	ConcaveSquareShape square;
	kxCollisionObject object;
	kxCollisionWorld world(&m_dispatcher, &m_broadphase, &m_config);
	add(world, &object, &square, at(20, 0, 0));
	kxSphereShape cast(0.5f);
	// The sphere's centre reaches y = 0.5 after 4.5 of the 10 units.
	ShapeInfoConvexCallback cb(kxVector3(20.5f, 5, 0.3f), kxVector3(20.5f, -5, 0.3f));
	world.convexSweepTest(&cast, at(20.5f, 5, 0.3f), at(20.5f, -5, 0.3f), cb);
	EXPECT_EQ(cb.m_hitCollisionObject, &object);
	EXPECT_NEAR(cb.m_closestHitFraction, 0.45f, 2e-3f);
	ASSERT_TRUE(cb.m_hasShapeInfo);
	EXPECT_EQ(cb.m_shapePart, 0);
	// The touching point is local (0.5, 0, 0.3). There z is less than x, which puts it on triangle
	// 1's side of the diagonal.
	EXPECT_EQ(cb.m_triangleIndex, 1);
	expectVec(cb.m_hitNormalWorld, 0, 1, 0, 1e-2f);
	expectVec(cb.m_hitPointWorld, 20.5f, 0, 0.3f, 2e-2f);
}

// A sweep's fraction measures how far the cast shape's centre travels, while the hit point lies on
// the surface that is touched.
TEST_F(WorldTest, SweepsMatchTheAnalyticContactFractions)
{
	kxSphereShape target(1);
	kxBoxShape box(kxVector3(1, 1, 1));
	kxCollisionObject sphereObject, boxObject;
	kxCollisionWorld world(&m_dispatcher, &m_broadphase, &m_config);
	add(world, &sphereObject, &target, at(0, 0, 0));
	add(world, &boxObject, &box, at(0, 10, 0));
	kxSphereShape cast(0.5f);

	// A sphere of radius 0.5 touches the unit sphere when its centre is 1.5 away.
	ShapeInfoConvexCallback cb(kxVector3(-5, 0, 0), kxVector3(5, 0, 0));
	world.convexSweepTest(&cast, at(-5, 0, 0), at(5, 0, 0), cb);
	EXPECT_TRUE(cb.hasHit());
	EXPECT_EQ(cb.m_hitCollisionObject, &sphereObject);
	// The centre moves from x = -5 to x = -1.5, which is 3.5 of 10 units.
	EXPECT_NEAR(cb.m_closestHitFraction, 0.35f, 2e-3f);
	expectVec(cb.m_hitNormalWorld, -1, 0, 0, 1e-2f);
	expectVec(cb.m_hitPointWorld, -1, 0, 0, 2e-2f);
	// A plain convex target has no part or triangle to name, so no shape information comes with
	// the hit.
	EXPECT_FALSE(cb.m_hasShapeInfo);

	// Down onto the box's top face y = 11.
	kxCollisionWorld::ClosestConvexResultCallback down(kxVector3(0, 20, 0), kxVector3(0, 0, 0));
	world.convexSweepTest(&cast, at(0, 20, 0), at(0, 0, 0), down);
	EXPECT_EQ(down.m_hitCollisionObject, &boxObject);
	// The centre stops 0.5 above the top face, at y = 11.5, after 8.5 of 20 units. The sphere at
	// the origin lies further along the same path and must not win.
	EXPECT_NEAR(down.m_closestHitFraction, 8.5f / 20, 2e-3f);
	expectVec(down.m_hitNormalWorld, 0, 1, 0, 1e-2f);

	// A sweep that misses everything.
	kxCollisionWorld::ClosestConvexResultCallback miss(kxVector3(-5, 5, 0), kxVector3(5, 5, 0));
	// At y = 5 the cast sphere covers 4.5 to 5.5, between the target sphere's top at 1 and the
	// box's bottom at 9.
	world.convexSweepTest(&cast, at(-5, 5, 0), at(5, 5, 0), miss);
	EXPECT_FALSE(miss.hasHit());
	EXPECT_EQ(miss.m_hitCollisionObject, nullptr);
}

TEST_F(WorldTest, SweepsIntoCompoundsNameTheChildAndRespectTheMask)
{
	kxBoxShape box(kxVector3(1, 1, 1));
	kxCompoundShape compound;
	compound.addChildShape(at(-3, 0, 0), &box);
	compound.addChildShape(at(3, 0, 0), &box);
	kxCollisionObject object;
	kxCollisionWorld world(&m_dispatcher, &m_broadphase, &m_config);
	add(world, &object, &compound, at(0, 0, 0), 2, -1);
	kxSphereShape cast(0.5f);

	ShapeInfoConvexCallback cb(kxVector3(3, 10, 0), kxVector3(3, -10, 0));
	world.convexSweepTest(&cast, at(3, 10, 0), at(3, -10, 0), cb);
	EXPECT_EQ(cb.m_hitCollisionObject, &object);
	// Child 1's top face is at y = 1, so the centre stops at 1.5, again after 8.5 of 20 units.
	EXPECT_NEAR(cb.m_closestHitFraction, 8.5f / 20, 2e-3f);
	ASSERT_TRUE(cb.m_hasShapeInfo);
	EXPECT_EQ(cb.m_shapePart, -1);
	EXPECT_EQ(cb.m_triangleIndex, 1);

	ShapeInfoConvexCallback masked(kxVector3(3, 10, 0), kxVector3(3, -10, 0));
	// The compound was added in group 2, which this mask leaves out, so the same sweep must find
	// nothing.
	masked.m_collisionFilterMask = 1;
	world.convexSweepTest(&cast, at(3, 10, 0), at(3, -10, 0), masked);
	EXPECT_FALSE(masked.hasHit());
}

// The world needs no objects here: the broadphase is asked anyway, and the recorded box is what is
// under test.
TEST_F(WorldTest, SweepBoxCoversTheCastShapeRotation)
{
	kxCollisionWorld world(&m_dispatcher, &m_broadphase, &m_config);
	kxBoxShape cast(kxVector3(1, 1, 1));
	kxCollisionWorld::ClosestConvexResultCallback cb(kxVector3(0, 0, 0), kxVector3(10, 0, 0));
	// Without rotation the broadphase sweeps the cast shape's own box.
	world.convexSweepTest(&cast, at(0, 0, 0), at(10, 0, 0), cb);
	// The box is relative to the moving centre. It contains neither the 10 units of travel nor the
	// 0.02 that widens the proxies.
	expectVec(m_broadphase.m_lastSweepMin, -1, -1, -1, 1e-6f);
	expectVec(m_broadphase.m_lastSweepMax, 1, 1, 1, 1e-6f);
	// A half turn grows it by pi times the shape's angular motion disc (sqrt 3).
	const kxTransform end(kxQuaternion(kxVector3(0, 1, 0), 3.0f), kxVector3(10, 0, 0));
	world.convexSweepTest(&cast, at(0, 0, 0), end, cb);
	// The angle is 3 radians and the disc radius sqrt(3), so the box grows by about 5.196 and its
	// upper corner lies near 6.196. An angle below pi also keeps the direction of the turn
	// unambiguous.
	const float grow = 3.0f * sqrtf(3.0f);
	expectVec(m_broadphase.m_lastSweepMax, 1 + grow, 1 + grow, 1 + grow, 1e-3f);
}

TEST_F(WorldTest, ABoxRestingOnABoxGetsFourContacts)
{
	kxBoxShape ground(kxVector3(2, 2, 2));
	kxBoxShape small(kxVector3(0.5f, 0.5f, 0.5f));
	kxCollisionObject groundObject;
	MovingBody body;
	kxCollisionWorld world(&m_dispatcher, &m_broadphase, &m_config);
	add(world, &groundObject, &ground, at(0, 0, 0));
	add(world, &body, &small, at(0.3f, 2.4f, -0.2f));
	// Adding the body set only its current pose. Without this call the predicted pose would still
	// be the initial one and the broadphase box would stretch towards it.
	body.place(at(0.3f, 2.4f, -0.2f));
	world.performDiscreteCollisionDetection();

	ASSERT_EQ(m_dispatcher.getNumManifolds(), 1);
	const kxPersistentManifold* manifold = m_dispatcher.getManifoldByIndexInternal(0);
	ASSERT_EQ(manifold->getNumContacts(), 4);
	for (int i = 0; i < 4; i++)
	{
		const kxManifoldPoint& pt = manifold->getContactPoint(i);
		// The small box's underside is at 2.4 - 0.5 = 1.9, which is 0.1 below the ground's top at
		// 2. Penetration counts as negative distance.
		EXPECT_NEAR(pt.m_distance1, -0.1f, 1e-4f);
		// The sign of the normal depends on which box the manifold takes as its second body, so
		// only its axis is checked.
		EXPECT_NEAR(fabsf(pt.m_normalWorldOnB.y()), 1, 1e-5f);
		// The small box's bottom corners, x 0.3 +- 0.5 and z -0.2 +- 0.5.
		const kxVector3& p =
			pt.m_positionWorldOnB.y() > pt.m_positionWorldOnA.y() ? pt.m_positionWorldOnB : pt.m_positionWorldOnA;
		EXPECT_NEAR(fabsf(p.x() - 0.3f), 0.5f, 1e-4f);
		EXPECT_NEAR(fabsf(p.z() + 0.2f), 0.5f, 1e-4f);
	}

	// Lifted 0.02 clear (beyond the pair's breaking threshold, inside the
	// boxes' widening): the pair and its manifold stay, the points go.
	body.place(at(0.3f, 2.52f, -0.2f));
	// The gap is 2.52 - 0.5 - 2 = 0.02. The widened boxes reach up to 2.02 and down to 2.00, so
	// they still overlap and the pair survives.
	world.performDiscreteCollisionDetection();
	ASSERT_EQ(m_dispatcher.getNumManifolds(), 1);
	EXPECT_EQ(m_dispatcher.getManifoldByIndexInternal(0)->getNumContacts(), 0);
	// Far apart: the pair is gone and its manifold with it.
	body.place(at(0.3f, 5, -0.2f));
	// At y = 5 the widened box ends at 4.48, well clear of 2.02. Had the predicted pose stayed at
	// 2.52, the swept box would still reach down to 2.00 and keep the pair alive.
	world.performDiscreteCollisionDetection();
	EXPECT_EQ(m_dispatcher.getNumManifolds(), 0);
}

TEST_F(WorldTest, CompoundRestingOnABoxGetsContactsPerChild)
{
	kxBoxShape ground(kxVector3(4, 1, 4));
	kxBoxShape small(kxVector3(0.5f, 0.5f, 0.5f));
	kxCompoundShape compound;
	compound.addChildShape(at(-1, 0, 0), &small);
	compound.addChildShape(at(1, 0, 0), &small);
	compound.addChildShape(at(0, 2, 0), &small);  // well above the ground
	kxCollisionObject groundObject;
	MovingBody body;
	kxCollisionWorld world(&m_dispatcher, &m_broadphase, &m_config);
	// The compound goes in first, so it is body 0 of the pair; then the other way round.
	const bool compoundFirstOptions[2] = {true, false};
	for (bool compoundFirst : compoundFirstOptions)
	{
		if (compoundFirst)
		{
			add(world, &body, &compound, at(0, 1.45f, 0));
			add(world, &groundObject, &ground, at(0, 0, 0));
		}
		else
		{
			add(world, &groundObject, &ground, at(0, 0, 0));
			add(world, &body, &compound, at(0, 1.45f, 0));
		}
		// Each pass sets both poses again, since add() writes only the current one.
		body.place(at(0, 1.45f, 0));
		world.performDiscreteCollisionDetection();

		// One manifold per touching child (bodies compound, ground), four corners each.
		ASSERT_EQ(m_dispatcher.getNumManifolds(), 2);
		int seen[2] = {0, 0};
		for (int m = 0; m < 2; m++)
		{
			const kxPersistentManifold* manifold = m_dispatcher.getManifoldByIndexInternal(m);
			// The compound comes first in the manifold in both passes, whichever object was added
			// first.
			EXPECT_EQ(manifold->getBody0(), &body);
			ASSERT_EQ(manifold->getNumContacts(), 4);
			for (int i = 0; i < 4; i++)
			{
				const kxManifoldPoint& pt = manifold->getContactPoint(i);
				EXPECT_NEAR(pt.m_distance1, -0.05f, 1e-4f);
				EXPECT_EQ(pt.m_partId0, -1);
				// A fatal check, because the index is used below to address the two-element array
				// of counts.
				ASSERT_TRUE(pt.m_index0 == 0 || pt.m_index0 == 1);
				// The child's corners: x within 0.5 of its own centre at -1 or +1.
				const float childX = pt.m_index0 == 0 ? -1.0f : 1.0f;
				EXPECT_NEAR(fabsf(pt.m_positionWorldOnB.x() - childX), 0.5f, 1e-4f);
				seen[pt.m_index0]++;
			}
		}
		EXPECT_EQ(seen[0], 4);
		EXPECT_EQ(seen[1], 4);
		// Removing the objects takes their pairs and manifolds along, so the second pass starts
		// from an empty dispatcher.
		world.removeCollisionObject(&body);
		world.removeCollisionObject(&groundObject);
		EXPECT_EQ(m_dispatcher.getNumManifolds(), 0);
	}
}

TEST_F(WorldTest, ContactQueriesReportPointsInTheAskedOrder)
{
	struct Collect : public kxCollisionWorld::ContactResultCallback
	{
		int m_count = 0;
		const kxCollisionObject* m_first = nullptr;
		float m_distance = 0;
		// The first wrapper shows in which order the query hands over the objects, so its object
		// is kept along with the distance.
		kxScalar addSingleResult(kxManifoldPoint& cp, const kxCollisionObjectWrapper* w0, int, int,
								 const kxCollisionObjectWrapper*, int, int) override
		{
			m_count++;
			m_first = w0->getCollisionObject();
			m_distance = cp.m_distance1;
			return 0;
		}
	};
	kxSphereShape sphere(1);
	kxCollisionObject a, b, far;
	kxCollisionWorld world(&m_dispatcher, &m_broadphase, &m_config);
	add(world, &a, &sphere, at(0, 0, 0));
	add(world, &b, &sphere, at(1.5f, 0, 0));
	add(world, &far, &sphere, at(10, 0, 0));

	Collect fromB;
	// The queried object must come first, although b was added after a. The count of 1 also shows
	// that b is not tested against itself and that the sphere at x = 10 contributes nothing.
	world.contactTest(&b, fromB);
	EXPECT_EQ(fromB.m_count, 1);
	EXPECT_EQ(fromB.m_first, &b);
	// Two unit spheres with centres 1.5 apart overlap by 0.5.
	EXPECT_NEAR(fromB.m_distance, -0.5f, 1e-5f);

	Collect pair;
	world.contactPairTest(&a, &b, pair);
	EXPECT_EQ(pair.m_count, 1);
	EXPECT_EQ(pair.m_first, &a);

	Collect none;
	world.contactPairTest(&a, &far, none);
	EXPECT_EQ(none.m_count, 0);
	// The temporary algorithms took their manifolds with them.
	EXPECT_EQ(m_dispatcher.getNumManifolds(), 0);
}

// Asked as (concave, convex), the pair's algorithm keeps its manifold as
// (convex, concave): the callback must see each wrapper with its own part id
// and index, the triangle's index travelling with the concave object.
TEST_F(WorldTest, SwappedContactQueryKeepsEachWrapperWithItsOwnIndices)
{
	struct Collect : public kxCollisionWorld::ContactResultCallback
	{
		int m_count = 0;
		const kxCollisionObject* m_obj0 = nullptr;
		const kxCollisionObject* m_obj1 = nullptr;
		// Both start at 0, so the expected -1 and 1 can only come from a report.
		int m_index0 = 0, m_index1 = 0;
		kxScalar addSingleResult(kxManifoldPoint&, const kxCollisionObjectWrapper* w0, int, int index0,
								 const kxCollisionObjectWrapper* w1, int, int index1) override
		{
			m_count++;
			m_obj0 = w0->getCollisionObject();
			m_obj1 = w1->getCollisionObject();
			m_index0 = index0;
			m_index1 = index1;
			return 0;
		}
	};
	ConcaveSquareShape square;
	kxSphereShape sphere(0.5f);
	kxCollisionObject ground, ball;
	kxCollisionWorld world(&m_dispatcher, &m_broadphase, &m_config);
	add(world, &ground, &square, at(0, 0, 0));
	add(world, &ball, &sphere, at(1, 0.4f, -1));  // over triangle 1, 0.1 deep

	Collect swapped;
	world.contactPairTest(&ground, &ball, swapped);
	ASSERT_GE(swapped.m_count, 1);
	// The ground was passed first, yet the ball is reported first. Its index is -1 because a plain
	// sphere has no triangle.
	EXPECT_EQ(swapped.m_obj0, &ball);
	EXPECT_EQ(swapped.m_index0, -1);
	EXPECT_EQ(swapped.m_obj1, &ground);
	EXPECT_EQ(swapped.m_index1, 1);
}

TEST_F(WorldTest, DebugDrawingFollowsTheModeBits)
{
	kxBoxShape box(kxVector3(1, 2, 3));
	kxSphereShape sphere(0.5f);
	kxCollisionObject boxObject, sphereObject, hidden;
	kxCollisionWorld world(&m_dispatcher, &m_broadphase, &m_config);
	add(world, &boxObject, &box, at(10, 0, 0));
	add(world, &sphereObject, &sphere, at(0, 0, 0));
	add(world, &hidden, &box, at(-10, 0, 0));
	hidden.setCollisionFlags(hidden.getCollisionFlags() | kxCollisionObject::DISABLE_VISUALIZE_OBJECT);
	sphereObject.forceActivationState(DISABLE_DEACTIVATION);

	kxRecordingDebugDraw drawer(0);
	world.setDebugDrawer(&drawer);
	// With no mode bit set nothing may be drawn, even though a drawer is attached.
	world.debugDrawWorld();
	EXPECT_EQ(drawer.lineCount(), 0);
	EXPECT_EQ(drawer.contactPointCount(), 0);

	// Wireframes: axes (3 lines) and 12 box edges for the box, axes and 12
	// diamond lines for the sphere; the hidden object draws nothing.
	drawer.setDebugMode(kxIDebugDraw::DRAW_WIREFRAME);
	world.debugDrawWorld();
	ASSERT_EQ(drawer.lineCount(), 15 + 15);
	for (int i = 3; i < 15; i++)
	{
		const kxRecordingDebugDraw::Line& line = drawer.lines()[i];
		EXPECT_EQ(line.color, kxVector3(1, 1, 1));
		// Edges start at corners, so each start point lies exactly one half extent from the centre
		// on all three axes.
		EXPECT_NEAR(fabsf(line.from.x() - 10), 1, 1e-5f);
		EXPECT_NEAR(fabsf(line.from.y()), 2, 1e-5f);
		EXPECT_NEAR(fabsf(line.from.z()), 3, 1e-5f);
	}
	// State 4 draws red.
	for (int i = 18; i < 30; i++)
		EXPECT_EQ(drawer.lines()[i].color, kxVector3(1, 0, 0));

	// Boxes: the broadphase box, 0.02 beyond the shape, in red.
	drawer.clear();
	drawer.setDebugMode(kxIDebugDraw::DRAW_AABB);
	world.debugDrawWorld();
	// Twelve edges for each of the two visible objects. This mode adds no axes, and the hidden
	// object is left out here too.
	ASSERT_EQ(drawer.lineCount(), 24);
	for (int i = 0; i < 12; i++)
	{
		const kxRecordingDebugDraw::Line& line = drawer.lines()[i];
		EXPECT_EQ(line.color, kxVector3(1, 0, 0));
		EXPECT_NEAR(fabsf(line.from.x() - 10), 1.02f, 1e-5f);
		EXPECT_NEAR(fabsf(line.to.z()), 3.02f, 1e-5f);
	}
}

TEST_F(WorldTest, DebugDrawingShowsContactPointsAndCompoundChildren)
{
	kxBoxShape ground(kxVector3(2, 2, 2));
	kxBoxShape small(kxVector3(0.5f, 0.5f, 0.5f));
	kxCollisionObject groundObject;
	MovingBody body;
	kxCollisionWorld world(&m_dispatcher, &m_broadphase, &m_config);
	add(world, &groundObject, &ground, at(0, 0, 0));
	add(world, &body, &small, at(0, 2.4f, 0));
	body.place(at(0, 2.4f, 0));
	world.performDiscreteCollisionDetection();

	kxRecordingDebugDraw drawer(kxIDebugDraw::DRAW_CONTACT_POINTS);
	world.setDebugDrawer(&drawer);
	// Drawing reads the manifolds left by the detection pass above, so that pass has to come
	// first.
	world.debugDrawWorld();
	ASSERT_EQ(drawer.contactPointCount(), 4);
	for (int i = 0; i < 4; i++)
	{
		const kxRecordingDebugDraw::ContactPoint& cp = drawer.contactPoints()[i];
		EXPECT_NEAR(cp.distance, -0.1f, 1e-4f);
		EXPECT_EQ(cp.color, kxVector3(1, 0.65f, 0));
		EXPECT_NEAR(fabsf(cp.pointOnB.x()), 0.5f, 1e-4f);
	}
	EXPECT_EQ(drawer.lineCount(), 0);

	// A compound draws its own axes, then each child (axes and outline) from the last to the first.
	kxSphereShape sphere(0.5f);
	kxCompoundShape compound;
	compound.addChildShape(at(1, 0, 0), &small);
	compound.addChildShape(at(-1, 0, 0), &sphere);
	drawer.clear();
	drawer.setDebugMode(kxIDebugDraw::DRAW_WIREFRAME);
	// Draws a shape directly at a given pose. The compound and its sphere never enter the world,
	// so they may be declared after it.
	world.debugDrawObject(at(0, 50, 0), &compound, kxVector3(0, 0, 1));
	ASSERT_EQ(drawer.lineCount(), 3 + 15 + 15);
	expectVec(drawer.lines()[3].from, -1, 50, 0, 1e-6f);  // child 1's axes first
	expectVec(drawer.lines()[18].from, 1, 50, 0, 1e-6f);  // then child 0's
	EXPECT_EQ(drawer.lines()[21].color, kxVector3(0, 0, 1));
}

// Object records come first, then shapes in the order their objects were added, with a shape
// skipped once it is out. A compound's chunk is followed by its child array and then by the
// children not yet written.
TEST_F(WorldTest, SnapshotWritesObjectsThenEachShapeOnce)
{
	kxBoxShape box(kxVector3(1, 1, 1));
	kxSphereShape sphere(0.5f);
	kxCylinderShape cylinder(kxVector3(0.5f, 1, 0.5f));
	kxCompoundShape compound;
	compound.addChildShape(at(1, 0, 0), &sphere);
	compound.addChildShape(at(-1, 0, 0), &cylinder);
	kxCollisionObject a, b, c;
	MovingBody body;
	kxCollisionWorld world(&m_dispatcher, &m_broadphase, &m_config);
	add(world, &a, &box, at(0, 0, 0));
	add(world, &b, &box, at(5, 0, 0));
	// Its shape is still written: the sphere gets its chunk through this body, ahead of the
	// compound that also uses it.
	add(world, &body, &sphere, at(0, 8, 0));  // not a plain object: no chunk of its own
	add(world, &c, &compound, at(10, 0, 0));

	kxDefaultSerializer serializer(1 << 20);
	world.serialize(&serializer);
	kxSnapshotReader reader;
	ASSERT_TRUE(reader.parse(serializer.getBufferPointer(), serializer.getCurrentBufferSize())) << reader.getError();
	EXPECT_TRUE(reader.checkChunkLengths());

	struct Expected
	{
		int code;
		const char* structure;
		int length;
		int number;
	};
	const Expected expected[] = {
		{KX_COLLISIONOBJECT_CODE, "kxCollisionObjectFloatData", 248, 1},
		{KX_COLLISIONOBJECT_CODE, "kxCollisionObjectFloatData", 248, 1},
		{KX_COLLISIONOBJECT_CODE, "kxCollisionObjectFloatData", 248, 1},
		{KX_SHAPE_CODE, "kxConvexInternalShapeData", 52, 1},  // the shared box, once
		{KX_SHAPE_CODE, "kxConvexInternalShapeData", 52, 1},  // the sphere
		{KX_SHAPE_CODE, "kxCompoundShapeData", 24, 1},
		{KX_ARRAY_CODE, "kxCompoundShapeChildData", 152, 2},
		{KX_SHAPE_CODE, "kxCylinderShapeData", 60, 1},  // the sphere child is already written
	};
	const int n = int(sizeof expected / sizeof expected[0]);
	// A fatal check, so that the loop below never asks the reader for a chunk that does not exist.
	ASSERT_EQ(reader.getNumChunks(), n);
	for (int i = 0; i < n; i++)
	{
		EXPECT_EQ(reader.getChunk(i).m_chunkCode, expected[i].code) << i;
		EXPECT_STREQ(reader.getChunkStructureName(i), expected[i].structure) << i;
		EXPECT_EQ(reader.getChunk(i).m_length, expected[i].length) << i;
		EXPECT_EQ(reader.getChunk(i).m_number, expected[i].number) << i;
	}

	// Objects point at their shapes' chunks.
	kxCollisionObjectFloatData records[3];
	// Copying into a local record avoids assuming that the data in the buffer is aligned for the
	// structure.
	for (int i = 0; i < 3; i++)
		std::memcpy(&records[i], reader.getChunkData(i), sizeof records[i]);
	// The box and the sphere share a structure name and length, so the table above cannot tell
	// their chunks apart; these identifiers do.
	EXPECT_EQ(records[0].m_collisionShape, reader.getChunk(3).m_oldPtr);
	EXPECT_EQ(records[1].m_collisionShape, reader.getChunk(3).m_oldPtr);
	EXPECT_EQ(records[2].m_collisionShape, reader.getChunk(5).m_oldPtr);
	EXPECT_EQ(records[2].m_worldTransform.m_origin.m_floats[0], 10.0f);
	kxCompoundShapeChildData children[2];
	std::memcpy(children, reader.getChunkData(6), sizeof children);
	// Child 0 is the sphere, which refers back to chunk 4. Child 1 is the cylinder, whose chunk 7
	// comes after the array that names it.
	EXPECT_EQ(children[0].m_childShape, reader.getChunk(4).m_oldPtr);
	EXPECT_EQ(children[1].m_childShape, reader.getChunk(7).m_oldPtr);
}

TEST_F(WorldTest, SnapshotDoesNotRewriteAShapeACompoundWroteAsItsChild)
{
	kxSphereShape sphere(0.5f);
	kxCompoundShape compound;
	compound.addChildShape(at(1, 0, 0), &sphere);
	kxCollisionObject a, b;
	kxCollisionWorld world(&m_dispatcher, &m_broadphase, &m_config);
	add(world, &a, &compound, at(0, 0, 0));
	add(world, &b, &sphere, at(5, 0, 0));  // after the compound: its shape is out already

	kxDefaultSerializer serializer(1 << 20);
	world.serialize(&serializer);
	kxSnapshotReader reader;
	ASSERT_TRUE(reader.parse(serializer.getBufferPointer(), serializer.getCurrentBufferSize())) << reader.getError();
	const int codes[] = {KX_COLLISIONOBJECT_CODE, KX_COLLISIONOBJECT_CODE, KX_SHAPE_CODE, KX_ARRAY_CODE, KX_SHAPE_CODE};
	// Writing the sphere a second time for object b would make this six.
	ASSERT_EQ(reader.getNumChunks(), 5);
	for (int i = 0; i < 5; i++)
		EXPECT_EQ(reader.getChunk(i).m_chunkCode, codes[i]) << i;
	kxCollisionObjectFloatData record;
	std::memcpy(&record, reader.getChunkData(1), sizeof record);
	// Object b and the compound's child must name the same chunk, which is how a reader can tell
	// that they share one shape.
	EXPECT_EQ(record.m_collisionShape, reader.getChunk(4).m_oldPtr);
	kxCompoundShapeChildData child;
	std::memcpy(&child, reader.getChunkData(3), sizeof child);
	EXPECT_EQ(child.m_childShape, reader.getChunk(4).m_oldPtr);
}

TEST(kxCollisionWorld, TearingDownAWorldReturnsEveryBlock)
{
	// Allocations minus frees gives the blocks alive now. The counters span the whole process, so
	// only the difference across the block below means anything.
	const int before = gNumAlignedAllocs - gNumAlignedFree;
	const int manifoldsBefore = gNumManifold;
	{
		kxDefaultCollisionConstructionInfo info;
		// Five pairs will need an algorithm and a manifold each, so with pools of two both the
		// pool path and the heap path are used and must be freed.
		info.m_defaultMaxCollisionAlgorithmPoolSize = 2;  // the rest come from the heap
		info.m_defaultMaxPersistentManifoldPoolSize = 2;
		kxDefaultCollisionConfiguration config(info);
		kxCollisionDispatcher dispatcher(&config);
		kxAxisSweep3 broadphase(kxVector3(-100, -100, -100), kxVector3(100, 100, 100), 32);
		kxBoxShape box(kxVector3(0.5f, 0.5f, 0.5f));
		kxSphereShape sphere(0.5f);
		MovingBody bodies[6];
		kxCollisionWorld world(&dispatcher, &broadphase, &config);
		for (int i = 0; i < 6; i++)
		{
			// Odd bodies get the box, even ones the sphere. The cast is needed because pointers to
			// two sibling classes have no common type in a conditional expression.
			bodies[i].setCollisionShape(i % 2 ? static_cast<kxCollisionShape*>(&box) : &sphere);
			bodies[i].place(at(0.8f * i, 0, 0));
			world.addCollisionObject(&bodies[i]);
		}
		world.performDiscreteCollisionDetection();
		// With centres 0.8 apart and extents of 0.5, neighbours overlap. Bodies two apart are 1.6
		// away, beyond the widened reach of 1.04, so six bodies in a row form five pairs.
		EXPECT_EQ(world.getPairCache()->getNumOverlappingPairs(), 5);
		EXPECT_EQ(dispatcher.getNumManifolds(), 5);
		EXPECT_GT(gNumAlignedAllocs - gNumAlignedFree, before);

		// Removing an object returns its pairs' algorithms and manifolds.
		world.removeCollisionObject(&bodies[0]);
		// The first body stands at the end of the row and so belongs to a single pair.
		EXPECT_EQ(dispatcher.getNumManifolds(), 4);
		// Runs once more over the remaining pairs, to show that the removal left nothing in them
		// that a later pass would trip over.
		world.performDiscreteCollisionDetection();
	}
	// Checked after the block has closed, when the world, dispatcher and configuration are gone;
	// pool memory still held by the configuration would otherwise count as alive.
	EXPECT_EQ(gNumManifold, manifoldsBefore);
	EXPECT_EQ(gNumAlignedAllocs - gNumAlignedFree, before);
}

TEST(kxCollisionWorld, PairsWithoutAManifoldAreSkipped)
{
	// One pooled manifold and no heap ones: every other pair runs without a
	// manifold and must simply produce nothing.
	kxDefaultCollisionConstructionInfo info;
	info.m_defaultMaxPersistentManifoldPoolSize = 1;
	kxDefaultCollisionConfiguration config(info);
	kxCollisionDispatcher dispatcher(&config);
	dispatcher.setDispatcherFlags(dispatcher.getDispatcherFlags() |
								  kxCollisionDispatcher::NO_DYNAMIC_MANIFOLD_ALLOCATION);
	kxAxisSweep3 broadphase(kxVector3(-100, -100, -100), kxVector3(100, 100, 100), 32);
	kxBoxShape box(kxVector3(0.5f, 0.5f, 0.5f));
	kxSphereShape sphere(0.5f);
	kxCylinderShape cylinder(kxVector3(0.5f, 0.5f, 0.5f));
	ConcaveSquareShape square;
	kxCompoundShape compound;
	compound.addChildShape(at(0, 0, 0), &box);
	// Mixes box, sphere, cylinder, compound and concave shapes, so that various kinds of pair
	// algorithm have to cope without a manifold.
	kxCollisionShape* shapes[] = {&box, &box, &sphere, &sphere, &cylinder, &compound, &square};
	const int n = int(sizeof shapes / sizeof shapes[0]);
	MovingBody bodies[n];
	kxCollisionWorld world(&dispatcher, &broadphase, &config);
	// A baseline is needed because the counter is process-wide and, as the end of this test shows,
	// can stay raised.
	const int live = gNumManifold;
	for (int i = 0; i < n; i++)
	{
		bodies[i].setCollisionShape(shapes[i]);
		// The offsets stay within 0.6 and 0.3 while the convex shapes reach 0.5 from their
		// centres, so the bodies crowd together and far more pairs arise than there are manifolds.
		bodies[i].place(at(0.1f * i, 0.05f * i, 0));
		world.addCollisionObject(&bodies[i]);
	}
	world.performDiscreteCollisionDetection();
	// The second pass visits pairs that already went through one pass without a manifold, which
	// must be as harmless as the first visit.
	world.performDiscreteCollisionDetection();
	// Exactly the one pooled manifold is in use, although more than ten pairs exist.
	EXPECT_EQ(dispatcher.getNumManifolds(), 1);
	EXPECT_GT(world.getPairCache()->getNumOverlappingPairs(), 10);
	for (int i = 0; i < n; i++)
		world.removeCollisionObject(&bodies[i]);
	EXPECT_EQ(dispatcher.getNumManifolds(), 0);
	// Refused requests are counted as if they had succeeded.
	EXPECT_GT(gNumManifold, live);
}
