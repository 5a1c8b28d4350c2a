#include "collision/narrowphase/kxVoronoiSimplexSolver.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
struct Rng
{
	std::mt19937 gen{12345};
	kxScalar uniform(kxScalar lo, kxScalar hi) { return std::uniform_real_distribution<kxScalar>(lo, hi)(gen); }
	kxVector3 point(kxScalar r) { return kxVector3(uniform(-r, r), uniform(-r, r), uniform(-r, r)); }
};

// Feeds the vertices as support pairs p = w + c, q = c, so that every
// difference is w while the points on A and B are offset by c.
kxVector3 solve(kxVoronoiSimplexSolver& solver, const kxVector3* w, int n, const kxVector3& c, kxVector3& onB)
{
	solver.reset();
	for (int i = 0; i < n; i++)
		solver.addVertex(w[i], w[i] + c, c);
	kxVector3 v;
	EXPECT_TRUE(solver.closest(v));
	kxVector3 onA;
	solver.compute_points(onA, onB);
	return v;
}

// Smallest distance from the origin over a barycentric grid of the simplex.
kxScalar sampledDistance(const kxVector3* w, int n, int steps)
{
	kxScalar best = KX_LARGE_FLOAT;
	for (int i = 0; i <= steps; i++)
	{
		for (int j = 0; j <= (n == 3 ? steps - i : 0); j++)
		{
			const kxScalar s = kxScalar(i) / steps, t = kxScalar(j) / steps;
			const kxVector3 p = n == 2 ? w[0] + (w[1] - w[0]) * s : w[0] + (w[1] - w[0]) * s + (w[2] - w[0]) * t;
			best = kxMin(best, p.length());
		}
	}
	return best;
}
}  // namespace

TEST(kxVoronoiSimplexSolver, ClosestPointOfSegmentsAndTrianglesMatchesSampling)
{
	Rng rng;
	const int steps = 400;
	for (int trial = 0; trial < 400; trial++)
	{
		const int n = 2 + trial % 2;
		kxVector3 w[3];
		for (int i = 0; i < n; i++)
			w[i] = rng.point(2);
		const kxVector3 c = rng.point(5);

		kxVoronoiSimplexSolver solver;
		kxVector3 onB;
		const kxVector3 v = solve(solver, w, n, c, onB);

		// Exact minimum: never above any sample, and within the grid spacing of the best one.
		kxScalar diameter = 0;
		for (int i = 0; i < n; i++)
			for (int j = 0; j < n; j++)
				diameter = kxMax(diameter, (w[i] - w[j]).length());
		const kxScalar sampled = sampledDistance(w, n, steps);
		EXPECT_LE(v.length(), sampled + 1e-5f) << "trial " << trial;
		EXPECT_GE(v.length(), sampled - diameter / steps - 1e-5f) << "trial " << trial;
		// The weights sum to one, so B's point is the common offset.
		EXPECT_NEAR((onB - c).length(), 0, 1e-4f) << "trial " << trial;

		// The vertices kept after the reduction alone span the same closest point.
		kxVector3 pBuf[5], qBuf[5], yBuf[5];
		const int kept = solver.getSimplex(pBuf, qBuf, yBuf);
		ASSERT_GE(kept, 1);
		ASSERT_LE(kept, n);
		kxVoronoiSimplexSolver again;
		kxVector3 onB2;
		const kxVector3 v2 = solve(again, yBuf, kept, c, onB2);
		EXPECT_NEAR((v2 - v).length(), 0, 1e-4f) << "trial " << trial;
	}
}

TEST(kxVoronoiSimplexSolver, TriangleRegionsReduceToTheSpanningVertices)
{
	struct Case
	{
		kxVector3 a, b, c;
		int kept;
		kxVector3 closest;
	};
	// The query point is the origin; triangles in the plane z = 1 or offset in x.
	const Case cases[] = {
		{kxVector3(-1, -1, 1), kxVector3(1, -1, 1), kxVector3(0, 1, 1), 3, kxVector3(0, 0, 1)},  // face
		{kxVector3(1, -1, 0), kxVector3(1, 1, 0), kxVector3(3, 0, 0), 2, kxVector3(1, 0, 0)},    // edge ab
		{kxVector3(2, 0, 0), kxVector3(3, 1, 0), kxVector3(3, -1, 0), 1, kxVector3(2, 0, 0)},    // vertex a
		{kxVector3(3, 1, 0), kxVector3(3, -1, 0), kxVector3(2, 0, 0), 1, kxVector3(2, 0, 0)},    // vertex c
	};
	for (const Case& cs : cases)
	{
		const kxVector3 w[3] = {cs.a, cs.b, cs.c};
		kxVoronoiSimplexSolver solver;
		kxVector3 onB;
		const kxVector3 v = solve(solver, w, 3, kxVector3(0, 0, 0), onB);
		EXPECT_EQ(solver.numVertices(), cs.kept);
		EXPECT_NEAR((v - cs.closest).length(), 0, 1e-6f);
	}
}

