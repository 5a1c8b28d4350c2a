/*
 * Drives kxManifoldResult by hand, with no collision algorithm, and checks what it writes into a
 * persistent manifold. The tests build a manifold on the stack, attach it to a result made from
 * two wrappers, report points as a normal, a point on B and a signed distance, and read the stored
 * points back. Attaching must come before reporting, since a result without a manifold stores
 * nothing. Some manifolds name the bodies in the opposite order to the result, which exercises the
 * swap between the two. The contact hook is global, so the test that installs it also removes it.
 */
#include "collision/dispatch/kxManifoldResult.h"
#include "collision/dispatch/kxCollisionObject.h"

#include <gtest/gtest.h>

namespace
{
// Breaking threshold given to the manifolds here. A point reported at exactly this distance is
// still stored.
const kxScalar kThreshold = 0.02f;

kxTransform pose(const kxVector3& axis, kxScalar angle, const kxVector3& origin)
{
	return kxTransform(kxQuaternion(axis, angle), origin);
}

void expectNear(const kxVector3& a, const kxVector3& b, kxScalar tol = 1e-5f)
{
	EXPECT_NEAR(a.x(), b.x(), tol);
	EXPECT_NEAR(a.y(), b.y(), tol);
	EXPECT_NEAR(a.z(), b.z(), tol);
}

// Two objects in general poses with their top-level wrappers.
struct Pair : public ::testing::Test
{
	kxCollisionObject obj0, obj1;
	// Both bodies are turned and shifted, so mixing up local and world space, or one body with the
	// other, changes the numbers.
	kxTransform t0 = pose(kxVector3(0, 0, 1), 0.7f, kxVector3(1, 2, 3));
	kxTransform t1 = pose(kxVector3(1, 1, 0), -1.1f, kxVector3(-2, 0.5f, 4));

	Pair()
	{
		obj0.setWorldTransform(t0);
		obj1.setWorldTransform(t1);
	}
	kxCollisionObjectWrapper wrap0() const { return kxCollisionObjectWrapper(nullptr, nullptr, &obj0, t0); }
	kxCollisionObjectWrapper wrap1() const { return kxCollisionObjectWrapper(nullptr, nullptr, &obj1, t1); }
};

// The hook is a free function with no state of its own, so it records what it was handed in these
// globals.
int gAddedCalls = 0;
const kxCollisionObjectWrapper* gAddedWrap0 = nullptr;
int gAddedPart0 = 0, gAddedIndex0 = 0;
bool onContactAdded(kxManifoldPoint& cp, const kxCollisionObjectWrapper* w0, int partId0, int index0,
					const kxCollisionObjectWrapper*, int, int)
{
	gAddedCalls++;
	gAddedWrap0 = w0;
	gAddedPart0 = partId0;
	gAddedIndex0 = index0;
	// Written through the reference; the test expects to find this value in the manifold's stored
	// point.
	cp.m_combinedFriction = 0.25f;
	return true;
}
}  // namespace

TEST_F(Pair, PointsBeyondTheBreakingThresholdAreIgnored)
{
	kxPersistentManifold m(&obj0, &obj1, kThreshold, KX_LARGE_FLOAT);
	const kxCollisionObjectWrapper w0 = wrap0(), w1 = wrap1();
	kxManifoldResult result(&w0, &w1);
	result.setPersistentManifold(&m);

	const kxVector3 n(0, 1, 0);
	result.addContactPoint(n, kxVector3(0, 0, 0), 0.03f);
	EXPECT_EQ(m.getNumContacts(), 0);
	result.addContactPoint(n, kxVector3(0, 0, 0), 0.02f);
	// Five units from the previous point, so it is stored as a second contact instead of replacing
	// the first. Depth has no lower limit here: only separation is compared with the threshold.
	result.addContactPoint(n, kxVector3(5, 0, 0), -0.5f);
	ASSERT_EQ(m.getNumContacts(), 2);
	EXPECT_FLOAT_EQ(m.getContactPoint(1).getDistance(), -0.5f);
}

