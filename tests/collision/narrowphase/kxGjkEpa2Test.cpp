#include "collision/narrowphase/kxGjkEpa2.h"
#include "collision/narrowphase/kxGjkEpaPenetrationDepthSolver.h"
#include "collision/narrowphase/kxVoronoiSimplexSolver.h"
#include "collision/shapes/kxBoxShape.h"
#include "collision/shapes/kxSphereShape.h"

#include <gtest/gtest.h>
#include "support/GeometryTestSupport.h"

using namespace gjkepa2_impl;

namespace
{
MinkowskiDiff difference(const kxConvexShape& a, const kxTransform& ta, const kxConvexShape& b, const kxTransform& tb,
						 bool margins)
{
	MinkowskiDiff d;
	d.m_shapes[0] = &a;
	d.m_shapes[1] = &b;
	d.m_toshape1 = tb.getBasis().transposeTimes(ta.getBasis());
	d.m_toshape0 = ta.inverseTimes(tb);
	d.EnableMargin(margins);
	return d;
}
}  // namespace

TEST(kxGjkEpa2, CoincidentUnitBoxesPenetrateByTwo)
{
	// Cores of 0.96 plus margins of 0.04 on both boxes, along one axis.
	kxBoxShape a(kxVector3(1, 1, 1)), b(kxVector3(1, 1, 1));
	const kxTransform t = at(kxVector3(0.5f, -2, 3));

	kxGjkEpaSolver2::sResults results;
	ASSERT_TRUE(kxGjkEpaSolver2::Penetration(&a, t, &b, t, kxVector3(0, 0, 0), results));
	EXPECT_EQ(results.status, kxGjkEpaSolver2::sResults::Penetrating);
	EXPECT_NEAR(results.distance, -2, 1e-4f);
	EXPECT_NEAR((results.witnesses[0] - results.witnesses[1]).length(), 2, 1e-3f);

	kxGjkEpaPenetrationDepthSolver solver;
	kxVoronoiSimplexSolver simplex;
	kxVector3 v, onA, onB;
	ASSERT_TRUE(solver.calcPenDepth(simplex, &a, &b, t, t, v, onA, onB, nullptr, nullptr));
	EXPECT_NEAR((onA - onB).length(), 2, 1e-3f);
	EXPECT_NEAR(v.length(), 1, 1e-5f);
	// Both witnesses lie on faces of the boxes, opposite each other.
	EXPECT_NEAR((onA - t.getOrigin()).dot(v), -(onB - t.getOrigin()).dot(v), 1e-3f);
}

TEST(kxGjkEpa2, PenetrationWitnessesAreWorldPointsAndNormalIsInAsFrame)
{
	// B overlaps A by 0.5 along A's local x; A is turned a quarter about z, so
	// that direction is world +y.
	kxBoxShape a(kxVector3(1, 1, 1)), b(kxVector3(1, 1, 1));
	const kxQuaternion quarter(kxVector3(0, 0, 1), KX_PI / 2);
	const kxTransform ta = at(kxVector3(10, 0, 0), quarter);
	const kxTransform tb = at(kxVector3(10, 1.5f, 0), quarter);
	kxGjkEpaSolver2::sResults results;
	ASSERT_TRUE(kxGjkEpaSolver2::Penetration(&a, ta, &b, tb, ta.getOrigin() - tb.getOrigin(), results));
	EXPECT_NEAR(results.distance, -0.5f, 1e-4f);
	EXPECT_NEAR(kxFabs(results.normal.x()), 1, 1e-4f);               // local x of A
	EXPECT_NEAR(results.witnesses[0].y(), 1, 1e-3f);                 // A's top face in the world
	EXPECT_NEAR(results.witnesses[1].y(), 0.5f, 1e-3f);              // B's bottom face
	EXPECT_NEAR(results.witnesses[0].x(), results.witnesses[1].x(), 1e-3f);
}