TEST(kxVoronoiSimplexSolver, TetrahedronCases)
{
	kxVoronoiSimplexSolver solver;
	kxVector3 onB, v;

	// Four points of a square in the plane z = 1: flat, so the closest point is
	// that of the nearest face: the origin's foot inside the square, or the
	// nearest point of its edge when the square lies beside the origin.
	struct FlatCase
	{
		kxScalar shiftX;
		kxVector3 closest;
	};
	const FlatCase flatCases[] = {{0, kxVector3(0, 0, 1)}, {2, kxVector3(1, 0, 1)}};
	for (const FlatCase& fc : flatCases)
	{
		const kxVector3 shift(fc.shiftX, 0, 0);
		const kxVector3 flat[4] = {kxVector3(-1, -1, 1) + shift, kxVector3(1, -1, 1) + shift,
								   kxVector3(1, 1, 1) + shift, kxVector3(-1, 1, 1) + shift};
		solver.reset();
		for (const kxVector3& w : flat)
			solver.addVertex(w, w, kxVector3(0, 0, 0));
		ASSERT_TRUE(solver.closest(v)) << fc.shiftX;
		EXPECT_TRUE(solver.getCachedResult().m_degenerate);
		EXPECT_NEAR((v - fc.closest).length(), 0, 1e-6f) << fc.shiftX;
	}

	// Origin inside: overlap, zero vector, all four vertices kept.
	const kxVector3 around[4] = {kxVector3(1, 1, 1), kxVector3(-1, -1, 1), kxVector3(-1, 1, -1), kxVector3(1, -1, -1)};
	solver.reset();
	for (const kxVector3& w : around)
		solver.addVertex(w, w, kxVector3(0, 0, 0));
	EXPECT_TRUE(solver.closest(v));
	EXPECT_TRUE(v.isZero());
	EXPECT_EQ(solver.numVertices(), 4);

	// Origin outside, nearest to the face x + y + z = 3 of a corner tetrahedron.
	// Moving the far vertex through all four slots makes each of the four
	// faces the nearest one in turn.
	const kxVector3 nearFace[3] = {kxVector3(3, 0, 0), kxVector3(0, 3, 0), kxVector3(0, 0, 3)};
	const kxVector3 c(0.5f, -2, 7);
	for (int far = 0; far < 4; far++)
	{
		kxVector3 w[4];
		for (int i = 0, k = 0; i < 4; i++)
			w[i] = i == far ? kxVector3(3, 3, 3) : nearFace[k++];
		v = solve(solver, w, 4, c, onB);
		EXPECT_NEAR((v - kxVector3(1, 1, 1)).length(), 0, 1e-5f) << "far vertex " << far;
		EXPECT_NEAR((onB - c).length(), 0, 1e-5f) << "far vertex " << far;
		ASSERT_EQ(solver.numVertices(), 3);
		kxVector3 pBuf[5], qBuf[5], yBuf[5];
		solver.getSimplex(pBuf, qBuf, yBuf);
		for (int i = 0; i < 3; i++)
			EXPECT_NEAR(yBuf[i].dot(kxVector3(1, 1, 1)), 3, 1e-5f) << "far vertex " << far;
	}
}

TEST(kxVoronoiSimplexSolver, InSimplexRemembersTheLastVertexAfterReduction)
{
	kxVoronoiSimplexSolver solver;
	const kxVector3 a(1, 0, 0), b(2, 0, 0);
	solver.addVertex(a, a, kxVector3(0, 0, 0));
	solver.addVertex(b, b, kxVector3(0, 0, 0));
	kxVector3 v;
	ASSERT_TRUE(solver.closest(v));
	ASSERT_EQ(solver.numVertices(), 1);  // only a spans the closest point

	EXPECT_TRUE(solver.inSimplex(b));                        // removed, but the last one added
	EXPECT_TRUE(solver.inSimplex(kxVector3(1.005f, 0, 0)));  // within the equal-vertex threshold of a
	EXPECT_FALSE(solver.inSimplex(kxVector3(2.001f, 0, 0)));
	EXPECT_FLOAT_EQ(solver.maxVertex(), 1);

	solver.reset();
	EXPECT_TRUE(solver.emptySimplex());
	EXPECT_FALSE(solver.inSimplex(b));
	EXPECT_FALSE(solver.closest(v));
}
