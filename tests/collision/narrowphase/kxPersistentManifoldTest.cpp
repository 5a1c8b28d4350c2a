/*
 * Exercises the contact cache of a body pair: matching a new point to a cached one, replacing it,
 * evicting when four are held, removing, refreshing under new transforms and validating. The
 * manifolds have null bodies and, except in the refresh test, are filled through makePoint, whose
 * points look as if both bodies sat at the origin. Slots are addressed by index, so the tests rely
 * on the order in which points were added. Release of user data and processing of refreshed points
 * are observed through global callbacks, which HookGuard installs for one test and then clears.
 */
#include "collision/narrowphase/kxPersistentManifold.h"

#include <gtest/gtest.h>

#include <limits>

#include "support/AssertCapture.h"

namespace
{
const kxScalar kThreshold = 0.02f;
const kxVector3 kUp(0, 1, 0);  // normal from B towards A

// B's point is placed so that A minus B along the normal equals the distance. With A at the origin
// and a distance of -0.01, B lies at y = 0.01, above A, which is a penetration. World positions
// equal the local ones, as they would with both bodies at identity.
kxManifoldPoint makePoint(const kxVector3& localA, kxScalar distance)
{
	kxManifoldPoint pt(localA, localA - kUp * distance, kUp, distance);
	pt.m_positionWorldOnA = pt.m_localPointA;
	pt.m_positionWorldOnB = pt.m_localPointB;
	return pt;
}

kxTransform translation(const kxVector3& v) { return kxTransform(kxMatrix3x3::getIdentity(), v); }

// Corners of a 2 x 2 square in the y = 0 plane.
const kxVector3 kCorners[4] = {kxVector3(-1, 0, -1), kxVector3(1, 0, -1), kxVector3(1, 0, 1), kxVector3(-1, 0, 1)};

struct CallbackLog
{
	int destroyed = 0;
	int processed = 0;
	void* lastData = nullptr;
};
// Global because the callbacks are plain functions that receive no pointer to a test's own log.
// HookGuard resets it, so the counts start at zero.
CallbackLog gLog;

bool onDestroyed(void* data)
{
	gLog.destroyed++;
	gLog.lastData = data;
	return true;
}
bool onProcessed(kxManifoldPoint&, void*, void*)
{
	gLog.processed++;
	return true;
}

// Declare it before the manifold: locals are destroyed in reverse order, so the callbacks are
// still installed when the manifold goes away. The destructor sets null instead of restoring
// earlier values, so guards must not be nested, and a test that expects no destroyed callback
// depends on this cleanup.
struct HookGuard
{
	HookGuard()
	{
		gLog = CallbackLog();
		gContactDestroyedCallback = onDestroyed;
		gContactProcessedCallback = onProcessed;
	}
	~HookGuard()
	{
		gContactDestroyedCallback = nullptr;
		gContactProcessedCallback = nullptr;
	}
};
}  // namespace

TEST(kxPersistentManifold, NearPointReplacesInPlaceAndInheritsWarmStartData)
{
	kxPersistentManifold m(nullptr, nullptr, kThreshold, KX_LARGE_FLOAT);
	// Occupies slot 0 with a distant point, so that the expected match is index 1 and not simply
	// the first slot.
	m.addManifoldPoint(makePoint(kxVector3(5, 0, 0), -0.01f));
	m.addManifoldPoint(makePoint(kxVector3(0, 0, 0), -0.01f));
	kxManifoldPoint& cached = m.getContactPoint(1);
	int tag = 0;
	cached.m_appliedImpulse = 5;
	cached.m_appliedImpulseLateral1 = 1.5f;
	cached.m_appliedImpulseLateral2 = -2.5f;
	cached.m_lifeTime = 7;
	cached.m_userPersistentData = &tag;
	cached.m_lateralFrictionInitialized = true;

	const kxManifoldPoint near = makePoint(kxVector3(0.015f, 0, 0), -0.03f);
	// The new point lies 0.015 from slot 1, inside the threshold of 0.02. The replacement below
	// takes this index, so a failed match has to stop the test here.
	ASSERT_EQ(m.getCacheEntry(near), 1);
	m.replaceContactPoint(near, 1);

	const kxManifoldPoint& p = m.getContactPoint(1);
	EXPECT_EQ(m.getNumContacts(), 2);
	EXPECT_FLOAT_EQ(p.m_localPointA.x(), 0.015f);
	EXPECT_FLOAT_EQ(p.getDistance(), -0.03f);
	EXPECT_FLOAT_EQ(p.m_appliedImpulse, 5);
	EXPECT_FLOAT_EQ(p.m_appliedImpulseLateral1, 1.5f);
	EXPECT_FLOAT_EQ(p.m_appliedImpulseLateral2, -2.5f);
	EXPECT_EQ(p.m_lifeTime, 7);
	EXPECT_EQ(p.m_userPersistentData, &tag);
	// Friction directions are recomputed by the solver for the new point.
	EXPECT_FALSE(p.m_lateralFrictionInitialized);

	// Farther than the threshold from every cached point: no match.
	EXPECT_EQ(m.getCacheEntry(makePoint(kxVector3(0.04f, 0, 0), 0)), -1);
	// Only A's local point counts, whatever B's says.
	kxManifoldPoint farOnB = makePoint(kxVector3(0.01f, 0, 0), 0);
	farOnB.m_localPointB = kxVector3(100, 100, 100);
	EXPECT_EQ(m.getCacheEntry(farOnB), 1);
}

