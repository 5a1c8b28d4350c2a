#include "collision/dispatch/kxConvexConvexAlgorithm.h"
#include "collision/shapes/kxBoxShape.h"
#include "collision/narrowphase/kxGjkPairDetector.h"
#include "collision/shapes/kxSphereShape.h"
#include "collision/shapes/kxTriangleShape.h"
#include "collision/NarrowphaseTestSupport.h"

#include <gtest/gtest.h>

using kxtest::Body;
using kxtest::pose;
using kxtest::TestDispatcher;
using kxtest::TriangleListShape;

namespace
{
// A convex-convex algorithm for (a, b) made by the dispatcher's creation
// function with the given multipoint settings and optional shared manifold.
struct Pair
{
	TestDispatcher& dispatcher;
	Body& a;
	Body& b;
	kxCollisionAlgorithm* algorithm;

	Pair(TestDispatcher& d, Body& bodyA, Body& bodyB, int iterations = 0, int minimumPoints = 3,
		 kxPersistentManifold* shared = nullptr)
		: dispatcher(d), a(bodyA), b(bodyB)
	{
		kxConvexConvexAlgorithm::CreateFunc& createFunc = dispatcher.convexConvexCreateFunc();
		createFunc.m_numPerturbationIterations = iterations;
		createFunc.m_minimumPointsPerturbationThreshold = minimumPoints;
		kxCollisionAlgorithmConstructionInfo ci(&dispatcher, shared);
		algorithm = createFunc.CreateCollisionAlgorithm(ci, &a.wrap, &b.wrap);
	}
	~Pair() { dispatcher.destroy(algorithm); }

	const kxPersistentManifold* step()
	{
		kxManifoldResult result(&a.wrap, &b.wrap);
		algorithm->processCollision(&a.wrap, &b.wrap, kxDispatcherInfo(), &result);
		return result.getPersistentManifold();
	}
	kxScalar timeOfImpact()
	{
		return algorithm->calculateTimeOfImpact(&a.object, &b.object, kxDispatcherInfo(), nullptr);
	}
};

// A box of half size 0.5 over a ground box whose top face is y = 0, turned
// by rotation, with its lowest corner sunk depth below the top face.
kxTransform restingPose(const kxBoxShape& box, const kxQuaternion& rotation, kxScalar depth)
{
	kxScalar lowest = 0;
	for (int i = 0; i < 8; ++i)
	{
		kxVector3 corner;
		box.getVertex(i, corner);
		lowest = kxMin(lowest, (kxMatrix3x3(rotation) * corner).y());
	}
	return pose(kxVector3(0, -lowest - depth, 0), rotation);
}
}  // namespace

TEST(kxConvexConvexAlgorithm, OneClosestPointQueryPerStepWithoutPerturbation)
{
	TestDispatcher dispatcher;
	kxBoxShape boxShape(kxVector3(0.5f, 0.5f, 0.5f));
	kxBoxShape groundShape(kxVector3(5, 0.5f, 5));
	Body box(&boxShape, restingPose(boxShape, kxQuaternion::getIdentity(), 0.005f));
	Body ground(&groundShape, pose(kxVector3(0, -0.5f, 0)));
	Pair pair(dispatcher, box, ground);

	for (int i = 0; i < 3; ++i)
	{
		const int before = gNumGjkChecks;
		const kxPersistentManifold* manifold = pair.step();
		EXPECT_EQ(gNumGjkChecks - before, 1);
		// The same point again each step: it replaces itself.
		ASSERT_EQ(manifold->getNumContacts(), 1);
		EXPECT_NEAR(manifold->getContactPoint(0).m_distance1, -0.005f, 1e-4f);
		EXPECT_NEAR(manifold->getContactPoint(0).m_normalWorldOnB.y(), 1.0f, 1e-5f);
	}
	EXPECT_EQ(dispatcher.m_manifoldRequests, 1);
}

TEST(kxConvexConvexAlgorithm, ARockingBoxGathersFourPointsOverFourSteps)
{
	// Each step a different bottom corner is the lowest; the manifold keeps
	// the earlier corners (still within the breaking threshold) and never
	// holds more than four.
	TestDispatcher dispatcher;
	kxBoxShape boxShape(kxVector3(0.5f, 0.5f, 0.5f));
	kxBoxShape groundShape(kxVector3(5, 0.5f, 5));
	Body box(&boxShape, pose(kxVector3(0, 1, 0)));
	Body ground(&groundShape, pose(kxVector3(0, -0.5f, 0)));
	Pair pair(dispatcher, box, ground);

	const kxVector3 tiltAxes[5] = {kxVector3(1, 0, -1), kxVector3(1, 0, 1), kxVector3(-1, 0, 1), kxVector3(-1, 0, -1),
								   kxVector3(1, 0, -1)};
	const int expected[5] = {1, 2, 3, 4, 4};
	for (int i = 0; i < 5; ++i)
	{
		box.object.setWorldTransform(restingPose(boxShape, kxQuaternion(tiltAxes[i], 0.01f), 0.005f));
		EXPECT_EQ(pair.step()->getNumContacts(), expected[i]) << i;
	}
	// Lifted a little: points that separated beyond the threshold are dropped.
	box.object.getWorldTransform().getOrigin() += kxVector3(0, 0.1f, 0);
	EXPECT_EQ(pair.step()->getNumContacts(), 0);
}

