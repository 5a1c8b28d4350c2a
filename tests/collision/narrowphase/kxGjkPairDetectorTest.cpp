#include "collision/narrowphase/kxGjkPairDetector.h"
#include "collision/narrowphase/kxGjkEpaPenetrationDepthSolver.h"
#include "collision/narrowphase/kxVoronoiSimplexSolver.h"
#include "collision/narrowphase/kxPointCollector.h"
#include "collision/shapes/kxBoxShape.h"
#include "collision/shapes/kxSphereShape.h"
#include "collision/shapes/kxCylinderShape.h"

#include <gtest/gtest.h>
#include "support/GeometryTestSupport.h"

namespace
{
struct Query
{
	kxVoronoiSimplexSolver simplex;
	kxGjkEpaPenetrationDepthSolver epa;
	kxPointCollector out;
	int epaCalls = 0;

	// Runs one detector call from the given poses and counts the penetration-solver calls.
	bool run(const kxConvexShape& a, const kxTransform& ta, const kxConvexShape& b, const kxTransform& tb,
			 kxScalar maxDistance2 = KX_LARGE_FLOAT)
	{
		kxGjkPairDetector gjk(&a, &b, &simplex, &epa);
		kxDiscreteCollisionDetectorInterface::ClosestPointInput input;
		input.m_transformA = ta;
		input.m_transformB = tb;
		input.m_maximumDistanceSquared = maxDistance2;
		const int before = gNumDeepPenetrationChecks;
		const int checks = gNumGjkChecks;
		gjk.getClosestPoints(input, out, nullptr);
		EXPECT_EQ(gNumGjkChecks, checks + 1);
		epaCalls = gNumDeepPenetrationChecks - before;
		return out.m_hasResult;
	}
};

const kxVector3 kMinusX(-1, 0, 0);

// Distance from p to the axis-aligned box [-h, h] centred on the origin.
kxScalar distanceToBox(const kxVector3& p, const kxVector3& h)
{
	const kxVector3 outside(kxMax(kxFabs(p.x()) - h.x(), kxScalar(0)), kxMax(kxFabs(p.y()) - h.y(), kxScalar(0)),
							kxMax(kxFabs(p.z()) - h.z(), kxScalar(0)));
	return outside.length();
}
}  // namespace

TEST(kxGjkPairDetector, SeparatedSpheresFollowTheResultConvention)
{
	kxSphereShape a(1), b(1);
	// The same pair far from the origin and with turned frames gives the same answer.
	const kxVector3 shifts[] = {kxVector3(0, 0, 0), kxVector3(100, -50, 20)};
	for (const kxVector3& s : shifts)
	{
		Query q;
		ASSERT_TRUE(q.run(a, at(s, kxQuaternion(kxVector3(0, 1, 1), 0.8f)), b, at(s + kxVector3(3, 0, 0))));
		EXPECT_NEAR(q.out.m_distance, 1, 1e-5f);
		expectNear(q.out.m_normalOnBInWorld, kMinusX, 1e-5f);  // from B towards A
		expectNear(q.out.m_pointInWorld, s + kxVector3(2, 0, 0), 2e-5f);  // on B's surface
		EXPECT_EQ(q.epaCalls, 0);
	}
}

TEST(kxGjkPairDetector, OverlappingSpheresNeedNoPenetrationSolver)
{
	// The cores (centre points) stay 1.5 apart, so GJK alone measures -0.5.
	kxSphereShape a(1), b(1);
	Query q;
	ASSERT_TRUE(q.run(a, at(kxVector3(0, 0, 0)), b, at(kxVector3(1.5f, 0, 0))));
	EXPECT_NEAR(q.out.m_distance, -0.5f, 1e-5f);
	expectNear(q.out.m_normalOnBInWorld, kMinusX, 1e-5f);
	expectNear(q.out.m_pointInWorld, kxVector3(0.5f, 0, 0), 1e-5f);
	EXPECT_EQ(q.epaCalls, 0);
}

TEST(kxGjkPairDetector, NothingReportedBeyondTheMaximumDistance)
{
	kxSphereShape a(1), b(1);
	Query q;
	EXPECT_FALSE(q.run(a, at(kxVector3(0, 0, 0)), b, at(kxVector3(3, 0, 0)), 0.81f));
	Query q2;
	EXPECT_TRUE(q2.run(a, at(kxVector3(0, 0, 0)), b, at(kxVector3(3, 0, 0)), 1.21f));
}