TEST_F(Pair, StoresLocalPointsOfBothObjects)
{
	kxPersistentManifold m(&obj0, &obj1, kThreshold, KX_LARGE_FLOAT);
	const kxCollisionObjectWrapper w0 = wrap0(), w1 = wrap1();
	kxManifoldResult result(&w0, &w1);
	result.setPersistentManifold(&m);
	// (1, 2, -2) has length 3, so the division gives a unit normal.
	const kxVector3 n = kxVector3(1, 2, -2) / 3.0f;
	const kxVector3 onB(0.3f, -1, 2);
	result.addContactPoint(n, onB, -0.25f);

	ASSERT_EQ(m.getNumContacts(), 1);
	const kxManifoldPoint& p = m.getContactPoint(0);
	// The point on A is the point on B moved along the normal by the signed distance; at -0.25 it
	// lies a quarter unit against the normal.
	const kxVector3 onA = onB + n * -0.25f;
	// The stored points are local, so each body's own pose must carry them back to the reported
	// world positions.
	expectNear(t0 * p.m_localPointA, onA);
	expectNear(t1 * p.m_localPointB, onB);
	expectNear(p.getPositionWorldOnA(), onA);
	expectNear(p.getPositionWorldOnB(), onB);
	EXPECT_EQ(p.m_partId0, -1);  // no algorithm named a part
	EXPECT_EQ(p.m_index1, -1);
}

TEST_F(Pair, CombinesFrictionClampedAndRestitutionUnclamped)
{
	struct Case
	{
		kxScalar f0, f1, r0, r1, friction, restitution;
	};
	// Friction is the product clamped to [-10, 10]: 20 * 1 becomes 10, -3 * 5 = -15 becomes -10,
	// and 0.5 * 0.8 = 0.4 passes through. Restitution is the bare product, so 2 * 3 stays 6.
	const Case cases[] = {
		{20, 1, 2, 3, 10, 6},
		{-3, 5, 0.5f, 0.5f, -10, 0.25f},
		{0.5f, 0.8f, 0, 1, 0.4f, 0},
	};
	for (const Case& c : cases)
	{
		obj0.setFriction(c.f0);
		obj1.setFriction(c.f1);
		obj0.setRestitution(c.r0);
		obj1.setRestitution(c.r1);
		// A new manifold for each case starts empty, so the point read below was made with the
		// coefficients just set.
		kxPersistentManifold m(&obj0, &obj1, kThreshold, KX_LARGE_FLOAT);
		const kxCollisionObjectWrapper w0 = wrap0(), w1 = wrap1();
		kxManifoldResult result(&w0, &w1);
		result.setPersistentManifold(&m);
		result.addContactPoint(kxVector3(0, 1, 0), kxVector3(0, 0, 0), -0.1f);
		ASSERT_EQ(m.getNumContacts(), 1);
		EXPECT_FLOAT_EQ(m.getContactPoint(0).m_combinedFriction, c.friction);
		EXPECT_FLOAT_EQ(m.getContactPoint(0).m_combinedRestitution, c.restitution);
	}
}

TEST_F(Pair, SwappedReportIsStoredInTheManifoldsBodyOrder)
{
	// The manifold knows the pair as (obj1, obj0); the result as (obj0, obj1).
	kxPersistentManifold m(&obj1, &obj0, kThreshold, KX_LARGE_FLOAT);
	const kxCollisionObjectWrapper w0 = wrap0(), w1 = wrap1();
	kxManifoldResult result(&w0, &w1);
	result.setPersistentManifold(&m);
	// Ids are set in the result's order, where A is obj0. All four values differ, so a wrong swap
	// cannot match by chance.
	result.setShapeIdentifiersA(3, 7);
	result.setShapeIdentifiersB(-1, 9);
	const kxVector3 n(0, 0, 1);
	const kxVector3 onB(1, 1, 1);
	result.addContactPoint(n, onB, -0.1f);

	ASSERT_EQ(m.getNumContacts(), 1);
	const kxManifoldPoint& p = m.getContactPoint(0);
	// The world points do not trade places: onA still goes to side A. What the swap changes is the
	// body whose frame each point is stored in.
	const kxVector3 onA = onB + n * -0.1f;
	// Side A of the stored point is the manifold's body 0, that is obj1.
	expectNear(t1 * p.m_localPointA, onA);
	expectNear(t0 * p.m_localPointB, onB);
	EXPECT_EQ(p.m_partId0, -1);
	EXPECT_EQ(p.m_index0, 9);
	EXPECT_EQ(p.m_partId1, 3);
	EXPECT_EQ(p.m_index1, 7);

	// The refresh follows the manifold's order too: the point stays in place.
	result.refreshContactPoints();
	ASSERT_EQ(m.getNumContacts(), 1);
	EXPECT_NEAR(m.getContactPoint(0).getDistance(), -0.1f, 1e-5f);
	// One refresh ages a surviving point by one.
	EXPECT_EQ(m.getContactPoint(0).getLifeTime(), 1);
}