TEST(kxConvexConvexAlgorithm, PerturbationAddsPointsMeasuredOnTheTrueShapes)
{
	// Three tilted queries after the first: up to four queries in one step,
	// and every point lies on the untilted box and the ground with the depth
	// of the true poses.
	TestDispatcher dispatcher;
	kxBoxShape boxShape(kxVector3(0.5f, 0.5f, 0.5f));
	kxBoxShape groundShape(kxVector3(5, 0.5f, 5));
	const kxQuaternion turn(kxVector3(0, 1, 0), 0.3f);
	Body box(&boxShape, restingPose(boxShape, turn, 0.005f));
	Body ground(&groundShape, pose(kxVector3(0, -0.5f, 0)));
	Pair pair(dispatcher, box, ground, 3, 3);

	const int before = gNumGjkChecks;
	const kxPersistentManifold* manifold = pair.step();
	EXPECT_EQ(gNumGjkChecks - before, 4);
	ASSERT_GE(manifold->getNumContacts(), 2);
	for (int i = 0; i < manifold->getNumContacts(); ++i)
	{
		const kxManifoldPoint& pt = manifold->getContactPoint(i);
		EXPECT_NEAR(pt.m_distance1, -0.005f, 2e-4f) << i;
		EXPECT_NEAR(pt.m_positionWorldOnB.y(), 0.0f, 2e-4f) << i;
		EXPECT_NEAR(pt.m_positionWorldOnA.y(), -0.005f, 2e-4f) << i;
		// On the box's bottom face.
		const kxVector3 local = box.object.getWorldTransform().invXform(pt.m_positionWorldOnA);
		EXPECT_NEAR(local.y(), -0.5f, 2e-4f) << i;
	}

	// Once the manifold holds the minimum number of points, no more tilted queries.
	for (int i = 0; i < 3 && manifold->getNumContacts() < 3; ++i)
		pair.step();
	ASSERT_GE(manifold->getNumContacts(), 3);
	const int later = gNumGjkChecks;
	pair.step();
	EXPECT_EQ(gNumGjkChecks - later, 1);
}

TEST(kxConvexConvexAlgorithm, SharedManifoldIsUsedButNeverOwned)
{
	TestDispatcher dispatcher;
	kxSphereShape sphereShape(0.5f);
	kxTriangleShape triangleShape(kxVector3(-1, 0, -1), kxVector3(1, 0, -1), kxVector3(0, 0, 1));
	Body sphere(&sphereShape, pose(kxVector3(0, 0.5f, 0)));
	Body triangle(&triangleShape, pose(kxVector3(0, 0, 0)));
	kxPersistentManifold* shared = dispatcher.getNewManifold(&sphere.object, &triangle.object);
	{
		Pair pair(dispatcher, sphere, triangle, 0, 3, shared);
		EXPECT_EQ(pair.step(), shared);
		ASSERT_EQ(shared->getNumContacts(), 1);
		// The triangle grown by its margin: the sphere sinks by that much.
		EXPECT_NEAR(shared->getContactPoint(0).m_distance1, -triangleShape.getMargin(), 1e-4f);
		kxManifoldArray manifolds;
		pair.algorithm->getAllContactManifolds(manifolds);
		EXPECT_EQ(manifolds.size(), 0);
	}
	EXPECT_EQ(dispatcher.m_manifoldRequests, 1);
	EXPECT_EQ(dispatcher.m_manifoldReleases, 0);
	dispatcher.releaseManifold(shared);
}

