#include "collision/narrowphase/kxGjkPairDetector.h"
#include "collision/narrowphase/kxGjkEpa2.h"
#include "collision/narrowphase/kxGjkEpaPenetrationDepthSolver.h"
#include "collision/narrowphase/kxVoronoiSimplexSolver.h"
#include "collision/narrowphase/kxPointCollector.h"
#include "collision/shapes/kxBoxShape.h"
#include "collision/shapes/kxSphereShape.h"
#include "collision/shapes/kxCylinderShape.h"

#include <gtest/gtest.h>
#include "support/GeometryTestSupport.h"

#include <limits>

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
		expectNear(q.out.m_normalOnBInWorld, kMinusX, 1e-5f);             // from B towards A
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
		{"box face to box edge", &smallBox, at(kxVector3(3, 0, 0), quarterZ), 3 - 0.96f - 0.46f * sqrt2 - 0.08f,
		 kMinusX},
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

TEST(kxGjkPairDetector, CoresFoundApartByThePenetrationSolverGiveAWorldNormal)
{
	// Cubes with thin margins (0.001) whose cores come within 0.01: GJK hands
	// the pair to the penetration solver, which finds the margin-grown cubes
	// apart and answers with the cores' closest points. A is turned a quarter
	// about y, so its own frame's axes are not the world's: the normal must be
	// the world's -x (from B towards A) whatever A's turn.
	kxBoxShape a(kxVector3(1, 1, 1)), b(kxVector3(1, 1, 1));
	a.setMargin(0.001f);
	b.setMargin(0.001f);
	const kxQuaternion turns[] = {kxQuaternion(kxVector3(0, 1, 0), KX_PI / 2), kxQuaternion(kxVector3(0, 1, 0), KX_PI),
								  kxQuaternion(kxVector3(1, 0, 0), KX_PI / 2)};
	const kxScalar gaps[] = {0.001f, 0.004f, 0.007f};
	for (const kxQuaternion& turn : turns)
		for (kxScalar gap : gaps)
		{
			Query q;
			ASSERT_TRUE(q.run(a, at(kxVector3(0, 0, 0), turn), b, at(kxVector3(2 + gap, 0.3f, -0.2f))));
			EXPECT_EQ(q.epaCalls, 1);
			EXPECT_NEAR(q.out.m_distance, gap, 1e-5f);
			expectNear(q.out.m_normalOnBInWorld, kMinusX, 1e-4f);
			EXPECT_NEAR(q.out.m_pointInWorld.x(), 1 + gap, 1e-5f);  // on B's face
		}
}

TEST(kxGjkPairDetector, CoincidentShapesPenetrateByTheirWholeWidth)
{
	// Unit cubes and unit cylinders (radius 1, half height 1) on top of each
	// other: the shortest way out is 2 along an axis (for the cylinders also
	// any radial direction), margins included.
	kxBoxShape box(kxVector3(1, 1, 1));
	kxCylinderShape cylinder(kxVector3(1, 1, 1));
	const kxConvexShape* shapes[] = {&box, &cylinder};
	const kxTransform placed = at(kxVector3(3, -1, 2), kxQuaternion(kxVector3(1, 2, 3).normalized(), 0.7f));
	for (const kxConvexShape* shape : shapes)
	{
		Query q;
		ASSERT_TRUE(q.run(*shape, placed, *shape, placed));
		EXPECT_NEAR(q.out.m_distance, -2, 1e-3f) << shape->getName();
	}
}

TEST(kxGjkPairDetector, HugeBoxAgainstATiltedCylinderGivesItsDepth)
{
	// A cylinder (radius 0.5, half height 1, margin 0.04) tilted by t about
	// x, sunk into a box of half extents 1e4 whose top face is at y = 0 so
	// that its lowest point is 1 below that face: it comes out by rising 1.
	// The lowest point of the margin-rounded cylinder lies
	// (h cos t + r sin t + margin) below its centre, h and r of the core.
	kxBoxShape box(kxVector3(1e4f, 1e4f, 1e4f));
	kxCylinderShape cylinder(kxVector3(0.5f, 1, 0.5f));
	const kxScalar h = cylinder.getHalfExtentsWithoutMargin().y(), r = cylinder.getHalfExtentsWithoutMargin().x();
	const kxTransform boxPose = at(kxVector3(0, -1e4f, 0));
	const kxScalar tilts[] = {0, 0.3f, 0.9f, 1.4f};
	for (kxScalar tilt : tilts)
	{
		const kxScalar below = h * kxCos(tilt) + r * kxSin(tilt) + cylinder.getMargin();
		const kxTransform pose = at(kxVector3(37, below - 1, -12), kxQuaternion(kxVector3(1, 0, 0), tilt));
		Query q;
		ASSERT_TRUE(q.run(box, boxPose, cylinder, pose));
		EXPECT_NEAR(q.out.m_distance, -1, 1e-3f) << tilt;
		expectNear(q.out.m_normalOnBInWorld, kxVector3(0, -1, 0), 1e-3f);
		Query swapped;
		ASSERT_TRUE(swapped.run(cylinder, pose, box, boxPose));
		EXPECT_NEAR(swapped.out.m_distance, -1, 1e-3f) << tilt;
		expectNear(swapped.out.m_normalOnBInWorld, kxVector3(0, 1, 0), 1e-3f);
	}
}

TEST(kxGjkPairDetector, NonFinitePosesGetNoContact)
{
	// A NaN or an infinity anywhere in either pose (origin or basis): no
	// point from the detector, and the GJK-EPA queries fail at once.
	kxBoxShape box(kxVector3(1, 1, 1));
	kxCylinderShape cylinder(kxVector3(0.5f, 1, 0.5f));
	const kxScalar nan = std::numeric_limits<kxScalar>::quiet_NaN();
	const kxScalar inf = std::numeric_limits<kxScalar>::infinity();
	struct Case
	{
		const char* name;
		int row, column;  // the basis entry, or column 3 for the origin
		kxScalar value;
		bool inB;
	};
	const Case cases[] = {{"NaN origin of A", 0, 3, nan, false},
						  {"infinite origin of B", 1, 3, -inf, true},
						  {"NaN in the basis of B", 2, 1, nan, true},
						  {"infinity in the basis of A", 0, 0, inf, false}};
	for (const Case& c : cases)
	{
		kxTransform poses[2] = {at(kxVector3(0, 0, 0)), at(kxVector3(0.5f, 0.2f, 0))};
		kxTransform& bad = poses[c.inB ? 1 : 0];
		if (c.column == 3)
			bad.getOrigin()[c.row] = c.value;
		else
			bad.getBasis()[c.row][c.column] = c.value;
		Query q;
		EXPECT_FALSE(q.run(box, poses[0], cylinder, poses[1])) << c.name;
		EXPECT_EQ(q.epaCalls, 0) << c.name;
		kxGjkEpaSolver2::sResults results;
		EXPECT_FALSE(kxGjkEpaSolver2::Distance(&box, poses[0], &cylinder, poses[1], kxVector3(1, 0, 0), results));
		EXPECT_EQ(results.status, kxGjkEpaSolver2::sResults::GJK_Failed) << c.name;
		EXPECT_FALSE(kxGjkEpaSolver2::Penetration(&box, poses[0], &cylinder, poses[1], kxVector3(1, 0, 0), results));
		EXPECT_EQ(results.status, kxGjkEpaSolver2::sResults::GJK_Failed) << c.name;
	}
}
