// Cost of one fluid step (predictMotion) as the grid grows: 100 x 100 is the
// largest grid of the demo scenes, the others show how the cost per cell
// holds up once the buffers no longer fit in cache. Reported time is per
// step; "per_cell" is the time per grid node.
//
// Every step prints its volume line; here standard output is pointed at
// /dev/null while the fluid is built and stepped, so the formatting cost is
// still measured but the benchmark table stays readable.

#include "bench/StdoutToNull.h"
#include "fluid/kxHfFluid.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace
{
const kxScalar kStep = 1.0f / 60.0f;

// A pool of depth 5 over a gentle slope with a raised block in one corner, so
// that the step works on a moving, fully wet surface rather than at rest.
std::unique_ptr<kxHfFluid> makeSloshingPool(int nodes)
{
	const kxScalar cellWidth = 0.25f;
	std::unique_ptr<kxHfFluid> fluid(new kxHfFluid(cellWidth, nodes, nodes));
	for (int j = 0; j < nodes; j++)
		for (int i = 0; i < nodes; i++)
		{
			const int k = fluid->arrayIndex(i, j);
			fluid->getGroundArray()[k] = 0.5f * kxScalar(i) / kxScalar(nodes);
			const bool raised = i < nodes / 4 && j < nodes / 4;
			fluid->setFluidHeight(k, raised ? 6.0f : 5.0f);
		}
	fluid->prep();
	return fluid;
}

void BM_PredictMotion(benchmark::State& state)
{
	const int nodes = int(state.range(0));
	StdoutToNull quiet;
	std::unique_ptr<kxHfFluid> fluid = makeSloshingPool(nodes);
	for (auto _ : state)
	{
		fluid->predictMotion(kStep);
		benchmark::ClobberMemory();
	}
	const double cells = double(nodes) * double(nodes);
	state.counters["per_cell"] =
		benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
}  // namespace

BENCHMARK(BM_PredictMotion)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);
