// Cost of one closest-point query (GJK, with the GJK-EPA penetration solver
// when the cores overlap) for the convex pair kinds the scenes produce, both
// separated and penetrating. Reported time is per query.

#include "collision/narrowphase/kxGjkPairDetector.h"
#include "collision/narrowphase/kxGjkEpaPenetrationDepthSolver.h"
#include "collision/narrowphase/kxVoronoiSimplexSolver.h"
#include "collision/narrowphase/kxPointCollector.h"
#include "collision/shapes/kxBoxShape.h"
#include "collision/shapes/kxSphereShape.h"
#include "collision/shapes/kxCylinderShape.h"

#include <benchmark/benchmark.h>

namespace
{
kxBoxShape gBox(kxVector3(1, 1, 1));
kxSphereShape gSphere(1);
kxCylinderShape gCylinder(kxVector3(0.5f, 1, 0.5f));

// B's pose relative to A at the origin: a small tilt keeps the pairs away from
// perfectly aligned special cases.
kxTransform poseB(kxScalar offsetX)
{
	return kxTransform(kxQuaternion(kxVector3(0.3f, 1, 0.2f), 0.4f), kxVector3(offsetX, 0.15f, -0.1f));
}

void runQuery(benchmark::State& state, const kxConvexShape* a, const kxConvexShape* b, kxScalar offsetX)
{
	kxVoronoiSimplexSolver simplex;
	kxGjkEpaPenetrationDepthSolver epa;
	kxDiscreteCollisionDetectorInterface::ClosestPointInput input;
	input.m_transformA.setIdentity();
	input.m_transformB = poseB(offsetX);

	const int epaBefore = gNumDeepPenetrationChecks;
	kxScalar lastDistance = 0;
	for (auto _ : state)
	{
		kxGjkPairDetector detector(a, b, &simplex, &epa);
		kxPointCollector out;
		detector.getClosestPoints(input, out, nullptr);
		benchmark::DoNotOptimize(out);
		lastDistance = out.m_distance;
	}
	state.counters["distance"] = lastDistance;
	state.counters["epaShare"] =
		state.iterations() ? double(gNumDeepPenetrationChecks - epaBefore) / double(state.iterations()) : 0.0;
}
}  // namespace

// Separated: about 0.5 apart. Penetrating: cores overlap (spheres only overlap by margin).
BENCHMARK_CAPTURE(runQuery, BoxBox_Separated, &gBox, &gBox, 2.6f);
BENCHMARK_CAPTURE(runQuery, BoxBox_Penetrating, &gBox, &gBox, 1.5f);
BENCHMARK_CAPTURE(runQuery, BoxSphere_Separated, &gBox, &gSphere, 2.5f);
BENCHMARK_CAPTURE(runQuery, BoxSphere_Penetrating, &gBox, &gSphere, 0.5f);
BENCHMARK_CAPTURE(runQuery, SphereSphere_Separated, &gSphere, &gSphere, 2.5f);
BENCHMARK_CAPTURE(runQuery, SphereSphere_Penetrating, &gSphere, &gSphere, 1.5f);
BENCHMARK_CAPTURE(runQuery, CylinderBox_Separated, &gCylinder, &gBox, 2.0f);
BENCHMARK_CAPTURE(runQuery, CylinderBox_Penetrating, &gCylinder, &gBox, 1.0f);
BENCHMARK_CAPTURE(runQuery, CylinderCylinder_Separated, &gCylinder, &gCylinder, 1.5f);
BENCHMARK_CAPTURE(runQuery, CylinderCylinder_Penetrating, &gCylinder, &gCylinder, 0.5f);