TEST(kxPersistentManifold, CacheMatchTiesKeepTheLowerSlot)
{
	kxPersistentManifold m(nullptr, nullptr, kThreshold, KX_LARGE_FLOAT);
	m.addManifoldPoint(makePoint(kxVector3(-0.005f, 0, 0), 0));
	m.addManifoldPoint(makePoint(kxVector3(0.005f, 0, 0), 0));
	// Both cached points are exactly 0.005 from the query, so a later slot has to be strictly
	// closer to displace an earlier match.
	EXPECT_EQ(m.getCacheEntry(makePoint(kxVector3(0, 0, 0), 0)), 0);
}

// The newcomer at -0.2 is deeper than the three points at -0.1 but shallower than the one at -0.5,
// and the deepest is tried in each slot. Corners 0 and 2 come back as newcomers to cover sets with
// coincident points.
TEST(kxPersistentManifold, FifthPointNeverEvictsTheDeepest)
{
	const kxVector3 newcomers[] = {
		kxVector3(0, 0, 0), kxVector3(0.1f, 0, 0.2f), kxVector3(-3, 0, 0.5f), kxVector3(0.9f, 0, -0.9f), kCorners[0],
		kCorners[2]};
	for (int deepest = 0; deepest < 4; deepest++)
	{
		for (const kxVector3& n : newcomers)
		{
			kxPersistentManifold m(nullptr, nullptr, kThreshold, KX_LARGE_FLOAT);
			for (int i = 0; i < 4; i++)
				m.addManifoldPoint(makePoint(kCorners[i], i == deepest ? -0.5f : -0.1f));
			// Returns the slot that was written; with four points held, one is overwritten and the
			// count stays at four.
			const int slot = m.addManifoldPoint(makePoint(n, -0.2f));
			EXPECT_NE(slot, deepest) << "newcomer " << n.x() << "," << n.z();
			EXPECT_EQ(m.getNumContacts(), 4);
			EXPECT_FLOAT_EQ(m.getContactPoint(deepest).getDistance(), -0.5f);
		}
	}
}

TEST(kxPersistentManifold, DegenerateSetStillKeepsTheDeepest)
{
	// All five points coincide: every area is zero, and slot 0 holds the deepest.
	kxPersistentManifold m(nullptr, nullptr, kThreshold, KX_LARGE_FLOAT);
	for (int i = 0; i < 4; i++)
		m.addManifoldPoint(makePoint(kxVector3(1, 0, 1), i == 0 ? -0.5f : -0.1f));
	// Slot 0 is shielded by its depth and the other candidates tie at zero area, so the lowest of
	// them, slot 1, is overwritten.
	EXPECT_EQ(m.addManifoldPoint(makePoint(kxVector3(1, 0, 1), -0.1f)), 1);
	EXPECT_FLOAT_EQ(m.getContactPoint(0).getDistance(), -0.5f);
}

TEST(kxPersistentManifold, ReplacementKeepsTheLargestArea)
{
	struct Case
	{
		kxVector3 newcomer;
		int expectedSlot;
	};
	// Square corners at equal depth. For the newcomer (0.1, 0, 0.2) the four
	// measures are 5.76, 5.76, 21.16 and 4.84, so slot 2 goes; at the exact
	// centre they are 4, 4, 16, 4. For (-1.5, 0, 2) they are 36, 36, 25, 1:
	// slots 0 and 1 tie and the lower one wins.
	const Case cases[] = {
		{kxVector3(0.1f, 0, 0.2f), 2},
		{kxVector3(0, 0, 0), 2},
		{kxVector3(-1.5f, 0, 2), 0},
	};
	for (const Case& c : cases)
	{
		kxPersistentManifold m(nullptr, nullptr, kThreshold, KX_LARGE_FLOAT);
		// With all depths equal no slot is shielded, as the third case shows by expecting slot 0
		// to go, so the areas alone decide.
		for (int i = 0; i < 4; i++)
			m.addManifoldPoint(makePoint(kCorners[i], -0.1f));
		EXPECT_EQ(m.addManifoldPoint(makePoint(c.newcomer, -0.1f)), c.expectedSlot)
			<< c.newcomer.x() << "," << c.newcomer.z();
	}
}

