// Time per 1/60 s step of the discrete dynamics world against the number of
// bodies: a 2D pyramid of unit boxes (in the default row order and in the
// stable order), a 3D pile of boxes dropped from a loose grid, both on a
// static ground box whose top is y = 0, and a square tower of boxes of
// half extent 1 solved on the calling thread or on worker threads. Bodies
// are kept awake so that every measured step really solves the whole scene.
// Stability counters, over the measured steps: the largest displacement of
// any box from where it had settled (m), the height the last-placed box lost
// (m) and the number of box centres below the ground top.

#include <benchmark/benchmark.h>

#include "bench/BenchScene.h"
#include "dynamics/kxContactSolverInfo.h"

namespace
{
const kxScalar kBoxHalfExtent = kxScalar(0.5);
const bool kMaySleep = false;
const int kPyramidSettleSteps = 60;
const int kPileSettleSteps = 180;
const int kTowerSettleSteps = 180;
const kxScalar kTowerHalfExtent = kxScalar(1);
const kxScalar kTowerDropGap = kxScalar(0.5);

void runSteps(benchmark::State& state, BenchScene& scene, int settleSteps)
{
	for (int i = 0; i < settleSteps; i++)
		scene.step();
	scene.rememberSettledPositions();
	for ([[maybe_unused]] auto _ : state)
		scene.step();
	state.counters["boxes"] = scene.numBoxes();
	state.counters["manifolds"] = scene.numManifolds();
	state.counters["drift_m"] = scene.largestDisplacement();
	state.counters["top_lost_m"] = scene.lastBoxHeightLost();
	state.counters["below_ground"] = scene.boxesBelowGround();
}

void BM_PyramidStep(benchmark::State& state)
{
	BenchScene scene(kBoxHalfExtent, int(pyramidBoxCount(state.range(0))));
	buildPyramid(scene, int(state.range(0)), kMaySleep);
	runSteps(state, scene, kPyramidSettleSteps);
}
BENCHMARK(BM_PyramidStep)->Arg(10)->Arg(20)->Arg(30)->Arg(45)->Unit(benchmark::kMillisecond);

void BM_PyramidStepStableOrder(benchmark::State& state)
{
	BenchScene scene(kBoxHalfExtent, int(pyramidBoxCount(state.range(0))));
	scene.world()->getSolverInfo().m_solverMode |= STABLE_ROW_ORDER;
	buildPyramid(scene, int(state.range(0)), kMaySleep);
	runSteps(state, scene, kPyramidSettleSteps);
}
BENCHMARK(BM_PyramidStepStableOrder)->Arg(20)->Unit(benchmark::kMillisecond);

// Arguments: layers, worker threads (0: the calling thread alone).
void BM_TowerStep(benchmark::State& state)
{
	BenchScene scene(kTowerHalfExtent, int(towerBoxCount(state.range(0))));
	if (state.range(1) > 0)
		scene.world()->setWorkerCount(int(state.range(1)));
	buildTower(scene, int(state.range(0)), kTowerDropGap, kMaySleep);
	runSteps(state, scene, kTowerSettleSteps);
}
BENCHMARK(BM_TowerStep)->Args({15, 0})->Args({15, 1})->Args({15, 4})->Unit(benchmark::kMillisecond);

void BM_BoxPileStep(benchmark::State& state)
{
	BenchScene scene(kBoxHalfExtent, int(cloudBoxCount(state.range(0))));
	buildCloud(scene, int(state.range(0)), kMaySleep);
	runSteps(state, scene, kPileSettleSteps);
}
BENCHMARK(BM_BoxPileStep)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
}  // namespace
