#include "collision/narrowphase/kxGjkEpa2.h"
#include "collision/narrowphase/kxGjkEpaPenetrationDepthSolver.h"
#include "collision/narrowphase/kxVoronoiSimplexSolver.h"
#include "collision/narrowphase/kxConvexPairScale.h"
#include "collision/shapes/kxBoxShape.h"
#include "collision/shapes/kxCylinderShape.h"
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
	EXPECT_NEAR(kxFabs(results.normal.x()), 1, 1e-4f);   // local x of A
	EXPECT_NEAR(results.witnesses[0].y(), 1, 1e-3f);     // A's top face in the world
	EXPECT_NEAR(results.witnesses[1].y(), 0.5f, 1e-3f);  // B's bottom face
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

TEST(kxGjkEpa2, LargeSpheresMeetTheAccuracyOfTheirScale)
{
	// Spheres of radius 10 overlapping by 0.5: EPA refines the curved
	// difference to 1e-4 of the pair's scale (8 here).
	kxSphereShape a(10), b(10);
	kxGjkEpaSolver2::sResults results;
	ASSERT_TRUE(kxGjkEpaSolver2::Penetration(&a, at(kxVector3(0, 0, 0)), &b, at(kxVector3(19.5f, 0, 0)),
											 kxVector3(-19.5f, 0, 0), results));
	EXPECT_NEAR(results.distance, -0.5f, 8 * EPA_ACCURACY);
	EXPECT_NEAR(results.normal.x(), -1, 1e-3f);
}

TEST(kxGjkEpa2, ExhaustedStorageAnswersWithTheLowestSupportDistance)
{
	// The same spheres held to the unit-size accuracy, which the fixed stores
	// (64 vertices, 128 faces) cannot reach on a curved difference of this
	// size: the expansion ends out of vertices or with a hull it could not
	// close for want of faces. The closest
	// face is then still short of the depth by more than the accuracy, so the
	// answer is the lowest support distance met along a face normal: never
	// shallower than the true depth 0.5, and close to it.
	kxSphereShape a(10), b(10);
	const kxTransform ta = at(kxVector3(0, 0, 0)), tb = at(kxVector3(19.5f, 0, 0));
	const MinkowskiDiff d = difference(a, ta, b, tb, true);
	GJK gjk;
	ASSERT_EQ(gjk.Evaluate(d, tb.getOrigin() - ta.getOrigin()), GJK::Inside);
	EPA epa;
	const EPA::eStatus status = epa.Evaluate(gjk, tb.getOrigin() - ta.getOrigin());
	EXPECT_TRUE(status == EPA::OutOfVertices || status == EPA::InvalidHull) << status;
	EXPECT_GE(epa.m_depth, 0.5f - 1e-5f);
	EXPECT_LT(epa.m_depth, 0.5f + 1e-3f);
	EXPECT_NEAR(epa.m_normal.x(), 1, 1e-3f);
	ASSERT_EQ(epa.m_result.rank, 1u);
	EXPECT_EQ(epa.m_result.p[0], 1);
}

namespace
{
// A unit-scale box and a tilted cylinder overlapping it by about a quarter,
// and EPA run from scratch on them (the GJK record holds the start).
struct OverlapCase
{
	kxBoxShape box{kxVector3(0.7f, 0.5f, 0.9f)};
	kxCylinderShape cylinder{kxVector3(0.6f, 0.8f, 0.6f)};
	kxTransform ta = at(kxVector3(1, 2, 3), kxQuaternion(kxVector3(1, 2, 3).normalized(), 0.7f));

	MinkowskiDiff differenceAt(const kxTransform& tb) const
	{
		MinkowskiDiff d = difference(box, ta, cylinder, tb, true);
		d.m_scale = kxConvexPairScale(&box, &cylinder);
		return d;
	}
	kxTransform poseB(float turn) const
	{
		return at(kxVector3(1.5f, 2.4f, 3.1f), kxQuaternion(kxVector3(-1, 2, 1).normalized(), 1.3f + turn));
	}
	// The hull a run from scratch ends with at the unturned pose.
	sHullMemory rememberedHull() const
	{
		const MinkowskiDiff d = differenceAt(poseB(0));
		GJK gjk;
		EXPECT_EQ(gjk.Evaluate(d, kxVector3(1, 0, 0)), GJK::Inside);
		EPA epa;
		EXPECT_EQ(epa.Evaluate(gjk, kxVector3(1, 0, 0)), EPA::AccuracyReached);
		sHullMemory memory;
		epa.remember(gjk, memory);
		return memory;
	}
};
}  // namespace

