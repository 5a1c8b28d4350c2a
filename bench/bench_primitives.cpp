// Cost of the closed-form pair detectors and of the convex casts, per query:
// box-box contacts (face clipping with and without culling, edge-edge,
// separated), sphere-triangle (face, edge, miss) and the three casts.

#include "collision/narrowphase/kxBoxBoxDetector.h"
#include "collision/shapes/kxBoxShape.h"
#include "collision/narrowphase/kxContinuousConvexCollision.h"
#include "collision/narrowphase/kxGjkConvexCast.h"
#include "collision/narrowphase/kxGjkEpaPenetrationDepthSolver.h"
#include "collision/narrowphase/kxPointCollector.h"
#include "collision/shapes/kxSphereShape.h"
#include "collision/narrowphase/kxSphereTriangleDetector.h"
#include "collision/narrowphase/kxSubsimplexConvexCast.h"
#include "collision/shapes/kxTriangleShape.h"
#include "collision/narrowphase/kxVoronoiSimplexSolver.h"

#include <benchmark/benchmark.h>

namespace
{
// Times box-box and sphere-triangle contact generation and three convex casts on fixed poses. The
// registrations at the end pair these shared shapes with poses chosen to reach one particular case
// each. boxBox and sphereTriangle pass a CountingResult to a detector, while cast selects an
// algorithm by CastKind. Each reports its last result as a counter, which shows whether the
// intended case was really measured.
kxBoxShape gUnitBox(kxVector3(1, 1, 1));
kxBoxShape gSmallBox(kxVector3(0.5f, 0.5f, 0.5f));
kxBoxShape gBigBox(kxVector3(2, 2, 2));
kxBoxShape gThinWall(kxVector3(0.05f, 2, 2));
// With radius zero, casting this sphere amounts to casting a ray.
kxSphereShape gPoint(0);
kxSphereShape gBall(0.5f);
kxTriangleShape gTriangle(kxVector3(0, 0, 0), kxVector3(1, 0, 0), kxVector3(0, 1, 0));

kxTransform at(const kxVector3& origin, const kxQuaternion& q = kxQuaternion::getIdentity())
{
	return kxTransform(q, origin);
}

// Counts points without storing them.
struct CountingResult : public kxDiscreteCollisionDetectorInterface::Result
{
	int count = 0;
	void setShapeIdentifiersA(int, int) override {}
	void setShapeIdentifiersB(int, int) override {}
	void addContactPoint(const kxVector3&, const kxVector3&, kxScalar) override { ++count; }
};

void boxBox(benchmark::State& state, const kxBoxShape* box1, const kxBoxShape* box2, kxTransform t1, kxTransform t2)
{
	kxDiscreteCollisionDetectorInterface::ClosestPointInput input;
	input.m_transformA = t1;
	input.m_transformB = t2;
	int contacts = 0;
	for ([[maybe_unused]] auto _ : state)
	{
		// A fresh sink per iteration makes the counter the contacts of one query, not a running
		// sum. Building the detector is part of the measured time.
		CountingResult out;
		kxBoxBoxDetector detector(box1, box2);
		detector.getClosestPoints(input, out, nullptr);
		benchmark::DoNotOptimize(out.count);
		contacts = out.count;
	}
	state.counters["contacts"] = contacts;
}

void sphereTriangle(benchmark::State& state, kxVector3 centre)
{
	kxDiscreteCollisionDetectorInterface::ClosestPointInput input;
	// Only the ball is placed; the triangle stays in the plane z = 0.
	input.m_transformA = at(centre);
	input.m_transformB.setIdentity();
	int contacts = 0;
	for ([[maybe_unused]] auto _ : state)
	{
		CountingResult out;
		kxSphereTriangleDetector detector(&gBall, &gTriangle, 0.02f);
		detector.getClosestPoints(input, out, nullptr);
		benchmark::DoNotOptimize(out.count);
		contacts = out.count;
	}
	state.counters["contacts"] = contacts;
}

enum CastKind
{
	SUBSIMPLEX,
	GJK,
	CONTINUOUS
};

// Sweeps a from fromA to toA while b rests at the identity. Only the continuous cast uses the
// penetration solver.
void cast(benchmark::State& state, CastKind kind, const kxConvexShape* a, const kxConvexShape* b, kxTransform fromA,
		  kxTransform toA)
{
	const kxTransform& ident = kxTransform::getIdentity();
	kxVoronoiSimplexSolver simplex;
	kxGjkEpaPenetrationDepthSolver epa;
	kxScalar fraction = 0;
	for ([[maybe_unused]] auto _ : state)
	{
		kxConvexCast::CastResult result;
		bool hit;
		if (kind == SUBSIMPLEX)
			hit = kxSubsimplexConvexCast(a, b, &simplex).calcTimeOfImpact(fromA, toA, ident, ident, result);
		else if (kind == GJK)
			hit = kxGjkConvexCast(a, b, &simplex).calcTimeOfImpact(fromA, toA, ident, ident, result);
		else
			hit = kxContinuousConvexCollision(a, b, &simplex, &epa).calcTimeOfImpact(fromA, toA, ident, ident, result);
		benchmark::DoNotOptimize(hit);
		// A miss counts as the whole motion, fraction 1.
		fraction = hit ? result.m_fraction : 1;
	}
	state.counters["fraction"] = fraction;
}

// Distance from the centre of gUnitBox to the middle of an edge, the square root of 2.
const kxScalar kEdge = 1.41421356f;
}  // namespace