TEST(kxGjkPairDetector, SeparatedConvexPairsMatchAnalyticDistances)
{
	// Shapes are cores grown by their margin (0.04 here), so edges and corners
	// are rounded by the margin; the expected values account for that.
	kxBoxShape unitBox(kxVector3(1, 1, 1));
	kxBoxShape smallBox(kxVector3(0.5f, 0.5f, 0.5f));
	kxSphereShape ball(0.5f);
	kxCylinderShape cylinder(kxVector3(0.5f, 1, 0.5f));
	const kxQuaternion quarterZ(kxVector3(0, 0, 1), KX_PI / 4);
	const kxScalar sqrt2 = kxSqrt(2.0f);

	struct Case
	{
		const char* name;
		const kxConvexShape* b;
		kxTransform tb;
		kxScalar distance;
		kxVector3 normal;
	};
	const Case cases[] = {
		{"box face to box face", &smallBox, at(kxVector3(3, 0.2f, -0.1f)), 1.5f, kMinusX},
		{"box face to box edge", &smallBox, at(kxVector3(3, 0, 0), quarterZ), 3 - 0.96f - 0.46f * sqrt2 - 0.08f, kMinusX},
		{"box face to sphere", &ball, at(kxVector3(3, 0.3f, 0.2f)), 1.5f, kMinusX},
		{"box edge to sphere", &ball, at(kxVector3(2, 2, 0)), 1.04f * sqrt2 - 0.04f - 0.5f,
		 kxVector3(-1, -1, 0) / sqrt2},
		{"box top to cylinder end", &cylinder, at(kxVector3(0.2f, 3, 0)), 1, kxVector3(0, -1, 0)},
		{"box side to cylinder side", &cylinder, at(kxVector3(2.5f, 0, 0.3f)), 1, kMinusX},
	};
	for (const Case& c : cases)
	{
		Query q;
		ASSERT_TRUE(q.run(unitBox, at(kxVector3(0, 0, 0)), *c.b, c.tb)) << c.name;
		EXPECT_NEAR(q.out.m_distance, c.distance, 1e-4f) << c.name;
		expectNear(q.out.m_normalOnBInWorld, c.normal, 1e-3f);
		// The reported point lies on B; back along the normal is A's surface,
		// one margin away from A's core box.
		const kxVector3 onA = q.out.m_pointInWorld + q.out.m_normalOnBInWorld * q.out.m_distance;
		EXPECT_NEAR(distanceToBox(onA, unitBox.getHalfExtentsWithoutMargin()), 0.04f, 1e-4f) << c.name;
		EXPECT_EQ(q.epaCalls, 0) << c.name;
	}
}

TEST(kxGjkPairDetector, OverlappingBoxCoresGoToThePenetrationSolver)
{
	kxBoxShape a(kxVector3(1, 1, 1)), b(kxVector3(1, 1, 1));
	const kxVector3 offsets[] = {kxVector3(1.5f, 0, 0), kxVector3(1.5f, 0.3f, -0.2f)};
	for (const kxVector3& o : offsets)
	{
		Query q;
		ASSERT_TRUE(q.run(a, at(kxVector3(0, 0, 0)), b, at(o)));
		EXPECT_EQ(q.epaCalls, 1);
		EXPECT_NEAR(q.out.m_distance, -0.5f, 1e-3f);
		expectNear(q.out.m_normalOnBInWorld, kMinusX, 1e-3f);
		EXPECT_NEAR(q.out.m_pointInWorld.x(), 0.5f, 1e-3f);  // B's face x = 0.5
	}
}

TEST(kxGjkPairDetector, NearlyCoincidentCoresAreRecheckedByThePenetrationSolver)
{
	// Sphere cores are their centres. Closer than 0.01 the GJK answer counts as
	// degenerate and the penetration solver is asked as well; farther apart it is not.
	kxSphereShape a(1), b(1);
	struct Case
	{
		kxScalar apart;
		int epaCalls;
	};
	const Case cases[] = {{0.005f, 1}, {0.02f, 0}};
	for (const Case& c : cases)
	{
		Query q;
		ASSERT_TRUE(q.run(a, at(kxVector3(0, 0, 0)), b, at(kxVector3(c.apart, 0, 0))));
		EXPECT_EQ(q.epaCalls, c.epaCalls) << c.apart;
		EXPECT_LT(q.out.m_distance, -1.8f) << c.apart;
	}
}