TEST(kxGjkEpa2, RememberedHullAnswersAsARunFromScratchOrNotAtAll)
{
	// The hull of a finished run, rebuilt from supports along its own
	// directions: at the same pose it is already within the accuracy. After
	// the cylinder turns, supports along directions near its axis or a face
	// of the box may jump across that flat part of the difference and leave
	// a hull the edge flips cannot make convex: then nothing is answered.
	// Whenever the rebuilt hull does answer, it brackets the depth as a run
	// from scratch at the new pose does.
	OverlapCase c;
	const sHullMemory memory = c.rememberedHull();
	ASSERT_GT(memory.nv, 4);
	EXPECT_EQ(memory.nf, 2 * memory.nv - 4);
	const kxScalar accuracy = EPA_ACCURACY * kxConvexPairScale(&c.box, &c.cylinder);

	for (float turn : {0.0f, 0.002f, 0.01f, 0.035f, 0.087f, 0.17f})
	{
		SCOPED_TRACE(turn);
		const MinkowskiDiff d = c.differenceAt(c.poseB(turn));
		GJK supports;
		supports.m_shape = &d;
		EPA warm;
		const EPA::eStatus status = warm.EvaluateRemembered(supports, memory);
		if (turn == 0)
		{
			ASSERT_EQ(status, EPA::AccuracyReached);
		}
		if (status == EPA::Failed)
			continue;
		EXPECT_EQ(status, EPA::AccuracyReached);
		GJK gjk;
		ASSERT_EQ(gjk.Evaluate(d, kxVector3(1, 0, 0)), GJK::Inside);
		EPA fresh;
		ASSERT_EQ(fresh.Evaluate(gjk, kxVector3(1, 0, 0)), EPA::AccuracyReached);
		EXPECT_NEAR(warm.m_depth, fresh.m_depth, accuracy);
		EXPECT_GT(warm.m_normal.dot(fresh.m_normal), 0.999f);
	}
}

TEST(kxGjkEpa2, RememberedHullIsRefusedOnceTheShapesAreApart)
{
	// Moved clear of the box, the cylinder's supports no longer surround the
	// origin: no closed hull around it can be rebuilt, and nothing is answered.
	OverlapCase c;
	const sHullMemory memory = c.rememberedHull();
	ASSERT_GT(memory.nv, 0);
	kxTransform apart = c.poseB(0);
	apart.getOrigin() += kxVector3(3, 0, 0);
	const MinkowskiDiff d = c.differenceAt(apart);
	GJK supports;
	supports.m_shape = &d;
	EPA warm;
	EXPECT_EQ(warm.EvaluateRemembered(supports, memory), EPA::Failed);
}

TEST(kxGjkEpa2, AHullLargerThanTheMemoryIsNotRemembered)
{
	// The large spheres' hull at their scale's accuracy has more vertices
	// than a pair's memory holds.
	kxSphereShape a(10), b(10);
	const kxTransform ta = at(kxVector3(0, 0, 0)), tb = at(kxVector3(19.5f, 0, 0));
	MinkowskiDiff d = difference(a, ta, b, tb, true);
	d.m_scale = kxConvexPairScale(&a, &b);
	GJK gjk;
	ASSERT_EQ(gjk.Evaluate(d, tb.getOrigin() - ta.getOrigin()), GJK::Inside);
	EPA epa;
	ASSERT_EQ(epa.Evaluate(gjk, tb.getOrigin() - ta.getOrigin()), EPA::AccuracyReached);
	ASSERT_GT(epa.m_nhull, HULL_MEMORY_FACES);
	sHullMemory memory;
	memory.nv = 7;
	epa.remember(gjk, memory);
	EXPECT_EQ(memory.nv, 0);
}