TEST(kxPersistentManifold, OverwrittenPointReleasesItsUserData)
{
	HookGuard hooks;
	kxPersistentManifold m(nullptr, nullptr, kThreshold, KX_LARGE_FLOAT);
	int data[4];
	for (int i = 0; i < 4; i++)
	{
		m.addManifoldPoint(makePoint(kCorners[i], -0.1f));
		// Each slot gets a distinct address, so the callback's argument tells which point was
		// released. The integers' values play no part.
		m.getContactPoint(i).m_userPersistentData = &data[i];
	}
	// A newcomer at the centre evicts slot 2, so the pointer reported is &data[2]. The new point
	// brings a null pointer of its own.
	const int slot = m.addManifoldPoint(makePoint(kxVector3(0, 0, 0), -0.1f));
	EXPECT_EQ(gLog.destroyed, 1);
	EXPECT_EQ(gLog.lastData, &data[slot]);
	EXPECT_EQ(m.getContactPoint(slot).m_userPersistentData, nullptr);

	m.clearManifold();
	EXPECT_EQ(m.getNumContacts(), 0);
	// One release came from the eviction and three from the points that still held data. The
	// newcomer's null pointer adds none, so the total is 4 and not 5.
	EXPECT_EQ(gLog.destroyed, 4);
}

// Runs without HookGuard because it needs the destroyed callback to be null; clearing then leaves
// the pointer in its slot.
TEST(kxPersistentManifold, UserDataStaysWithoutDestroyedCallback)
{
	kxPersistentManifold m(nullptr, nullptr, kThreshold, KX_LARGE_FLOAT);
	int data;
	m.addManifoldPoint(makePoint(kCorners[0], -0.1f));
	m.getContactPoint(0).m_userPersistentData = &data;
	m.clearManifold();
	EXPECT_EQ(m.getNumContacts(), 0);
	// Slot 0 is read although the count is zero: the slots stay addressable beyond the number of
	// contacts.
	EXPECT_EQ(m.getContactPoint(0).m_userPersistentData, &data);
}

TEST(kxPersistentManifold, RemovingMovesTheLastPointAndResetsItsSlot)
{
	kxPersistentManifold m(nullptr, nullptr, kThreshold, KX_LARGE_FLOAT);
	for (int i = 0; i < 3; i++)
	{
		// Depths become -0.1, -0.2 and -0.3 and impulses 10, 11 and 12, so a point can be
		// recognised after it has moved.
		m.addManifoldPoint(makePoint(kCorners[i], -0.1f * (i + 1)));
		kxManifoldPoint& p = m.getContactPoint(i);
		p.m_appliedImpulse = 10.0f + i;
		p.m_appliedImpulseLateral1 = 1;
		p.m_appliedImpulseLateral2 = 2;
		p.m_lateralFrictionInitialized = true;
		p.m_lifeTime = 3;
	}
	m.removeContactPoint(0);

	ASSERT_EQ(m.getNumContacts(), 2);
	// Corners 1 and 2 share x = 1, so it is the depth of -0.3 and the impulse of 12 that prove the
	// last point was moved here.
	EXPECT_FLOAT_EQ(m.getContactPoint(0).m_localPointA.x(), kCorners[2].x());
	EXPECT_FLOAT_EQ(m.getContactPoint(0).getDistance(), -0.3f);
	EXPECT_FLOAT_EQ(m.getContactPoint(0).m_appliedImpulse, 12);
	// Slot 2 is now past the end. Without the reset, the moved point's impulses and lifetime would
	// linger there as a stale copy.
	const kxManifoldPoint& vacated = m.getContactPoint(2);
	EXPECT_FLOAT_EQ(vacated.m_appliedImpulse, 0);
	EXPECT_FLOAT_EQ(vacated.m_appliedImpulseLateral1, 0);
	EXPECT_FLOAT_EQ(vacated.m_appliedImpulseLateral2, 0);
	EXPECT_FALSE(vacated.m_lateralFrictionInitialized);
	EXPECT_EQ(vacated.m_lifeTime, 0);
}

