// Broadphase costs: sweep-and-prune updates under coherent motion, and the
// box tree's ray and box queries.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "collision/broadphase/kxAxisSweep3.h"
#include "collision/broadphase/kxDbvt.h"

namespace
{
// Times how the sweep-and-prune broadphase keeps its pairs current and how the box tree answers
// queries, on seeded random boxes at constant density. The sweep benchmark creates its proxies
// once, then each iteration moves a few and recomputes the pairs. The tree benchmarks share
// fillTree and count reported leaves through CountLeaves. Setup stays outside the timed loops. The
// random source is an xorshift generator, so its seed must not be zero: a zero state would stay
// zero.
class Random
{
	uint32_t m_state;

public:
	explicit Random(uint32_t seed) : m_state(seed) {}
	float uniform(float lo, float hi)
	{
		m_state ^= m_state << 13;
		m_state ^= m_state >> 17;
		m_state ^= m_state << 5;
		// The top 24 bits fit a float exactly and are scaled by 2^-24, so the factor on hi - lo
		// lies in [0, 1).
		return lo + (hi - lo) * float(m_state >> 8) * (1.0f / 16777216.0f);
	}
};

// Even for n = 30000, regionHalf is only about 62, so the moving boxes stay far inside these
// bounds.
const float kWorldHalf = 1000;
const float kBoxSize = 1.5f;

// Half side of the region holding n boxes at a fixed density (about one
// box per 64 cubic units), so that pair counts grow linearly with n.
float regionHalf(int n) { return 0.5f * std::cbrt(64.0f * float(n)); }

struct Mover
{
	kxBroadphaseProxy* proxy;
	kxVector3 velocity;
};

// Arguments: proxy count, accelerator on (1) or off (0). Each iteration is
// one step in which 3% of the proxies move by a small amount.
void BM_SweepCoherentUpdate(benchmark::State& state)
{
	const int n = int(state.range(0));
	const bool accelerator = state.range(1) != 0;
	kxAxisSweep3 sweep(kxVector3(-kWorldHalf, -kWorldHalf, -kWorldHalf), kxVector3(kWorldHalf, kWorldHalf, kWorldHalf),
					   32766, nullptr, !accelerator);
	Random random(1);
	const float half = regionHalf(n);
	std::vector<Mover> movers;
	for (int i = 0; i < n; i++)
	{
		const kxVector3 mi(random.uniform(-half, half), random.uniform(-half, half), random.uniform(-half, half));
		Mover m;
		m.proxy =
			sweep.createProxy(mi, mi + kxVector3(kBoxSize, kBoxSize, kBoxSize), 0, nullptr, 1, -1, nullptr, nullptr);
		m.velocity =
			kxVector3(random.uniform(-0.05f, 0.05f), random.uniform(-0.05f, 0.05f), random.uniform(-0.05f, 0.05f));
		movers.push_back(m);
	}
	// Integer division: 1000 proxies give 30 moves per step, fewer than 34 would give none. The
	// cursor runs on across iterations, so the moves go round all proxies in turn.
	const int movingPerStep = n * 3 / 100;
	size_t cursor = 0;
	for ([[maybe_unused]] auto _ : state)
	{
		for (int k = 0; k < movingPerStep; k++)
		{
			Mover& m = movers[cursor];
			cursor = (cursor + 1) % movers.size();
			kxVector3 mi = m.proxy->m_aabbMin + m.velocity;
			// Past the region's edge only the velocity turns; mi is still applied, and the proxy's
			// next turn steps back.
			for (int a = 0; a < 3; a++)
				if (mi[a] < -half || mi[a] > half)
					m.velocity[a] = -m.velocity[a];
			sweep.setAabb(m.proxy, mi, mi + kxVector3(kBoxSize, kBoxSize, kBoxSize), nullptr);
		}
		sweep.calculateOverlappingPairs(nullptr);
	}
	state.counters["pairs"] = double(sweep.getOverlappingPairCache()->getNumOverlappingPairs());
	state.SetItemsProcessed(int64_t(state.iterations()) * movingPerStep);
	for (Mover& m : movers)
		sweep.destroyProxy(m.proxy, nullptr);
}
BENCHMARK(BM_SweepCoherentUpdate)
	->Args({1000, 1})
	->Args({10000, 1})
	->Args({30000, 1})
	->Args({1000, 0})
	->Args({10000, 0})
	->Args({30000, 0})
	->Unit(benchmark::kMicrosecond);

// The using declaration keeps the base's other Process overloads visible, which the override would
// otherwise hide by name.
struct CountLeaves : kxDbvt::ICollide
{
	using kxDbvt::ICollide::Process;
	int64_t count = 0;
	void Process(const kxDbvtNode*) override { count++; }
};

void fillTree(kxDbvt& tree, int n)
{
	Random random(7);
	const float half = regionHalf(n);
	for (int i = 0; i < n; i++)
	{
		const kxVector3 mi(random.uniform(-half, half), random.uniform(-half, half), random.uniform(-half, half));
		tree.insert(kxDbvtVolume::FromMM(mi, mi + kxVector3(kBoxSize, kBoxSize, kBoxSize)), nullptr);
	}
}

// Argument: leaf count. Each iteration casts one ray across the region.
void BM_DbvtRayTest(benchmark::State& state)
{
	const int n = int(state.range(0));
	kxDbvt tree;
	fillTree(tree, n);
	const float half = regionHalf(n);
	Random random(3);
	CountLeaves hits;
	for ([[maybe_unused]] auto _ : state)
	{
		const kxVector3 from(random.uniform(-half, half), random.uniform(-half, half), -half - 1);
		const kxVector3 to(random.uniform(-half, half), random.uniform(-half, half), half + 1);
		const kxVector3 dir = (to - from).normalized();
		kxVector3 inverse;
		unsigned int signs[3];
		for (int a = 0; a < 3; a++)
		{
			// An axis the ray does not move along gets a huge inverse instead of a division by
			// zero. A component of -0.5 gives inverse -2 and sign 1.
			inverse[a] = dir[a] == 0 ? KX_LARGE_FLOAT : 1 / dir[a];
			signs[a] = inverse[a] < 0 ? 1 : 0;
		}
		// As dir has unit length, the dot product is the length of the segment.
		tree.rayTestInternal(tree.m_root, from, inverse, signs, dir.dot(to - from), kxVector3(0, 0, 0),
							 kxVector3(0, 0, 0), hits);
	}
	state.counters["hits/query"] = double(hits.count) / double(state.iterations());
}
BENCHMARK(BM_DbvtRayTest)->Arg(1000)->Arg(10000)->Arg(30000);

// Argument: leaf count. Each iteration queries one box of side 8.
void BM_DbvtBoxQuery(benchmark::State& state)
{
	const int n = int(state.range(0));
	kxDbvt tree;
	fillTree(tree, n);
	const float half = regionHalf(n);
	Random random(5);
	CountLeaves hits;
	for ([[maybe_unused]] auto _ : state)
	{
		const kxVector3 mi(random.uniform(-half, half), random.uniform(-half, half), random.uniform(-half, half));
		// A leaf is hit when its minimum corner lies within a span of 8 + 1.5 = 9.5 per axis, so
		// away from the region's faces about 9.5^3 / 64, or 13 hits, are expected.
		kxDbvt::collideTV(tree.m_root, kxDbvtVolume::FromMM(mi, mi + kxVector3(8, 8, 8)), hits);
	}
	state.counters["hits/query"] = double(hits.count) / double(state.iterations());
}
BENCHMARK(BM_DbvtBoxQuery)->Arg(1000)->Arg(10000)->Arg(30000);
}  // namespace