TEST(kxGjkEpa2, DistanceMeasuresTheCoresOnly)
{
	kxBoxShape a(kxVector3(1, 1, 1));
	kxSphereShape b(0.5f);
	kxGjkEpaSolver2::sResults results;
	ASSERT_TRUE(kxGjkEpaSolver2::Distance(&a, at(kxVector3(0, 0, 0)), &b, at(kxVector3(3, 0.2f, 0)),
										  kxVector3(-3, 0, 0), results));
	// The core box ends at 0.96, the sphere's core is its centre.
	EXPECT_NEAR(results.distance, 3 - 0.96f, 1e-4f);
	EXPECT_NEAR(results.normal.x(), -1, 1e-4f);
	EXPECT_NEAR(results.witnesses[0].x(), 0.96f, 1e-4f);
	EXPECT_NEAR(results.witnesses[1].x(), 3, 1e-4f);

	// Overlapping cores: no distance, status says why.
	EXPECT_FALSE(kxGjkEpaSolver2::Distance(&a, at(kxVector3(0, 0, 0)), &b, at(kxVector3(0.5f, 0, 0)),
										   kxVector3(1, 0, 0), results));
	EXPECT_EQ(results.status, kxGjkEpaSolver2::sResults::Penetrating);
}

TEST(kxGjkEpa2, AdapterFallsBackToDistanceForSeparatedShapes)
{
	kxBoxShape a(kxVector3(1, 1, 1)), b(kxVector3(1, 1, 1));
	kxGjkEpaPenetrationDepthSolver solver;
	kxVoronoiSimplexSolver simplex;
	kxVector3 v, onA, onB;
	EXPECT_FALSE(solver.calcPenDepth(simplex, &a, &b, at(kxVector3(0, 0, 0)), at(kxVector3(0, 0, 2.5f)), v, onA, onB,
									 nullptr, nullptr));
	// Core closest points and their axis (from B towards A).
	EXPECT_NEAR(onA.z(), 0.96f, 1e-4f);
	EXPECT_NEAR(onB.z(), 2.5f - 0.96f, 1e-4f);
	EXPECT_NEAR(v.z(), -1, 1e-4f);
}

TEST(kxGjkEpa2, ZeroGuessStartsAlongPlusX)
{
	// Two bare cores at one point: the difference is the single point 0, so
	// GJK stops on its first vertex, taken along (1, 0, 0) without a guess.
	kxSphereShape a(1), b(1);
	const MinkowskiDiff d = difference(a, at(kxVector3(0, 0, 0)), b, at(kxVector3(0, 0, 0)), false);
	GJK gjk;
	EXPECT_EQ(gjk.Evaluate(d, kxVector3(0, 0, 0)), GJK::Inside);
	ASSERT_EQ(gjk.m_simplex->rank, 1u);
	EXPECT_EQ(gjk.m_simplex->c[0]->d, kxVector3(1, 0, 0));

	GJK guided;
	guided.Evaluate(d, kxVector3(0, 2, 0));
	EXPECT_EQ(guided.m_simplex->c[0]->d, kxVector3(0, -1, 0));

	// EPA cannot grow a polytope from this and falls back to the guess's opposite,
	// or to (1, 0, 0) without a guess.
	EPA epa;
	EXPECT_EQ(epa.Evaluate(gjk, kxVector3(0, 0, 0)), EPA::FallBack);
	EXPECT_EQ(epa.m_normal, kxVector3(1, 0, 0));
	EXPECT_EQ(epa.m_depth, 0);
	EPA epa2;
	EXPECT_EQ(epa2.Evaluate(gjk, kxVector3(0, 0, 4)), EPA::FallBack);
	EXPECT_EQ(epa2.m_normal, kxVector3(0, 0, -1));
}

TEST(kxGjkEpa2, ExhaustedStorageReturnsTheBestFaceSoFar)
{
	// Large overlapping spheres: the curved difference keeps adding support
	// vertices until the fixed face store runs out. The closest face found by
	// then is still within the accuracy of the true depth 0.5.
	kxSphereShape a(10), b(10);
	const kxTransform ta = at(kxVector3(0, 0, 0)), tb = at(kxVector3(19.5f, 0, 0));
	const MinkowskiDiff d = difference(a, ta, b, tb, true);
	GJK gjk;
	ASSERT_EQ(gjk.Evaluate(d, tb.getOrigin() - ta.getOrigin()), GJK::Inside);
	EPA epa;
	const EPA::eStatus status = epa.Evaluate(gjk, tb.getOrigin() - ta.getOrigin());
	EXPECT_NE(status, EPA::AccuracyReached);
	EXPECT_NE(status, EPA::FallBack);
	EXPECT_LE(epa.m_nextsv, EPA_MAX_VERTICES);
	EXPECT_NEAR(epa.m_depth, 0.5f, 1e-4f);
	EXPECT_NEAR(epa.m_normal.x(), 1, 1e-3f);
	EXPECT_NEAR(epa.m_result.p[0] + epa.m_result.p[1] + epa.m_result.p[2], 1, 1e-5f);
}
