// Cost of one fluid step (predictMotion) as the grid grows: 100 x 100 is the
// largest grid of the demo scenes, the others show how the cost per cell
// holds up once the buffers no longer fit in cache. Each case runs one
// scheme (0 advective, the default; 1 conservative) with 1 or more workers.
// Reported time is wall time per step; "per_cell_ns" is the time per grid
// node.
//
// "floor_ns" is the time per node of a single-threaded pass that reads and
// writes what one step must (eta, both velocities, ground and flags in; the
// new eta, velocities, surface, fill ratio and flags out, as stored into
// buffers of the grid's size) with trivial arithmetic: the memory-bandwidth
// floor of one step on one core, measured in the same run. "of_floor" is
// per_cell_ns / floor_ns.
//
// Every step prints its volume line; here standard output is pointed at
// /dev/null while the fluid is built and stepped, so the formatting cost is
// still measured but the benchmark table stays readable.

#include "bench/StdoutToNull.h"
#include "fluid/kxHfFluid.h"
#include "foundation/kxAlignedAllocator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>

namespace
{
const kxScalar kStep = 1.0f / 60.0f;

// A pool of depth 2 over a gentle slope with a raised block in one corner, so
// that the step works on a moving, fully wet surface rather than at rest.
// Waves and flow stay within the stable step (Courant number below 0.5 for
// both schemes), so every step is a single sweep; the "courant" counter
// shows the figure at the end of the run.
std::unique_ptr<kxHfFluid> makeSloshingPool(int nodes, kxHfFluid::Scheme scheme, int workers)
{
	const kxScalar cellWidth = 0.25f;
	std::unique_ptr<kxHfFluid> fluid(new kxHfFluid(cellWidth, nodes, nodes));
	fluid->setScheme(scheme);
	fluid->setWorkerCount(workers);
	for (int j = 0; j < nodes; j++)
		for (int i = 0; i < nodes; i++)
		{
			const int k = fluid->arrayIndex(i, j);
			fluid->getGroundArray()[k] = 0.5f * kxScalar(i) / kxScalar(nodes);
			const bool raised = i < nodes / 4 && j < nodes / 4;
			fluid->setFluidHeight(k, raised ? 2.25f : 2.0f);
		}
	fluid->prep();
	return fluid;
}

// Buffers of n floats (and bytes), zeroed, through the engine's allocator.
struct FloorBuffers
{
	explicit FloorBuffers(size_t n) : count(n)
	{
		for (float*& b : floats)
		{
			b = static_cast<float*>(kxAlignedAlloc(n * sizeof(float), 16));
			memset(b, 0, n * sizeof(float));
		}
		for (unsigned char*& b : bytes)
		{
			b = static_cast<unsigned char*>(kxAlignedAlloc(n, 16));
			memset(b, 0, n);
		}
	}
	~FloorBuffers()
	{
		for (float* b : floats)
			kxAlignedFree(b);
		for (unsigned char* b : bytes)
			kxAlignedFree(b);
	}
	size_t count;
	float* floats[9];         // eta, u, v, ground in; eta, u, v, surface, fill ratio out
	unsigned char* bytes[2];  // flags in, flags out
};

// One pass of a step's memory traffic with trivial arithmetic.
void floorPass(FloorBuffers& b)
{
	const float* __restrict eta = b.floats[0];
	const float* __restrict u = b.floats[1];
	const float* __restrict v = b.floats[2];
	const float* __restrict ground = b.floats[3];
	float* __restrict etaNext = b.floats[4];
	float* __restrict uNext = b.floats[5];
	float* __restrict vNext = b.floats[6];
	float* __restrict h = b.floats[7];
	float* __restrict fill = b.floats[8];
	const unsigned char* __restrict flags = b.bytes[0];
	unsigned char* __restrict flagsNext = b.bytes[1];
	for (size_t k = 0; k < b.count; k++)
	{
		etaNext[k] = eta[k] + u[k];
		uNext[k] = u[k] + v[k];
		vNext[k] = v[k] + eta[k];
		h[k] = ground[k] + eta[k];
		fill[k] = ground[k];
		flagsNext[k] = flags[k] ^ 1;
	}
	benchmark::ClobberMemory();
}

// Best time per node of the floor pass on this thread, measured once per
// grid size and kept for the run.
double floorNsPerCell(int nodes)
{
	static std::map<int, double> measured;
	const auto found = measured.find(nodes);
	if (found != measured.end())
		return found->second;
	const size_t cells = size_t(nodes) * size_t(nodes);
	FloorBuffers buffers(cells);
	floorPass(buffers);
	const int passes = int(kxMax<size_t>(5, 200000000 / (cells * 40)));
	double best = 1e30;
	for (int p = 0; p < passes; p++)
	{
		const auto start = std::chrono::steady_clock::now();
		floorPass(buffers);
		const auto stop = std::chrono::steady_clock::now();
		best = kxMin(best, std::chrono::duration<double, std::nano>(stop - start).count() / double(cells));
	}
	measured[nodes] = best;
	return best;
}

void BM_PredictMotion(benchmark::State& state)
{
	const int nodes = int(state.range(0));
	const kxHfFluid::Scheme scheme = state.range(1) ? kxHfFluid::Scheme::Conservative : kxHfFluid::Scheme::Advective;
	const int workers = int(state.range(2));
	const double floor = floorNsPerCell(nodes);
	StdoutToNull quiet;
	std::unique_ptr<kxHfFluid> fluid = makeSloshingPool(nodes, scheme, workers);
	const auto start = std::chrono::steady_clock::now();
	for ([[maybe_unused]] auto _ : state)
	{
		fluid->predictMotion(kStep);
		benchmark::ClobberMemory();
	}
	const auto stop = std::chrono::steady_clock::now();
	const double cells = double(nodes) * double(nodes);
	const double perCell =
		std::chrono::duration<double, std::nano>(stop - start).count() / (double(state.iterations()) * cells);
	state.counters["courant"] = double(fluid->courantNumber(kStep));
	state.counters["per_cell_ns"] = perCell;
	state.counters["floor_ns"] = floor;
	state.counters["of_floor"] = perCell / floor;
}
}  // namespace

BENCHMARK(BM_PredictMotion)
	->ArgNames({"nodes", "conservative", "workers"})
	->ArgsProduct({{100, 500, 2000}, {0, 1}, {1, 4}})
	->UseRealTime()
	->Unit(benchmark::kMicrosecond);
