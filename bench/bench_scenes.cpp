// Cost of one demo frame (the scene's script and one 1/60 s world step, with
// every fluid stepped after the bodies) for each of the twelve scenes, run
// through the same GL-free host as the demo window and the headless runner.
// Each scene is first run for a second of simulated time so that the numbers
// describe a scene in motion rather than its first frame.

#include "bench/StdoutToNull.h"
#include "fluid/scenes/kxHfFluidSceneHost.h"
#include "fluid/scenes/kxHfFluidScenes.h"

#include <benchmark/benchmark.h>

namespace
{
const int kWarmUpFrames = 60;

void BM_SceneFrame(benchmark::State& state)
{
	StdoutToNull quiet;
	current_demo = static_cast<unsigned int>(state.range(0));
	kxHfFluidSceneHost host;
	host.startScenes();
	for (int i = 0; i < kWarmUpFrames; i++)
		host.stepCurrentScene();

	for (auto _ : state)
		host.stepCurrentScene();

	host.destroyPhysics();
}
BENCHMARK(BM_SceneFrame)->DenseRange(0, kHfFluidNumScenes - 1)->Unit(benchmark::kMicrosecond);
}  // namespace
