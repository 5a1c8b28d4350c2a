// Cost of one demo frame (the scene's script and one 1/60 s world step, with
// every fluid stepped after the bodies) for each of the twelve scenes, run
// through the same GL-free host as the demo window and the headless runner.
// Each scene is first run for a second of simulated time so that the numbers
// describe a scene in motion rather than its first frame. BM_CoupledSceneFrame
// measures the same with the fluid world's body coupling on, for the scenes
// with most bodies in water (0: ten spheres, 8: eight spheres).

#include "bench/StdoutToNull.h"
#include "fluid/kxHfFluidRigidDynamicsWorld.h"
#include "fluid/scenes/kxHfFluidSceneHost.h"
#include "fluid/scenes/kxHfFluidScenes.h"

#include <benchmark/benchmark.h>

namespace
{
const int kWarmUpFrames = 60;

void runSceneFrames(benchmark::State& state, bool coupling)
{
	StdoutToNull quiet;
	current_demo = static_cast<unsigned int>(state.range(0));
	kxHfFluidSceneHost host;
	host.startScenes();
	host.getHfFluidDynamicsWorld()->setBodyCoupling(coupling);
	for (int i = 0; i < kWarmUpFrames; i++)
		host.stepCurrentScene();

	for ([[maybe_unused]] auto _ : state)
		host.stepCurrentScene();

	host.destroyPhysics();
}

void BM_SceneFrame(benchmark::State& state) { runSceneFrames(state, false); }
void BM_CoupledSceneFrame(benchmark::State& state) { runSceneFrames(state, true); }

BENCHMARK(BM_SceneFrame)->DenseRange(0, kHfFluidNumScenes - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CoupledSceneFrame)->Arg(0)->Arg(8)->Unit(benchmark::kMicrosecond);
}  // namespace