// Half extents 2 + 0.5 against a centre distance of 2.4: the small face sinks 0.1 into the large
// one and lies wholly within it, hence four corners.
BENCHMARK_CAPTURE(boxBox, Resting_4Contacts, &gBigBox, &gSmallBox, at(kxVector3(0, 0, 0)), at(kxVector3(0, 2.4f, 0)));
// Turned 45 degrees about the vertical, the two square faces intersect in an octagon, which gives
// eight points before culling.
BENCHMARK_CAPTURE(boxBox, Twisted_8Clipped4Kept, &gUnitBox, &gUnitBox, at(kxVector3(0, 0, 0)),
				  at(kxVector3(0, 1.9f, 0), kxQuaternion(kxVector3(0, 1, 0), 0.7853982f)));
// One box is turned about z and the other about x, so two edges meet crosswise, overlapping by
// 0.05.
BENCHMARK_CAPTURE(boxBox, EdgeEdge, &gUnitBox, &gUnitBox,
				  at(kxVector3(0, 0, 0), kxQuaternion(kxVector3(0, 0, 1), 0.7853982f)),
				  at(kxVector3(0, 2 * kEdge - 0.05f, 0), kxQuaternion(kxVector3(1, 0, 0), 0.7853982f)));
// The tilted box reaches about 1.28 down and the other 1 up, less than the 2.5 between centres, so
// the y axis separates them.
BENCHMARK_CAPTURE(boxBox, Separated, &gUnitBox, &gUnitBox, at(kxVector3(0, 0, 0)),
				  at(kxVector3(0.3f, 2.5f, 0), kxQuaternion(kxVector3(1, 1, 0), 0.4f)));

BENCHMARK_CAPTURE(sphereTriangle, Face, kxVector3(0.25f, 0.25f, 0.3f));
// The nearest triangle point is (0.5, 0, 0) on an edge, about 0.36 from the centre and so within
// the radius of 0.5.
BENCHMARK_CAPTURE(sphereTriangle, Edge, kxVector3(0.5f, -0.3f, 0.2f));
BENCHMARK_CAPTURE(sphereTriangle, Miss, kxVector3(0.3f, 0.3f, 0.8f));

// The point meets the face at x = -1 after 4 of 10 units, fraction 0.4.
BENCHMARK_CAPTURE(cast, Subsimplex_PointAtBox, SUBSIMPLEX, &gPoint, &gUnitBox, at(kxVector3(-5, 0, 0)),
				  at(kxVector3(5, 0, 0)));
BENCHMARK_CAPTURE(cast, Gjk_SphereAtThinWall, GJK, &gBall, &gThinWall, at(kxVector3(-10, 0.3f, 0)),
				  at(kxVector3(10, 0.3f, 0)));
BENCHMARK_CAPTURE(cast, Continuous_SphereAtThinWall, CONTINUOUS, &gBall, &gThinWall, at(kxVector3(-10, 0.3f, 0)),
				  at(kxVector3(10, 0.3f, 0)));
// Without the turn the faces would meet at 2.5 / 8 = 0.3125; turning pushes a corner forward, so
// contact comes a little earlier.
BENCHMARK_CAPTURE(cast, Continuous_TurningBoxAtBox, CONTINUOUS, &gSmallBox, &gUnitBox, at(kxVector3(-4, 0.5f, 0)),
				  at(kxVector3(4, 0.5f, 0), kxQuaternion(kxVector3(0, 0, 1), 0.6f)));
