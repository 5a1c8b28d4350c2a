// Cost of one closest-point query per convex pair kind, separated and
// overlapping, on a fixed seeded set of random pairs: boxes, spheres and
// cylinders of random sizes (0.3 to 1.2 per half dimension, default margins)
// in random orientations. Each pair moves a little from frame to frame along
// a short periodic path, so that a query that keeps state per pair sees what
// it would see in a simulation; every pose of a pair stays in its class:
// separated by 0.05 to 0.5; overlapping, with B's deepest point along the
// line of centres at 40 % to 95 % of the way from A's surface to A's centre
// (the cores overlap); or resting, with that point 10 % to 90 % of the two
// margins inside A's surface (the shapes overlap, their cores do not, as in
// a resting contact).
// The queries visit frame after frame, every pair in each frame. Reported
// time is per query; the counters give the mean reported distance and the
// share of queries that needed the penetration-depth solver.
//
// Two paths answer: detectorQuery, a fresh GJK pair detector per query (with
// the GJK-EPA penetration solver), as any caller without pair state uses it;
// pairQuery, the convex-convex algorithm's query with one algorithm per pair
// kept from frame to frame, as the dispatcher keeps it (closed forms for a
// sphere against a box or a cylinder; when a shape is curved, GJK from the
// pair's last simplex or axis and EPA from the hull an earlier frame ended
// with while the shapes overlap). Both report every distance (no maximum).

