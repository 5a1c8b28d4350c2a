/*
 * Takes sphere pairs through creation, one processing step and destruction, and compares the
 * stored contact with values worked out from centres and radii. The normal points from the second
 * sphere's centre to the first's, and the distance is the centre distance less both radii,
 * negative on overlap. The shared helper builds everything anew for each call and returns a copy
 * of the contact. The last test drives the algorithm itself, because it needs a scaled shape and a
 * dispatcher that refuses manifolds.
 */
#include "collision/dispatch/kxSphereSphereCollisionAlgorithm.h"
#include "collision/shapes/kxSphereShape.h"
#include "collision/NarrowphaseTestSupport.h"

#include <gtest/gtest.h>

using kxtest::Body;
using kxtest::pose;
using kxtest::TestDispatcher;

namespace
{
// One step of a fresh sphere-sphere algorithm; the manifold's points are copied out.
struct Outcome
{
	int numContacts = 0;
	// Holds a contact only when numContacts is not 0.
	kxManifoldPoint point;
};

Outcome collideOnce(kxScalar r0, const kxVector3& c0, kxScalar r1, const kxVector3& c1)
{
	TestDispatcher dispatcher;
	kxSphereShape s0(r0);
	kxSphereShape s1(r1);
	Body a(&s0, pose(c0));
	Body b(&s1, pose(c1));
	kxSphereSphereCollisionAlgorithm::CreateFunc createFunc;
	kxCollisionAlgorithmConstructionInfo ci(&dispatcher, nullptr);
	kxCollisionAlgorithm* algorithm = createFunc.CreateCollisionAlgorithm(ci, &a.wrap, &b.wrap);
	kxManifoldResult result(&a.wrap, &b.wrap);
	algorithm->processCollision(&a.wrap, &b.wrap, kxDispatcherInfo(), &result);
	Outcome out;
	// Count and point must be copied before the algorithm is destroyed, because that releases the
	// manifold they are read from.
	out.numContacts = result.getPersistentManifold()->getNumContacts();
	if (out.numContacts)
		out.point = result.getPersistentManifold()->getContactPoint(0);
	dispatcher.destroy(algorithm);
	EXPECT_EQ(dispatcher.m_manifoldReleases, 1);
	return out;
}

void expectNear(const kxVector3& a, const kxVector3& b, kxScalar tol)
{
	EXPECT_NEAR(a.x(), b.x(), tol);
	EXPECT_NEAR(a.y(), b.y(), tol);
	EXPECT_NEAR(a.z(), b.z(), tol);
}
}  // namespace

TEST(kxSphereSphereCollisionAlgorithm, ContactsMatchTheCentreDistance)
{
	struct Case
	{
		kxScalar r0;
		kxVector3 c0;
		kxScalar r1;
		kxVector3 c1;
	};
	const Case cases[] = {
		{1, kxVector3(0, 0, 0), 1, kxVector3(2, 0, 0)},        // touching: distance 0
		{1, kxVector3(0, 0, 0), 0.5f, kxVector3(0, 1.2f, 0)},  // overlapping 0.3
		{0.3f, kxVector3(1, 2, 3), 2, kxVector3(2, 3.5f, 2)},  // a small sphere sunk in a large one
		{1, kxVector3(-1, 0.5f, 0.5f), 1, kxVector3(0.2f, 0.5f, 0.5f)},
	};
	for (const Case& c : cases)
	{
		const Outcome out = collideOnce(c.r0, c.c0, c.r1, c.c1);
		ASSERT_EQ(out.numContacts, 1);
		const kxVector3 diff = c.c0 - c.c1;
		const kxVector3 normal = diff.normalized();
		// In the second case the centres are 1.2 apart and the radii 1 and 0.5, so the distance is
		// 1.2 - 1.5 = -0.3.
		EXPECT_NEAR(out.point.m_distance1, diff.length() - c.r0 - c.r1, 1e-5f);
		expectNear(out.point.m_normalWorldOnB, normal, 1e-5f);
		// Each point lies on its own sphere's surface, facing the other centre. In the second case
		// the normal is (0, -1, 0), which puts B's point at y = 1.2 - 0.5 = 0.7 and A's at y = 1,
		// 0.3 apart.
		expectNear(out.point.m_positionWorldOnB, c.c1 + normal * c.r1, 1e-5f);
		expectNear(out.point.m_positionWorldOnA, c.c0 - normal * c.r0, 1e-5f);
	}
}