TEST_F(Pair, ReportNearACachedPointReplacesIt)
{
	kxPersistentManifold m(&obj0, &obj1, kThreshold, KX_LARGE_FLOAT);
	const kxCollisionObjectWrapper w0 = wrap0(), w1 = wrap1();
	kxManifoldResult result(&w0, &w1);
	result.setPersistentManifold(&m);
	result.addContactPoint(kxVector3(0, 1, 0), kxVector3(0, 0, 0), -0.1f);
	// A nonzero impulse marks the cached point, so the test can see whether it outlives the
	// replacement.
	m.getContactPoint(0).m_appliedImpulse = 4;
	// This lands 0.01 from the cached point, inside the 0.02 threshold, and counts as the same
	// contact: the distance is renewed while the accumulated impulse is kept.
	result.addContactPoint(kxVector3(0, 1, 0), kxVector3(0.01f, 0, 0), -0.105f);
	ASSERT_EQ(m.getNumContacts(), 1);
	EXPECT_FLOAT_EQ(m.getContactPoint(0).getDistance(), -0.105f);
	EXPECT_FLOAT_EQ(m.getContactPoint(0).m_appliedImpulse, 4);
}

TEST_F(Pair, ContactAddedHookRunsOnlyForCustomMaterialObjects)
{
	gContactAddedCallback = onContactAdded;
	gAddedCalls = 0;
	kxPersistentManifold m(&obj1, &obj0, kThreshold, KX_LARGE_FLOAT);
	const kxCollisionObjectWrapper w0 = wrap0(), w1 = wrap1();
	kxManifoldResult result(&w0, &w1);
	result.setPersistentManifold(&m);
	result.setShapeIdentifiersB(2, 5);

	result.addContactPoint(kxVector3(0, 1, 0), kxVector3(0, 0, 0), -0.1f);
	EXPECT_EQ(gAddedCalls, 0);

	// Only obj1 gets the flag; one flagged object of the pair is enough for the hook to run.
	obj1.setCollisionFlags(obj1.getCollisionFlags() | kxCollisionObject::CUSTOM_MATERIAL_CALLBACK);
	// Three units away from the first point, so this becomes contact 1, the one inspected at the
	// end.
	result.addContactPoint(kxVector3(0, 1, 0), kxVector3(3, 0, 0), -0.1f);
	// Cleared before the checks, so that tests run later in this process do not call the hook.
	gContactAddedCallback = nullptr;

	EXPECT_EQ(gAddedCalls, 1);
	// Handed over in the manifold's order: body 0 is obj1, whose ids were set as B.
	EXPECT_EQ(gAddedWrap0, &w1);
	EXPECT_EQ(gAddedPart0, 2);
	EXPECT_EQ(gAddedIndex0, 5);
	EXPECT_FLOAT_EQ(m.getContactPoint(1).m_combinedFriction, 0.25f);
}

TEST_F(Pair, EmptyOrMissingManifoldIsLeftAlone)
{
	kxPersistentManifold m(&obj0, &obj1, kThreshold, KX_LARGE_FLOAT);
	const kxCollisionObjectWrapper w0 = wrap0(), w1 = wrap1();
	kxManifoldResult result(&w0, &w1);
	result.setPersistentManifold(&m);
	result.refreshContactPoints();
	EXPECT_EQ(m.getNumContacts(), 0);

	// An algorithm that was refused a manifold may still report and refresh.
	kxManifoldResult orphan(&w0, &w1);
	orphan.addContactPoint(kxVector3(0, 1, 0), kxVector3(0, 0, 0), -0.1f);
	orphan.refreshContactPoints();
	EXPECT_EQ(orphan.getPersistentManifold(), nullptr);
}