TEST(kxConvexConvexAlgorithm, OwnedManifoldIsCreatedOnFirstUseAndReleased)
{
	kxSphereShape sphereShape(0.5f);
	kxBoxShape boxShape(kxVector3(1, 1, 1));
	Body sphere(&sphereShape, pose(kxVector3(0, 1.4f, 0)));
	Body box(&boxShape, pose(kxVector3(0, 0, 0)));

	TestDispatcher dispatcher;
	{
		Pair pair(dispatcher, sphere, box);
		EXPECT_EQ(dispatcher.m_manifoldRequests, 0);
		const kxPersistentManifold* manifold = pair.step();
		ASSERT_NE(manifold, nullptr);
		EXPECT_NEAR(manifold->getContactPoint(0).m_distance1, -0.1f, 1e-4f);
		kxManifoldArray manifolds;
		pair.algorithm->getAllContactManifolds(manifolds);
		ASSERT_EQ(manifolds.size(), 1);
	}
	EXPECT_EQ(dispatcher.m_manifoldRequests, 1);
	EXPECT_EQ(dispatcher.m_manifoldReleases, 1);

	// A dispatcher out of manifolds: the pair is skipped, every step.
	TestDispatcher exhausted;
	exhausted.m_refuseManifolds = true;
	{
		Pair pair(exhausted, sphere, box);
		EXPECT_EQ(pair.step(), nullptr);
		EXPECT_EQ(pair.step(), nullptr);
	}
	EXPECT_EQ(exhausted.m_manifoldRequests, 2);
	EXPECT_EQ(exhausted.m_manifoldReleases, 0);
}

TEST(kxConvexConvexAlgorithm, TimeOfImpactSweepsBothBodiesAgainstSweptSpheres)
{
	// A ball (radius 0.5) shot through a thin static wall in one step. Both
	// casts (ball against a sphere of the wall's swept radius 0.05 at the
	// wall's centre, sphere of the ball's swept radius 0.5 against the wall)
	// touch with the centre at x = -0.55: fraction 9.45 / 20.
	TestDispatcher dispatcher;
	kxSphereShape ballShape(0.5f);
	kxBoxShape wallShape(kxVector3(0.05f, 2, 2));
	Body ball(&ballShape, pose(kxVector3(-10, 0, 0)));
	Body wall(&wallShape, pose(kxVector3(0, 0, 0)));
	ball.object.setInterpolationWorldTransform(pose(kxVector3(10, 0, 0)));
	ball.object.setCcdMotionThreshold(0.5f);
	ball.object.setCcdSweptSphereRadius(0.5f);
	wall.object.setCcdSweptSphereRadius(0.05f);
	Pair pair(dispatcher, ball, wall);

	const int before = gNumGjkChecks;
	const kxScalar fraction = pair.timeOfImpact();
	EXPECT_GT(gNumGjkChecks, before);
	EXPECT_NEAR(fraction, 9.45f / 20, 1e-4f);
	EXPECT_NEAR(ball.object.getHitFraction(), fraction, 1e-6f);
	EXPECT_NEAR(wall.object.getHitFraction(), fraction, 1e-6f);

	// Slower than both motion thresholds: 1 without a single query.
	ball.object.setInterpolationWorldTransform(pose(kxVector3(-9.8f, 0, 0)));
	wall.object.setCcdMotionThreshold(0.5f);
	const int quiet = gNumGjkChecks;
	EXPECT_EQ(pair.timeOfImpact(), 1);
	EXPECT_EQ(gNumGjkChecks, quiet);

	// The same motion with the switch off.
	ball.object.setInterpolationWorldTransform(pose(kxVector3(10, 0, 0)));
	disableCcd = true;
	EXPECT_EQ(pair.timeOfImpact(), 1);
	disableCcd = false;
	EXPECT_EQ(gNumGjkChecks, quiet);
}

TEST(kxConvexConvexAlgorithm, TimeOfImpactOfAnObjectWithoutAConvexShapeIsOne)
{
	// An embedding algorithm may run this pair on wrappers while the objects
	// themselves carry a shape that is not convex: nothing is cast.
	TestDispatcher dispatcher;
	kxSphereShape ballShape(0.5f);
	TriangleListShape meshShape;
	meshShape.addTriangle(kxVector3(-1, 0, -1), kxVector3(1, 0, -1), kxVector3(0, 0, 1));
	Body ball(&ballShape, pose(kxVector3(0, 5, 0)));
	Body mesh(&meshShape, pose(kxVector3(0, 0, 0)));
	ball.object.setInterpolationWorldTransform(pose(kxVector3(0, -5, 0)));
	kxCollisionObjectWrapper ballWrap(nullptr, &ballShape, &ball.object, ball.object.getWorldTransform());
	kxConvexConvexAlgorithm algorithm(nullptr, kxCollisionAlgorithmConstructionInfo(&dispatcher, nullptr), &ballWrap,
									  &ballWrap, dispatcher.simplexSolver(), dispatcher.penetrationSolver(), 0, 3);
	const int before = gNumGjkChecks;
	EXPECT_EQ(algorithm.calculateTimeOfImpact(&ball.object, &mesh.object, kxDispatcherInfo(), nullptr), 1);
	EXPECT_EQ(algorithm.calculateTimeOfImpact(&mesh.object, &ball.object, kxDispatcherInfo(), nullptr), 1);
	EXPECT_EQ(gNumGjkChecks, before);
}
