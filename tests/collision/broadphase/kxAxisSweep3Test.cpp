/*
 * Checks the sweep-and-prune broadphase in its 16-bit and 32-bit forms. The first tests use small
 * hand-placed scenes to pin down quantisation, pair order, handle reuse, clamping and a full pool.
 * Two more cover ray and box queries with and without the accelerator. Last, a templated driver
 * applies the same random changes to two sweeps with different pair caches and compares both with
 * a brute-force overlap test. Proxies are compared through their unique ids, which makes the
 * results independent of cache order.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "collision/broadphase/kx32BitAxisSweep3.h"
#include "collision/broadphase/kxAxisSweep3.h"
#include "collision/broadphase/kxHashedOverlappingPairCache.h"
#include "collision/broadphase/kxSortedOverlappingPairCache.h"
#include "collision/BroadphaseTestSupport.h"

namespace
{
// Being a set, this ignores the order in which a cache stores its pairs, but it also hides
// duplicates; where those matter, the pair count is checked separately.
typedef std::set<std::pair<int, int>> IdPairs;

const short kGroup = 1;
// All bits are set, so the mask accepts any group.
const short kAllMask = -1;

// With this world box and 16-bit positions one world unit is one position,
// so quantised values read directly (minima even, maxima odd).
const kxVector3 kUnitWorldMin(0, 0, 0);
// An extent of 65535 matches the largest 16-bit position, which makes the scale factor exactly 1.
const kxVector3 kUnitWorldMax(65535, 65535, 65535);

IdPairs pairIds(const kxOverlappingPairCache* cache)
{
	IdPairs ids;
	const kxBroadphasePair* pairs = cache->getOverlappingPairArrayPtr();
	for (int i = 0; i < cache->getNumOverlappingPairs(); i++)
	{
		// Each pair must hold the smaller id first, so the expected sets in the tests can be
		// written in one fixed order.
		EXPECT_LT(pairs[i].m_proxy0->m_uniqueId, pairs[i].m_proxy1->m_uniqueId);
		ids.insert(std::make_pair(pairs[i].m_proxy0->m_uniqueId, pairs[i].m_proxy1->m_uniqueId));
	}
	return ids;
}

kxBroadphaseProxy* addBox(kxBroadphaseInterface& bp, const kxVector3& mi, const kxVector3& mx,
						  CountingDispatcher* dispatcher = nullptr)
{
	return bp.createProxy(mi, mx, SHAPE_BOX, nullptr, kGroup, kAllMask, dispatcher, nullptr);
}

struct CountingAabbCallback : public kxBroadphaseRayCallback
{
	std::map<int, int> seen;  // unique id -> times reported
	bool process(const kxBroadphaseProxy* proxy) override
	{
		seen[proxy->m_uniqueId]++;
		return true;
	}
};

// Fills the direction data of a ray callback as the collision world does.
void prepareRay(kxBroadphaseRayCallback& callback, const kxVector3& from, const kxVector3& to)
{
	// The two points must differ, since a zero vector has no direction. For the ray from (0, 90,
	// 0) to (1, 90, 0) the direction is (1, 0, 0), the inverse is 1 on x and KX_LARGE_FLOAT on y
	// and z, all signs are 0 and m_lambdaMax is 1, the length of the ray.
	const kxVector3 dir = (to - from).normalized();
	for (int i = 0; i < 3; i++)
	{
		callback.m_rayDirectionInverse[i] = dir[i] == 0 ? KX_LARGE_FLOAT : 1 / dir[i];
		callback.m_signs[i] = callback.m_rayDirectionInverse[i] < 0 ? 1 : 0;
	}
	callback.m_lambdaMax = dir.dot(to - from);
}

// Segment against a box grown by g, slab test in double precision.
bool segmentHitsBox(const kxVector3& from, const kxVector3& to, const kxVector3& mi, const kxVector3& mx, double g)
{
	// The part of the segment inside all slabs so far, as fractions of its length. Going from x =
	// 0 to x = 10 past a box spanning 4 to 6 narrows it to 0.4 and 0.6. A negative g shrinks the
	// box instead of growing it.
	double t0 = 0, t1 = 1;
	for (int i = 0; i < 3; i++)
	{
		const double d = double(to[i]) - double(from[i]);
		const double lo = double(mi[i]) - g, hi = double(mx[i]) + g;
		if (d == 0)
		{
			// The segment runs parallel to this slab, so it is inside for its whole length or not
			// at all, and dividing by d is not possible.
			if (from[i] < lo || from[i] > hi)
				return false;
			continue;
		}
		double ta = (lo - from[i]) / d, tb = (hi - from[i]) / d;
		if (ta > tb)
			std::swap(ta, tb);
		t0 = std::max(t0, ta);
		t1 = std::min(t1, tb);
		if (t0 > t1)
			return false;
	}
	return true;
}
}  // namespace

TEST(kxAxisSweep3, ExactlyTouchingBoxesPairAndOneQuantumApartDoNot)
{
	kxAxisSweep3 sweep(kUnitWorldMin, kUnitWorldMax, 8);
	kxBroadphaseProxy* a = addBox(sweep, kxVector3(10, 10, 10), kxVector3(20, 20, 20));
	// b's minimum 20 quantises to 20, a's maximum to 21: they overlap.
	kxBroadphaseProxy* b = addBox(sweep, kxVector3(20, 10, 10), kxVector3(30, 20, 20));
	EXPECT_EQ(sweep.getOverlappingPairCache()->getNumOverlappingPairs(), 1);

	// The next even position 22 lies beyond a's maximum 21.
	sweep.setAabb(b, kxVector3(22, 10, 10), kxVector3(30, 20, 20), nullptr);
	EXPECT_EQ(sweep.getOverlappingPairCache()->getNumOverlappingPairs(), 0);
	// 21 still truncates onto 20.
	sweep.setAabb(b, kxVector3(21, 10, 10), kxVector3(30, 20, 20), nullptr);
	EXPECT_EQ(sweep.getOverlappingPairCache()->getNumOverlappingPairs(), 1);

	// Same on another axis, touching from below this time.
	sweep.setAabb(b, kxVector3(10, 0, 10), kxVector3(20, 10, 20), nullptr);
	EXPECT_EQ(sweep.getOverlappingPairCache()->getNumOverlappingPairs(), 1);
	// Here 9 is already odd and stays 9, below a's minimum of 10. The maximum of 10 used just
	// before became 11 and so reached it.
	sweep.setAabb(b, kxVector3(10, 0, 10), kxVector3(20, 9, 20), nullptr);
	EXPECT_EQ(sweep.getOverlappingPairCache()->getNumOverlappingPairs(), 0);
	sweep.destroyProxy(a, nullptr);
	sweep.destroyProxy(b, nullptr);
}

TEST(kxAxisSweep3, ThreeOverlappingBoxesGiveThreePairsSmallerIdFirst)
{
	kxAxisSweep3 sweep(kxVector3(-1000, -1000, -1000), kxVector3(1000, 1000, 1000), 32766);
	kxBroadphaseProxy* p[3];
	p[0] = addBox(sweep, kxVector3(0, 0, 0), kxVector3(2, 2, 2));
	p[1] = addBox(sweep, kxVector3(1, 1, 1), kxVector3(3, 3, 3));
	p[2] = addBox(sweep, kxVector3(1.5f, 0.5f, 1), kxVector3(2.5f, 2.5f, 2.5f));
	// Ids start at 1 and follow the order of creation on a fresh sweep; the expected pairs below
	// depend on that.
	EXPECT_EQ(p[0]->m_uniqueId, 1);
	EXPECT_EQ(p[1]->m_uniqueId, 2);
	EXPECT_EQ(p[2]->m_uniqueId, 3);
	EXPECT_EQ(pairIds(sweep.getOverlappingPairCache()), (IdPairs{{1, 2}, {1, 3}, {2, 3}}));

	// The default cache gives up both pairs of the third box within setAabb, with no call to
	// calculateOverlappingPairs in between.
	sweep.setAabb(p[2], kxVector3(500, 500, 500), kxVector3(501, 501, 501), nullptr);
	EXPECT_EQ(pairIds(sweep.getOverlappingPairCache()), (IdPairs{{1, 2}}));
	for (kxBroadphaseProxy* proxy : p)
		sweep.destroyProxy(proxy, nullptr);
}

TEST(kxAxisSweep3, RemovedHandleLosesItsPairsAndIsReusedFirst)
{
	CountingDispatcher dispatcher;
	kxAxisSweep3 sweep(kxVector3(-100, -100, -100), kxVector3(100, 100, 100), 16);
	kxBroadphaseProxy* a = addBox(sweep, kxVector3(0, 0, 0), kxVector3(2, 2, 2));
	kxBroadphaseProxy* b = addBox(sweep, kxVector3(1, 1, 1), kxVector3(3, 3, 3));
	kxBroadphaseProxy* c = addBox(sweep, kxVector3(1, 0, 0), kxVector3(4, 1, 1));
	kxOverlappingPairCache* cache = sweep.getOverlappingPairCache();
	ASSERT_EQ(cache->getNumOverlappingPairs(), 3);
	// Gives each of the three pairs an algorithm, so that the frees counted below show which pairs
	// were removed.
	for (int i = 0; i < cache->getNumOverlappingPairs(); i++)
		cache->getOverlappingPairArray()[i].m_algorithm = dispatcher.newAlgorithm();

	const int bId = b->m_uniqueId;
	sweep.destroyProxy(b, &dispatcher);
	EXPECT_EQ(pairIds(cache), (IdPairs{{a->m_uniqueId, c->m_uniqueId}}));
	// b took part in two of the three pairs, so two algorithms are freed, while the pair of a and
	// c keeps its own.
	EXPECT_EQ(dispatcher.m_freed, 2);
	EXPECT_EQ(sweep.getNumHandles(), 2);

	// Last released, first reused; the new box pairs as a fresh proxy.
	kxBroadphaseProxy* d = addBox(sweep, kxVector3(3.5f, 0.5f, 0.5f), kxVector3(5, 2, 2));
	EXPECT_EQ(d->m_uniqueId, bId);
	EXPECT_EQ(d, b);
	// d starts at x = 3.5, beyond a's maximum of 2 but inside c, which reaches 4, so c is its
	// single partner.
	EXPECT_EQ(pairIds(cache), (IdPairs{{a->m_uniqueId, c->m_uniqueId}, {d->m_uniqueId, c->m_uniqueId}}));

	sweep.destroyProxy(a, &dispatcher);
	sweep.destroyProxy(c, &dispatcher);
	sweep.destroyProxy(d, &dispatcher);
	EXPECT_EQ(cache->getNumOverlappingPairs(), 0);
	// The third algorithm went with the pair of a and c. The pair of d and c was never given one,
	// so the counts meet at 3.
	EXPECT_EQ(dispatcher.m_freed, dispatcher.m_allocated);
	// With every handle back, resetPool restores the first-free order.
	sweep.resetPool(&dispatcher);
	// The handles came back in the order 1, 3, 2. Reusing the last released would give 2 here, so
	// getting 1 shows that the reset took effect.
	EXPECT_EQ(addBox(sweep, kxVector3(0, 0, 0), kxVector3(1, 1, 1))->m_uniqueId, 1);
}

TEST(kxAxisSweep3, BoxesBeyondTheWorldClampOntoItsFacesAndStillPair)
{
	kxAxisSweep3 sweep(kxVector3(-1000, -1000, -1000), kxVector3(1000, 1000, 1000), 32766);
	// The cast to the handle type gives access to the edge indices: m_minEdges[0] is the position
	// of the box's lower x edge in the edge array of axis 0.
	kxAxisSweep3::Handle* a =
		static_cast<kxAxisSweep3::Handle*>(addBox(sweep, kxVector3(1000, 0, 0), kxVector3(1010, 1, 1)));
	kxAxisSweep3::Handle* b =
		static_cast<kxAxisSweep3::Handle*>(addBox(sweep, kxVector3(1200, 0.5f, 0.5f), kxVector3(1300, 2, 2)));
	EXPECT_EQ(sweep.getEdges(0)[a->m_minEdges[0]].m_pos, 0xFFFE);
	EXPECT_EQ(sweep.getEdges(0)[a->m_maxEdges[0]].m_pos, 0xFFFF);
	EXPECT_EQ(sweep.getEdges(0)[b->m_minEdges[0]].m_pos, 0xFFFE);
	// The boxes are 190 units apart in x, but b's clamped minimum 0xFFFE is not above a's clamped
	// maximum 0xFFFF. They also overlap in y and z, so they pair.
	EXPECT_EQ(pairIds(sweep.getOverlappingPairCache()), (IdPairs{{a->m_uniqueId, b->m_uniqueId}}));

	// Below the world: minima and maxima clamp to 0 and 1.
	unsigned short q[3];
	// The last argument selects the kind of bound: 0 quantises a minimum and leaves the result
	// even, 1 quantises a maximum and leaves it odd.
	sweep.quantize(q, kxVector3(-5000, -1000, 1e9f), 0);
	EXPECT_EQ(q[0], 0);
	EXPECT_EQ(q[1], 0);
	EXPECT_EQ(q[2], 0xFFFE);
	sweep.quantize(q, kxVector3(-5000, 0, 1e9f), 1);
	EXPECT_EQ(q[0], 1);
	EXPECT_EQ(q[1], (unsigned short)(32767 | 1));  // 1000 * 65535 / 2000 = 32767.5
	EXPECT_EQ(q[2], 0xFFFF);
	sweep.destroyProxy(a, nullptr);
	sweep.destroyProxy(b, nullptr);
}

TEST(kxAxisSweep3, CreateReturnsNullWhenAllHandlesAreTaken)
{
	kxAxisSweep3 sweep(kxVector3(-10, -10, -10), kxVector3(10, 10, 10), 3);
	kxBroadphaseProxy* p[3];
	for (int i = 0; i < 3; i++)
		p[i] = addBox(sweep, kxVector3(0, 0, 0), kxVector3(1, 1, 1));
	// A failed creation must leave the handle count and the pairs as they were, which the next two
	// checks confirm.
	EXPECT_EQ(addBox(sweep, kxVector3(0, 0, 0), kxVector3(1, 1, 1)), nullptr);
	EXPECT_EQ(sweep.getNumHandles(), 3);
	EXPECT_EQ(sweep.getOverlappingPairCache()->getNumOverlappingPairs(), 3);
	sweep.destroyProxy(p[1], nullptr);
	kxBroadphaseProxy* again = addBox(sweep, kxVector3(0, 0, 0), kxVector3(1, 1, 1));
	// The reused handle has the same address, so p[1] is valid again and the loop at the end also
	// destroys the new box.
	EXPECT_EQ(again, p[1]);
	EXPECT_EQ(sweep.getOverlappingPairCache()->getNumOverlappingPairs(), 3);
	for (int i = 0; i < 3; i++)
		sweep.destroyProxy(p[i], nullptr);
}

TEST(kxAxisSweep3, QueriesWithoutAcceleratorWalkEveryProxyOnce)
{
	kxAxisSweep3 sweep(kxVector3(-100, -100, -100), kxVector3(100, 100, 100), 16, nullptr, true);
	std::vector<kxBroadphaseProxy*> proxies;
	proxies.reserve(6);
	for (int i = 0; i < 6; i++)
		proxies.push_back(addBox(sweep, kxVector3(10.f * i, 0, 0), kxVector3(10.f * i + 5, 5, 5)));

	// A ray nowhere near any box still reports each proxy exactly once.
	CountingAabbCallback rayCallback;
	prepareRay(rayCallback, kxVector3(0, 90, 0), kxVector3(1, 90, 0));
	sweep.rayTest(kxVector3(0, 90, 0), kxVector3(1, 90, 0), rayCallback);
	// All six boxes lie at y = 5 or below and the ray at y = 90, so the reports come from walking
	// the proxies and not from a hit test.
	ASSERT_EQ(rayCallback.seen.size(), 6u);
	for (const auto& entry : rayCallback.seen)
		EXPECT_EQ(entry.second, 1);

	// A box query touching the face x = 25 of the third box and overlapping the fourth.
	CountingAabbCallback boxCallback;
	// The third box spans x = 20 to 25 and the fourth 30 to 35. Ids are one above the loop index,
	// hence 3 and 4.
	sweep.aabbTest(kxVector3(25, 1, 1), kxVector3(32, 2, 2), boxCallback);
	EXPECT_EQ(boxCallback.seen, (std::map<int, int>{{3, 1}, {4, 1}}));
	for (kxBroadphaseProxy* proxy : proxies)
		sweep.destroyProxy(proxy, nullptr);
}

TEST(kxAxisSweep3, AcceleratedQueriesFindWhatTheBoxesTouch)
{
	TestRandom random(99);
	kxAxisSweep3 sweep(kxVector3(-100, -100, -100), kxVector3(100, 100, 100), 400);
	std::vector<kxBroadphaseProxy*> proxies;
	for (int i = 0; i < 300; i++)
	{
		// The largest corner is 80 + 8 = 88, so even after the small moves no box reaches the
		// world faces and clamping plays no part.
		const kxVector3 mi(random.uniform(-90, 80), random.uniform(-90, 80), random.uniform(-90, 80));
		const kxVector3 ext(random.uniform(0.5f, 8), random.uniform(0.5f, 8), random.uniform(0.5f, 8));
		proxies.push_back(addBox(sweep, mi, mi + ext));
	}
	// Small moves make the accelerator enlarge its leaves.
	for (int i = 0; i < 300; i += 2)
	{
		const kxVector3 d(random.uniform(-0.2f, 0.2f), random.uniform(-0.2f, 0.2f), 0);
		sweep.setAabb(proxies[size_t(i)], proxies[size_t(i)]->m_aabbMin + d, proxies[size_t(i)]->m_aabbMax + d,
					  nullptr);
	}
	// Reported sets lie between the exact boxes and the boxes grown by the
	// accelerator's leaf margin.
	const double margin = 0.05 + 1e-3;
	for (int q = 0; q < 40; q++)
	{
		const kxVector3 from(random.uniform(-100, 100), random.uniform(-100, 100), random.uniform(-100, 100));
		const kxVector3 to(random.uniform(-100, 100), random.uniform(-100, 100), random.uniform(-100, 100));
		CountingAabbCallback ray;
		prepareRay(ray, from, to);
		sweep.rayTest(from, to, ray);
		CountingAabbCallback box;
		const kxVector3 bmin = from, bmax = from + kxVector3(15, 15, 15);
		sweep.aabbTest(bmin, bmax, box);
		for (kxBroadphaseProxy* proxy : proxies)
		{
			const int id = proxy->m_uniqueId;
			// The box is shrunk by 1e-3 here, so the ray has to report proxies it clearly enters.
			// Those it hits only between the shrunk and the grown box may be reported or not,
			// which keeps rounding from failing the test.
			if (segmentHitsBox(from, to, proxy->m_aabbMin, proxy->m_aabbMax, -1e-3))
			{
				EXPECT_EQ(ray.seen.count(id), 1u) << "ray " << q << " missed proxy " << id;
			}
			if (!segmentHitsBox(from, to, proxy->m_aabbMin, proxy->m_aabbMax, margin))
			{
				EXPECT_EQ(ray.seen.count(id), 0u) << "ray " << q << " reported far proxy " << id;
			}
			const kxVector3 grow = kxVector3(1, 1, 1) * float(margin);
			const bool exact = kxTestAabbAgainstAabb2(bmin, bmax, proxy->m_aabbMin, proxy->m_aabbMax);
			const bool grown = kxTestAabbAgainstAabb2(bmin, bmax, proxy->m_aabbMin - grow, proxy->m_aabbMax + grow);
			// Both checks are implications: an exact overlap must have been reported once, and
			// anything reported must overlap the grown box.
			EXPECT_TRUE(!exact || box.seen.count(id) == 1u);
			EXPECT_TRUE(grown || box.seen.count(id) == 0u);
		}
		// The accelerator must not report a proxy twice for one ray.
		for (const auto& entry : ray.seen)
			EXPECT_EQ(entry.second, 1);
	}
	for (kxBroadphaseProxy* proxy : proxies)
		sweep.destroyProxy(proxy, nullptr);
}

namespace
{
// Drives identical random scenes through a sweep with the hashed cache and
// one with the sorted (deferred) cache, validates both caches after every
// change and checks them against the all-pairs overlap of the quantised
// boxes after every step.
template <typename Sweep, typename IndexType>
void crossCheckAgainstBruteForce(uint32_t seed)
{
	const kxVector3 worldMin(-60, -60, -60), worldMax(60, 60, 60);
	// Declared before the sweep that receives its address, so that it is destroyed after that
	// sweep.
	kxSortedOverlappingPairCache sortedCache;
	Sweep hashed(worldMin, worldMax, 200);
	Sweep sorted(worldMin, worldMax, 200, &sortedCache);
	TestRandom random(seed);
	CountingDispatcher dispatcher;

	struct Item
	{
		kxBroadphaseProxy* h;
		kxBroadphaseProxy* s;
	};
	std::vector<Item> items;
	auto validCaches = [&]()
	{ return hashed.getOverlappingPairCache()->validate() && sorted.getOverlappingPairCache()->validate(); };
	auto randomBox = [&](kxVector3& mi, kxVector3& mx)
	{
		// Some boxes poke out of the world box to exercise clamping.
		mi = kxVector3(random.uniform(-65, 60), random.uniform(-65, 60), random.uniform(-65, 60));
		// Extents start at 0, so flat boxes occur, but the maximum never falls below the minimum.
		mx = mi + kxVector3(random.uniform(0, 9), random.uniform(0, 9), random.uniform(0, 9));
	};
	auto add = [&]()
	{
		kxVector3 mi, mx;
		randomBox(mi, mx);
		Item item{addBox(hashed, mi, mx, &dispatcher), addBox(sorted, mi, mx, &dispatcher)};
		// Both sweeps see the same creations and removals in the same order, so they must hand out
		// equal ids. Comparing the two caches by id rests on this.
		ASSERT_EQ(item.h->m_uniqueId, item.s->m_uniqueId);
		ASSERT_TRUE(validCaches());
		items.push_back(item);
	};
	for (int i = 0; i < 120; i++)
		add();

	for (int step = 0; step < 150; step++)
	{
		// A few percent move coherently, a few jump, one may be replaced.
		for (size_t i = 0; i < items.size(); i++)
		{
			// Out of 100 values, 0 to 7 shift the box, 8 and 9 place it anew, and the other 90
			// leave it where it is.
			const int r = random.below(100);
			kxVector3 mi = items[i].h->m_aabbMin, mx = items[i].h->m_aabbMax;
			if (r < 8)
			{
				const kxVector3 d(random.uniform(-1, 1), random.uniform(-1, 1), random.uniform(-1, 1));
				const kxVector3 grow(random.uniform(-0.3f, 0.3f), random.uniform(-0.3f, 0.3f), 0);
				mi += d;
				mx += d + grow;
				// A thin box can lose up to 0.3 in x or y through grow. Without this its maximum
				// could end up below its minimum.
				mx.setMax(mi);
			}
			else if (r < 10)
				randomBox(mi, mx);
			else
				continue;
			hashed.setAabb(items[i].h, mi, mx, &dispatcher);
			sorted.setAabb(items[i].s, mi, mx, &dispatcher);
			ASSERT_TRUE(validCaches()) << "step " << step;
		}
		if (random.below(4) == 0)
		{
			const size_t victim = size_t(random.below(int(items.size())));
			hashed.destroyProxy(items[victim].h, &dispatcher);
			sorted.destroyProxy(items[victim].s, &dispatcher);
			// Fills the gap with the last item. The removal comes before the new box is added, so
			// the number of proxies stays at 120, within the 200 handles.
			items[victim] = items.back();
			items.pop_back();
			ASSERT_TRUE(validCaches()) << "step " << step;
			add();
		}
		// The sorted cache settles its pairs in this call, so it has to run before the sets are
		// compared.
		hashed.calculateOverlappingPairs(&dispatcher);
		sorted.calculateOverlappingPairs(&dispatcher);
		ASSERT_TRUE(validCaches()) << "step " << step;

		IdPairs expected;
		for (size_t i = 0; i < items.size(); i++)
		{
			IndexType mi0[3], mx0[3];
			// The expected pairs come from quantised bounds, not from the float boxes: rounding to
			// positions can make boxes overlap that are slightly apart. Both sweeps share one
			// world box, so the positions from the hashed one serve for both.
			hashed.quantize(mi0, items[i].h->m_aabbMin, 0);
			hashed.quantize(mx0, items[i].h->m_aabbMax, 1);
			for (size_t j = i + 1; j < items.size(); j++)
			{
				IndexType mi1[3], mx1[3];
				hashed.quantize(mi1, items[j].h->m_aabbMin, 0);
				hashed.quantize(mx1, items[j].h->m_aabbMax, 1);
				bool overlap = true;
				for (int a = 0; a < 3; a++)
					overlap = overlap && mi0[a] <= mx1[a] && mi1[a] <= mx0[a];
				if (overlap)
				{
					const int id0 = items[i].h->m_uniqueId, id1 = items[j].h->m_uniqueId;
					// Smaller id first, the order that pairIds requires of the caches. It has to
					// be sorted out here because reused ids do not follow the order of items.
					expected.insert(std::make_pair(std::min(id0, id1), std::max(id0, id1)));
				}
			}
		}
		ASSERT_EQ(pairIds(hashed.getOverlappingPairCache()), expected) << "step " << step;
		ASSERT_EQ(pairIds(sorted.getOverlappingPairCache()), expected) << "step " << step;
		// Each pair exactly once after the deferred pass.
		ASSERT_EQ(sortedCache.getNumOverlappingPairs(), int(expected.size()));
	}
	for (const Item& item : items)
	{
		hashed.destroyProxy(item.h, &dispatcher);
		sorted.destroyProxy(item.s, &dispatcher);
	}
}
}  // namespace

TEST(kxAxisSweep3, HashedAndSortedCachesAgreeWithBruteForceOverRandomMoves)
{
	// Where assertions are checked, the ray accelerator validates its trees
	// after every change.
	crossCheckAgainstBruteForce<kxAxisSweep3, unsigned short>(12345);
}

TEST(kx32BitAxisSweep3, HashedAndSortedCachesAgreeWithBruteForceOverRandomMoves)
{
	// IndexType has to be the type quantize writes for this sweep, here unsigned int instead of
	// unsigned short.
	crossCheckAgainstBruteForce<kx32BitAxisSweep3, unsigned int>(777);
}