#include "collision/dispatch/kxConvexConvexAlgorithm.h"
#include "collision/narrowphase/kxGjkPairDetector.h"
#include "collision/narrowphase/kxGjkEpaPenetrationDepthSolver.h"
#include "collision/narrowphase/kxVoronoiSimplexSolver.h"
#include "collision/narrowphase/kxPointCollector.h"
#include "collision/shapes/kxBoxShape.h"
#include "collision/shapes/kxSphereShape.h"
#include "collision/shapes/kxCylinderShape.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace
{
enum Kind
{
	BOX,
	SPHERE,
	CYLINDER
};

enum Placement
{
	SEPARATED,
	OVERLAPPING,
	RESTING
};

const int kPairsPerSet = 64;
const int kFramesPerPath = 16;
const float kMinHalfSize = 0.3f;
const float kMaxHalfSize = 1.2f;
const float kMinGap = 0.05f;
const float kMaxGap = 0.5f;
// Largest turn of a pair's direction and of each shape along its path (radians).
const float kPathSwing = 0.05f;

// A small deterministic generator, so that the set is the same everywhere.
struct Random
{
	uint64_t state;
	explicit Random(uint64_t seed) : state(seed) {}
	float uniform(float lo, float hi)
	{
		state = state * 6364136223846793005ull + 1442695040888963407ull;
		return lo + (hi - lo) * float(state >> 40) / float(1 << 24);
	}
	kxVector3 unitVector()
	{
		for (;;)
		{
			const kxVector3 v(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
			const float l2 = v.length2();
			if (l2 > 0.01f && l2 <= 1)
				return v / std::sqrt(l2);
		}
	}
	kxQuaternion rotation() { return kxQuaternion(unitVector(), uniform(-KX_PI, KX_PI)); }
};

std::unique_ptr<kxConvexShape> makeShape(Kind kind, Random& random)
{
	const kxVector3 half(random.uniform(kMinHalfSize, kMaxHalfSize), random.uniform(kMinHalfSize, kMaxHalfSize),
						 random.uniform(kMinHalfSize, kMaxHalfSize));
	switch (kind)
	{
		case BOX:
			return std::unique_ptr<kxConvexShape>(new kxBoxShape(half));
		case SPHERE:
			return std::unique_ptr<kxConvexShape>(new kxSphereShape(half.x()));
		default:
			return std::unique_ptr<kxConvexShape>(new kxCylinderShape(kxVector3(half.x(), half.y(), half.x())));
	}
}

// Support distance of a shape at the origin with basis R along the world
// direction u, margin included (cores are rounded by their margin).
float supportDistance(const kxConvexShape& shape, const kxMatrix3x3& R, const kxVector3& u)
{
	const kxVector3 local = R.transpose() * u;
	switch (shape.getShapeType())
	{
		case SHAPE_BOX:
		{
			const kxVector3 e = static_cast<const kxBoxShape&>(shape).getHalfExtentsWithoutMargin();
			return e.x() * std::fabs(local.x()) + e.y() * std::fabs(local.y()) + e.z() * std::fabs(local.z()) +
				   shape.getMargin();
		}
		case SHAPE_SPHERE:
			return shape.getMargin();
		default:
		{
			const kxVector3 e = static_cast<const kxCylinderShape&>(shape).getHalfExtentsWithoutMargin();
			return e.x() * std::sqrt(local.x() * local.x() + local.z() * local.z()) + e.y() * std::fabs(local.y()) +
				   shape.getMargin();
		}
	}
}

// How far from its centre along the world direction u the shape (margin
// included) still contains the point centre + t u, at least.
float insideReach(const kxConvexShape& shape, const kxMatrix3x3& R, const kxVector3& u)
{
	const kxVector3 local = (R.transpose() * u).absolute();
	const float m = shape.getMargin();
	const float huge = std::numeric_limits<float>::max();
	auto reach = [huge](float extent, float component) { return component > 0 ? extent / component : huge; };
	switch (shape.getShapeType())
	{
		case SHAPE_BOX:
		{
			const kxVector3 e = static_cast<const kxBoxShape&>(shape).getHalfExtentsWithMargin();
			return std::min(reach(e.x(), local.x()), std::min(reach(e.y(), local.y()), reach(e.z(), local.z())));
		}
		case SHAPE_SPHERE:
			return m;
		default:
		{
			const kxVector3 e = static_cast<const kxCylinderShape&>(shape).getHalfExtentsWithMargin();
			const float radial = std::sqrt(local.x() * local.x() + local.z() * local.z());
			return std::min(reach(e.x(), radial), reach(e.y(), local.y()));
		}
	}
}

struct PairSet
{
	std::vector<std::unique_ptr<kxConvexShape>> shapesA, shapesB;
	// Frame-major: entry f * kPairsPerSet + i is pair i in frame f.
	std::vector<kxTransform> posesA, posesB;
	int pairOf(size_t entry) const { return int(entry % kPairsPerSet); }
};

PairSet makePairSet(Kind kindA, Kind kindB, Placement placement)
{
	Random random(0x5eed0000u + 16u * unsigned(kindA) + 4u * unsigned(kindB) + unsigned(placement));
	PairSet set;
	const size_t entries = size_t(kPairsPerSet) * kFramesPerPath;
	set.posesA.resize(entries);
	set.posesB.resize(entries);
	for (int i = 0; i < kPairsPerSet; i++)
	{
		set.shapesA.push_back(makeShape(kindA, random));
		set.shapesB.push_back(makeShape(kindB, random));
		const kxVector3 centreA(random.uniform(-20, 20), random.uniform(-5, 5), random.uniform(-20, 20));
		const kxQuaternion qA = random.rotation(), qB = random.rotation();
		const kxVector3 direction = random.unitVector();
		// Axes of the path's turns, and where in its class the pair sits.
		const kxVector3 swingAxis = random.unitVector(), turnAxisA = random.unitVector(),
						turnAxisB = random.unitVector();
		const float place = random.uniform(0, 1);
		for (int f = 0; f < kFramesPerPath; f++)
		{
			const float phase = std::sin(2 * KX_PI * float(f) / float(kFramesPerPath));
			const kxMatrix3x3 RA(qA * kxQuaternion(turnAxisA, kPathSwing * phase));
			const kxMatrix3x3 RB(qB * kxQuaternion(turnAxisB, kPathSwing * phase));
			const kxVector3 u = kxMatrix3x3(kxQuaternion(swingAxis, kPathSwing * phase)) * direction;

			kxVector3 offset;
			if (placement != SEPARATED)
			{
				// B's support point towards A placed inside A: they overlap.
				const kxVector3 deepestOfB = RB * set.shapesB[i]->localGetSupportVertexNonVirtual(RB.transpose() * -u);
				const float reachA = insideReach(*set.shapesA[i], RA, u);
				const float depth =
					placement == OVERLAPPING
						? reachA * (0.4f + 0.55f * place)
						: (set.shapesA[i]->getMargin() + set.shapesB[i]->getMargin()) * (0.1f + 0.8f * place);
				offset = u * (reachA - depth) - deepestOfB;
			}
			else
			{
				offset = u * (supportDistance(*set.shapesA[i], RA, u) + supportDistance(*set.shapesB[i], RB, -u) +
							  kMinGap + (kMaxGap - kMinGap) * place);
			}
			const size_t entry = size_t(f) * kPairsPerSet + size_t(i);
			set.posesA[entry] = kxTransform(RA, centreA);
			set.posesB[entry] = kxTransform(RB, centreA + offset);
		}
	}
	return set;
}

const PairSet& pairSet(Kind kindA, Kind kindB, Placement placement)
{
	static std::unique_ptr<PairSet> sets[3][3][3];
	std::unique_ptr<PairSet>& set = sets[kindA][kindB][placement];
	if (!set)
		set.reset(new PairSet(makePairSet(kindA, kindB, placement)));
	return *set;
}

// Runs query(pair, input, out) over the set, frame after frame, and reports
// the mean distance and the share of queries that needed the
// penetration-depth solver.
template <class Query>
void runQueries(benchmark::State& state, const PairSet& set, Query query)
{
	kxDiscreteCollisionDetectorInterface::ClosestPointInput input;
	const int epaBefore = gNumDeepPenetrationChecks;
	double distanceSum = 0;
	size_t entry = 0;
	for ([[maybe_unused]] auto _ : state)
	{
		const int pair = set.pairOf(entry);
		input.m_transformA = set.posesA[entry];
		input.m_transformB = set.posesB[entry];
		kxPointCollector out;
		query(pair, input, out);
		benchmark::DoNotOptimize(out);
		distanceSum += out.m_distance;
		if (++entry == set.posesA.size())
			entry = 0;
	}
	const double n = state.iterations() ? double(state.iterations()) : 1.0;
	state.counters["distance"] = distanceSum / n;
	state.counters["epaShare"] = double(gNumDeepPenetrationChecks - epaBefore) / n;
}

void detectorQuery(benchmark::State& state, Kind kindA, Kind kindB, Placement placement)
{
	const PairSet& set = pairSet(kindA, kindB, placement);
	kxVoronoiSimplexSolver simplex;
	kxGjkEpaPenetrationDepthSolver epa;
	runQueries(
		state, set,
		[&](int pair, const kxDiscreteCollisionDetectorInterface::ClosestPointInput& input, kxPointCollector& out)
		{
			kxGjkPairDetector detector(set.shapesA[pair].get(), set.shapesB[pair].get(), &simplex, &epa);
			detector.getClosestPoints(input, out, nullptr);
		});
}

void pairQuery(benchmark::State& state, Kind kindA, Kind kindB, Placement placement)
{
	const PairSet& set = pairSet(kindA, kindB, placement);
	kxVoronoiSimplexSolver simplex;
	kxGjkEpaPenetrationDepthSolver epa;
	const kxCollisionAlgorithmConstructionInfo ci;
	std::vector<std::unique_ptr<kxConvexConvexAlgorithm>> algorithms;
	algorithms.reserve(kPairsPerSet);
	for (int i = 0; i < kPairsPerSet; i++)
		algorithms.emplace_back(new kxConvexConvexAlgorithm(nullptr, ci, nullptr, nullptr, &simplex, &epa, 0, 0));
	runQueries(
		state, set,
		[&](int pair, const kxDiscreteCollisionDetectorInterface::ClosestPointInput& input, kxPointCollector& out) {
			algorithms[size_t(pair)]->closestPoints(set.shapesA[pair].get(), set.shapesB[pair].get(), input, out,
													nullptr);
		});
}

// A pose with a non-finite origin, as an uninitialised or exploded body has.
void nonFinitePose(benchmark::State& state)
{
	const PairSet& set = pairSet(BOX, CYLINDER, OVERLAPPING);
	kxVoronoiSimplexSolver simplex;
	kxGjkEpaPenetrationDepthSolver epa;
	kxDiscreteCollisionDetectorInterface::ClosestPointInput input;
	input.m_transformA = set.posesA[0];
	input.m_transformB = set.posesB[0];
	input.m_transformB.getOrigin().setX(std::numeric_limits<float>::quiet_NaN());
	int contacts = 0;
	for ([[maybe_unused]] auto _ : state)
	{
		kxGjkPairDetector detector(set.shapesA[0].get(), set.shapesB[0].get(), &simplex, &epa);
		kxPointCollector out;
		detector.getClosestPoints(input, out, nullptr);
		benchmark::DoNotOptimize(out);
		contacts += out.m_hasResult ? 1 : 0;
	}
	state.counters["contacts"] = contacts;
}
}  // namespace

BENCHMARK_CAPTURE(detectorQuery, BoxBox_Separated, BOX, BOX, SEPARATED);
BENCHMARK_CAPTURE(detectorQuery, BoxBox_Overlapping, BOX, BOX, OVERLAPPING);
BENCHMARK_CAPTURE(detectorQuery, BoxBox_Resting, BOX, BOX, RESTING);
BENCHMARK_CAPTURE(detectorQuery, BoxSphere_Separated, BOX, SPHERE, SEPARATED);
BENCHMARK_CAPTURE(detectorQuery, BoxSphere_Overlapping, BOX, SPHERE, OVERLAPPING);
BENCHMARK_CAPTURE(detectorQuery, BoxSphere_Resting, BOX, SPHERE, RESTING);
BENCHMARK_CAPTURE(detectorQuery, SphereSphere_Separated, SPHERE, SPHERE, SEPARATED);
BENCHMARK_CAPTURE(detectorQuery, SphereSphere_Overlapping, SPHERE, SPHERE, OVERLAPPING);
BENCHMARK_CAPTURE(detectorQuery, SphereSphere_Resting, SPHERE, SPHERE, RESTING);
BENCHMARK_CAPTURE(detectorQuery, SphereCylinder_Separated, SPHERE, CYLINDER, SEPARATED);
BENCHMARK_CAPTURE(detectorQuery, SphereCylinder_Overlapping, SPHERE, CYLINDER, OVERLAPPING);
BENCHMARK_CAPTURE(detectorQuery, SphereCylinder_Resting, SPHERE, CYLINDER, RESTING);
BENCHMARK_CAPTURE(detectorQuery, BoxCylinder_Separated, BOX, CYLINDER, SEPARATED);
BENCHMARK_CAPTURE(detectorQuery, BoxCylinder_Overlapping, BOX, CYLINDER, OVERLAPPING);
BENCHMARK_CAPTURE(detectorQuery, BoxCylinder_Resting, BOX, CYLINDER, RESTING);
BENCHMARK_CAPTURE(detectorQuery, CylinderCylinder_Separated, CYLINDER, CYLINDER, SEPARATED);
BENCHMARK_CAPTURE(detectorQuery, CylinderCylinder_Overlapping, CYLINDER, CYLINDER, OVERLAPPING);
BENCHMARK_CAPTURE(detectorQuery, CylinderCylinder_Resting, CYLINDER, CYLINDER, RESTING);
BENCHMARK_CAPTURE(pairQuery, BoxSphere_Separated, BOX, SPHERE, SEPARATED);
BENCHMARK_CAPTURE(pairQuery, BoxSphere_Overlapping, BOX, SPHERE, OVERLAPPING);
BENCHMARK_CAPTURE(pairQuery, BoxSphere_Resting, BOX, SPHERE, RESTING);
BENCHMARK_CAPTURE(pairQuery, SphereCylinder_Separated, SPHERE, CYLINDER, SEPARATED);
BENCHMARK_CAPTURE(pairQuery, SphereCylinder_Overlapping, SPHERE, CYLINDER, OVERLAPPING);
BENCHMARK_CAPTURE(pairQuery, SphereCylinder_Resting, SPHERE, CYLINDER, RESTING);
BENCHMARK_CAPTURE(pairQuery, BoxCylinder_Separated, BOX, CYLINDER, SEPARATED);
BENCHMARK_CAPTURE(pairQuery, BoxCylinder_Overlapping, BOX, CYLINDER, OVERLAPPING);
BENCHMARK_CAPTURE(pairQuery, BoxCylinder_Resting, BOX, CYLINDER, RESTING);
BENCHMARK_CAPTURE(pairQuery, CylinderCylinder_Separated, CYLINDER, CYLINDER, SEPARATED);
BENCHMARK_CAPTURE(pairQuery, CylinderCylinder_Overlapping, CYLINDER, CYLINDER, OVERLAPPING);
BENCHMARK_CAPTURE(pairQuery, CylinderCylinder_Resting, CYLINDER, CYLINDER, RESTING);
BENCHMARK(nonFinitePose);