TEST(kxSphereSphereCollisionAlgorithm, SeparatedSpheresGetNoPointEvenWithinTheThreshold)
{
	// 0.01 apart: inside the breaking threshold (0.02), but never reported.
	EXPECT_EQ(collideOnce(1, kxVector3(0, 0, 0), 1, kxVector3(0, 2.01f, 0)).numContacts, 0);
}

TEST(kxSphereSphereCollisionAlgorithm, CoincidentCentresPushApartAlongX)
{
	// Equal centres leave no direction to normalize, so the normal falls back to exactly +x. The
	// distance is then 0 - 1 - 0.5 = -1.5, and B's point is 3 + 0.5 = 3.5 along x.
	const Outcome out = collideOnce(1, kxVector3(3, 4, 5), 0.5f, kxVector3(3, 4, 5));
	ASSERT_EQ(out.numContacts, 1);
	expectNear(out.point.m_normalWorldOnB, kxVector3(1, 0, 0), 0);
	EXPECT_FLOAT_EQ(out.point.m_distance1, -1.5f);
	expectNear(out.point.m_positionWorldOnB, kxVector3(3.5f, 4, 5), 1e-6f);
}

TEST(kxSphereSphereCollisionAlgorithm, SwappingTheSpheresFlipsTheNormal)
{
	// Unequal radii and an oblique offset, so the result is not symmetric by accident.
	const Outcome ab = collideOnce(1, kxVector3(0, 0, 0), 0.7f, kxVector3(0.5f, 1, -0.2f));
	const Outcome ba = collideOnce(0.7f, kxVector3(0.5f, 1, -0.2f), 1, kxVector3(0, 0, 0));
	ASSERT_EQ(ab.numContacts, 1);
	ASSERT_EQ(ba.numContacts, 1);
	EXPECT_NEAR(ab.point.m_distance1, ba.point.m_distance1, 1e-6f);
	expectNear(ab.point.m_normalWorldOnB, -ba.point.m_normalWorldOnB, 1e-6f);
}

TEST(kxSphereSphereCollisionAlgorithm, ScaledRadiusCountsAndRefusedManifoldIsSkipped)
{
	kxSphereShape s0(1);
	s0.setLocalScaling(kxVector3(2, 1, 1));  // radius 2
	kxSphereShape s1(1);
	Body a(&s0, pose(kxVector3(0, 0, 0)));
	Body b(&s1, pose(kxVector3(2.5f, 0, 0)));
	kxSphereSphereCollisionAlgorithm::CreateFunc createFunc;

	TestDispatcher dispatcher;
	kxCollisionAlgorithmConstructionInfo ci(&dispatcher, nullptr);
	kxCollisionAlgorithm* algorithm = createFunc.CreateCollisionAlgorithm(ci, &a.wrap, &b.wrap);
	kxManifoldResult result(&a.wrap, &b.wrap);
	algorithm->processCollision(&a.wrap, &b.wrap, kxDispatcherInfo(), &result);
	ASSERT_EQ(result.getPersistentManifold()->getNumContacts(), 1);
	// Centres 2.5 apart less radii 2 and 1 give -0.5. With the unscaled radius the gap would be
	// +0.5 and no point would be stored.
	EXPECT_NEAR(result.getPersistentManifold()->getContactPoint(0).m_distance1, -0.5f, 1e-6f);
	dispatcher.destroy(algorithm);

	TestDispatcher exhausted;
	exhausted.m_refuseManifolds = true;
	kxCollisionAlgorithmConstructionInfo ci2(&exhausted, nullptr);
	algorithm = createFunc.CreateCollisionAlgorithm(ci2, &a.wrap, &b.wrap);
	kxManifoldResult result2(&a.wrap, &b.wrap);
	algorithm->processCollision(&a.wrap, &b.wrap, kxDispatcherInfo(), &result2);
	EXPECT_EQ(result2.getPersistentManifold(), nullptr);
	// The list must stay empty: an algorithm without a manifold may not add a null entry.
	kxManifoldArray manifolds;
	algorithm->getAllContactManifolds(manifolds);
	EXPECT_EQ(manifolds.size(), 0);
	exhausted.destroy(algorithm);
	// No manifold was obtained, so destruction has none to give back.
	EXPECT_EQ(exhausted.m_manifoldReleases, 0);
}