TEST(kxPersistentManifold, RefreshDropsSeparatedAndSlidPoints)
{
	HookGuard hooks;
	kxPersistentManifold m(nullptr, nullptr, kThreshold, KX_LARGE_FLOAT);
	struct Entry
	{
		kxVector3 localA, localB;
		bool survives;
	};
	// Both bodies share one translation, so the relative geometry is as written.
	const Entry entries[] = {
		{kxVector3(0, 0, 0), kxVector3(0, 0.01f, 0), true},       // penetrating by 0.01
		{kxVector3(1, 0.05f, 0), kxVector3(1, 0, 0), false},      // 0.05 apart along the normal
		{kxVector3(2, 0, 0), kxVector3(2.03f, 0.01f, 0), false},  // slid 0.03 sideways
		{kxVector3(3, 0, 0), kxVector3(3.01f, 0.005f, 0), true},  // slid 0.01: still within
	};
	for (const Entry& e : entries)
	{
		// The stored distance is 0 for all four entries, so the distances checked later must come
		// from the refresh recomputing them.
		kxManifoldPoint pt(e.localA, e.localB, kUp, 0);
		pt.m_lifeTime = 2;
		m.addManifoldPoint(pt);
	}
	const kxTransform shift = translation(kxVector3(10, -4, 2));
	m.refreshContactPoints(shift, shift);
	EXPECT_TRUE(m.validate());

	ASSERT_EQ(m.getNumContacts(), 2);
	// The processed callback runs for the two survivors and not for the dropped points.
	EXPECT_EQ(gLog.processed, 2);
	// Removal moves the last point into the gap, so survivors may change slots. They are told
	// apart by A's local x, 0 or 3.
	for (int i = 0; i < m.getNumContacts(); i++)
	{
		const kxManifoldPoint& p = m.getContactPoint(i);
		const bool isFirst = p.m_localPointA.x() == 0;
		EXPECT_TRUE(isFirst || p.m_localPointA.x() == 3);
		// One refresh ages a point by one, from 2 to 3.
		EXPECT_EQ(p.getLifeTime(), 3);
		EXPECT_NEAR(p.getDistance(), isFirst ? -0.01f : -0.005f, 1e-6f);
		EXPECT_NEAR(p.getPositionWorldOnA().x(), p.m_localPointA.x() + 10, 1e-5f);
		EXPECT_NEAR(p.getPositionWorldOnB().y(), p.m_localPointB.y() - 4, 1e-5f);
	}
}

TEST(kxPersistentManifold, ValidatorCatchesInconsistentCachedPoints)
{
	struct Case
	{
		const char* what;
		// A plain function pointer, so the lambdas capture nothing and get the shared address as a
		// parameter.
		void (*breakIt)(kxPersistentManifold& m, void* data);
	};
	const Case cases[] = {
		{"normal not of unit length",
		 [](kxPersistentManifold& m, void*) { m.getContactPoint(1).m_normalWorldOnB *= 2; }},
		{"NaN distance", [](kxPersistentManifold& m, void*)
		 { m.getContactPoint(2).m_distance1 = std::numeric_limits<kxScalar>::quiet_NaN(); }},
		{"negative lifetime", [](kxPersistentManifold& m, void*) { m.getContactPoint(0).m_lifeTime = -1; }},
		{"two points holding the same user data",
		 [](kxPersistentManifold& m, void* data)
		 {
			 m.getContactPoint(0).m_userPersistentData = data;
			 m.getContactPoint(2).m_userPersistentData = data;
		 }},
	};
	int data = 0;
	for (const Case& c : cases)
	{
		kxPersistentManifold m(nullptr, nullptr, kThreshold, KX_LARGE_FLOAT);
		// Three points leave slot 3 free, so the addition further down evicts nothing and the
		// broken points stay in the cache.
		for (int i = 0; i < 3; i++)
			m.addManifoldPoint(makePoint(kCorners[i], -0.01f));
		// Establishes that the cache is valid first, so the failure that follows is due to breakIt
		// alone.
		ASSERT_TRUE(m.validate());
		c.breakIt(m, &data);
		EXPECT_FALSE(m.validate()) << c.what;
		// Where assertions are on, the next change reports it.
		AssertCapture capture;
		m.addManifoldPoint(makePoint(kCorners[3], -0.01f));
		EXPECT_EQ(capture.failures(), AssertCapture::expected(1)) << c.what;
	}
}
