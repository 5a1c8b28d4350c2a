/*
 * Exercises the broadphase pair caches on small proxy sets: a hashed cache whose bucket chains
 * must stay in step with its pair array, a sorted cache that defers single removals, and a null
 * cache that stores nothing. The tests add, find, remove and sort pairs through the public calls,
 * then compare the array, the counters and the result of validate(). gRemovePairs and
 * gOverlappingPairs are global, so they are compared with a value read beforehand.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "collision/broadphase/kxHashedOverlappingPairCache.h"
#include "collision/broadphase/kxNullPairCache.h"
#include "collision/broadphase/kxSortedOverlappingPairCache.h"
#include "collision/BroadphaseTestSupport.h"

namespace
{
// Proxies with ids 0..n-1 that collide with everything.
struct ProxySet
{
	// Sized once by the constructor; pairs hold raw pointers to these elements, so the vector must
	// not be resized while a cache uses them.
	std::vector<kxBroadphaseProxy> proxies;
	explicit ProxySet(int n) : proxies(size_t(n))
	{
		for (int i = 0; i < n; i++)
		{
			proxies[size_t(i)].m_uniqueId = i;
			proxies[size_t(i)].m_collisionFilterGroup = 1;
			proxies[size_t(i)].m_collisionFilterMask = -1;
		}
	}
	kxBroadphaseProxy* operator[](int i) { return &proxies[size_t(i)]; }
};

struct RecordingPairCallback : public kxOverlappingPairCallback
{
	int added = 0;
	int removed = 0;
	kxBroadphasePair* addOverlappingPair(kxBroadphaseProxy*, kxBroadphaseProxy*) override
	{
		added++;
		return nullptr;
	}
	void* removeOverlappingPair(kxBroadphaseProxy*, kxBroadphaseProxy*, kxDispatcher*) override
	{
		removed++;
		return nullptr;
	}
	// Left empty, so removals reported through this call would not be counted. The ghost test
	// still expects 7, one single-pair call for each pair taken out.
	void removeOverlappingPairsContainingProxy(kxBroadphaseProxy*, kxDispatcher*) override {}
};

// Collects pairs as (proxy0 id, proxy1 id), so contents compare independently of array order. The
// set merges duplicates; a test that cares about them must check the pair count too.
std::set<std::pair<int, int>> idPairs(kxOverlappingPairCache& cache)
{
	std::set<std::pair<int, int>> ids;
	for (int i = 0; i < cache.getNumOverlappingPairs(); i++)
	{
		const kxBroadphasePair& p = cache.getOverlappingPairArray()[i];
		ids.insert(std::make_pair(p.m_proxy0->m_uniqueId, p.m_proxy1->m_uniqueId));
	}
	return ids;
}
}  // namespace

TEST(kxHashedOverlappingPairCache, PairHashAndBucketsMatchTheWorkedNumbers)
{
	// Key for ids (1, 2) is 131073 before mixing.
	EXPECT_EQ(kxHashedOverlappingPairCache::getHash(1, 2), 1839062798u);
	EXPECT_EQ(kxHashedOverlappingPairCache::getHash(1, 3), 336575418u);
	// Table sizes are powers of two, so hash & (capacity - 1) is the bucket. 1839062798 ends in
	// binary 1110, which gives 0, 2, 6 and 14. Pairs (1, 2) and (1, 3) share a bucket at sizes 2
	// and 4 and part at 8 and 16.
	const unsigned int capacities[4] = {2, 4, 8, 16};
	const unsigned int buckets12[4] = {0, 2, 6, 14};
	const unsigned int buckets13[4] = {0, 2, 2, 10};
	for (int i = 0; i < 4; i++)
	{
		EXPECT_EQ(kxHashedOverlappingPairCache::getHash(1, 2) & (capacities[i] - 1), buckets12[i]);
		EXPECT_EQ(kxHashedOverlappingPairCache::getHash(1, 3) & (capacities[i] - 1), buckets13[i]);
	}
	EXPECT_EQ(kxHashedOverlappingPairCache::getHash(0, 0), 0u);
}

TEST(kxHashedOverlappingPairCache, TableTracksCapacityAndEveryPairStaysFindableThroughGrowth)
{
	ProxySet p(40);
	kxHashedOverlappingPairCache cache;
	EXPECT_EQ(cache.getOverlappingPairArray().capacity(), 2);
	EXPECT_EQ(cache.getHashTableSize(), 2);

	std::vector<std::pair<int, int>> added;
	for (int a = 0; a < 40; a += 3)
		for (int b = a + 1; b < 40; b += 5)
		{
			// The larger id is passed first, so the checks below show that the cache puts the
			// proxies in order.
			kxBroadphasePair* pair = cache.addOverlappingPair(p[b], p[a]);
			ASSERT_NE(pair, nullptr);
			EXPECT_EQ(pair->m_proxy0, p[a]);  // smaller id first
			EXPECT_EQ(pair->m_proxy1, p[b]);
			EXPECT_EQ(pair->m_algorithm, nullptr);
			EXPECT_EQ(pair->m_internalInfo, nullptr);
			added.push_back(std::make_pair(a, b));
			// The bucket mask depends on the table size, so when the array grows the table must be
			// rebuilt with it; validate() after each insert catches chains left from the old size.
			EXPECT_EQ(cache.getHashTableSize(), cache.getOverlappingPairArray().capacity());
			ASSERT_TRUE(cache.validate());
		}
	// Capacity only doubles from 2.
	const int capacity = cache.getOverlappingPairArray().capacity();
	// The loops add 60 pairs, so the capacity ends at 64. A power of two shares no bit with itself
	// minus one.
	EXPECT_EQ(capacity & (capacity - 1), 0);
	EXPECT_EQ(cache.getNumOverlappingPairs(), int(added.size()));

	for (const auto& ab : added)
	{
		kxBroadphasePair* forward = cache.findPair(p[ab.first], p[ab.second]);
		ASSERT_NE(forward, nullptr);
		EXPECT_EQ(forward, cache.findPair(p[ab.second], p[ab.first]));
		// Adding again returns the same pair and adds nothing.
		EXPECT_EQ(cache.addOverlappingPair(p[ab.first], p[ab.second]), forward);
	}
	EXPECT_EQ(cache.getNumOverlappingPairs(), int(added.size()));
	// The smaller id of each added pair is a multiple of 3, so (1, 2) is absent.
	EXPECT_EQ(cache.findPair(p[1], p[2]), nullptr);
}

TEST(kxHashedOverlappingPairCache, RemovalMovesTheLastPairIntoTheHoleAndFreesTheAlgorithm)
{
	ProxySet p(6);
	CountingDispatcher dispatcher;
	kxHashedOverlappingPairCache cache;
	cache.addOverlappingPair(p[0], p[1]);
	cache.addOverlappingPair(p[2], p[3]);
	cache.addOverlappingPair(p[4], p[5]);  // grows the array: earlier pair pointers are stale
	kxBroadphasePair* middle = cache.findPair(p[2], p[3]);
	int marker = 7;
	middle->m_internalInfo = &marker;
	middle->m_algorithm = dispatcher.newAlgorithm();

	const int removeCountBefore = gRemovePairs;
	// Index 1 of 3 goes, so (4, 5) must move down from index 2 and its chain links must follow.
	// The reversed proxies must still find the pair, and the returned marker is its
	// m_internalInfo.
	EXPECT_EQ(cache.removeOverlappingPair(p[3], p[2], &dispatcher), &marker);
	EXPECT_TRUE(cache.validate());
	EXPECT_EQ(gRemovePairs, removeCountBefore + 1);
	EXPECT_EQ(dispatcher.m_destroyed, 1);
	EXPECT_EQ(dispatcher.m_freed, 1);
	ASSERT_EQ(cache.getNumOverlappingPairs(), 2);
	// The former last pair now sits at index 1 and is found there.
	EXPECT_EQ(cache.findPair(p[4], p[5]), &cache.getOverlappingPairArray()[1]);
	EXPECT_EQ(cache.findPair(p[0], p[1]), &cache.getOverlappingPairArray()[0]);
	EXPECT_EQ(cache.findPair(p[2], p[3]), nullptr);
	// Removing an absent pair returns null and changes nothing.
	EXPECT_EQ(cache.removeOverlappingPair(p[2], p[3], &dispatcher), nullptr);
	EXPECT_EQ(cache.getNumOverlappingPairs(), 2);
}

TEST(kxHashedOverlappingPairCache, GroupMaskAndFilterCallbackDecide)
{
	ProxySet p(3);
	kxHashedOverlappingPairCache cache;
	// Each proxy's group must share a bit with the other's mask. For p[0] and p[1], 2 & 2 and 1 &
	// 1 are both non-zero; for p[0] and p[2], 2 & 1 is 0, so the add returns null.
	p[0]->m_collisionFilterGroup = 2;
	p[0]->m_collisionFilterMask = 1;
	p[1]->m_collisionFilterGroup = 1;
	p[1]->m_collisionFilterMask = 2;
	p[2]->m_collisionFilterGroup = 1;
	p[2]->m_collisionFilterMask = 1;  // does not accept group 2
	EXPECT_NE(cache.addOverlappingPair(p[0], p[1]), nullptr);
	EXPECT_EQ(cache.addOverlappingPair(p[0], p[2]), nullptr);

	struct AcceptAll : kxOverlapFilterCallback
	{
		bool needsBroadphaseCollision(kxBroadphaseProxy*, kxBroadphaseProxy*) const override { return true; }
	} acceptAll;
	// The callback replaces the group and mask test rather than adding to it, so the pair refused
	// above now gets in.
	cache.setOverlapFilterCallback(&acceptAll);
	EXPECT_NE(cache.addOverlappingPair(p[0], p[2]), nullptr);
	EXPECT_EQ(cache.getNumOverlappingPairs(), 2);
}

TEST(kxHashedOverlappingPairCache, ProcessAllVisitsTheSwappedInPairAndGhostIsTold)
{
	ProxySet p(8);
	CountingDispatcher dispatcher;
	RecordingPairCallback ghost;
	kxHashedOverlappingPairCache cache;
	cache.setInternalGhostPairCallback(&ghost);
	for (int i = 1; i < 8; i++)
		cache.addOverlappingPair(p[0], p[i]);
	for (int i = 2; i < 8; i++)
		cache.addOverlappingPair(p[1], p[i]);
	EXPECT_EQ(ghost.added, 13);

	// Removing every pair with proxy 0 must not skip any of them.
	cache.removeOverlappingPairsContainingProxy(p[0], &dispatcher);
	// Removal fills the hole with the last pair, so a loop that stepped on after removing would
	// pass over the pair swapped in. 7 of the 13 pairs hold proxy 0.
	EXPECT_TRUE(cache.validate());
	EXPECT_EQ(ghost.removed, 7);
	std::set<std::pair<int, int>> expected;
	for (int i = 2; i < 8; i++)
		expected.insert(std::make_pair(1, i));
	EXPECT_EQ(idPairs(cache), expected);

	// Cleaning frees algorithms but keeps the pairs.
	for (int i = 0; i < cache.getNumOverlappingPairs(); i++)
		cache.getOverlappingPairArray()[i].m_algorithm = dispatcher.newAlgorithm();
	cache.cleanProxyFromPairs(p[3], &dispatcher);
	// Only (1, 3) holds proxy 3. The other five pairs keep their algorithms until the removal by
	// proxy 1 below, which brings freed level with allocated.
	EXPECT_EQ(dispatcher.m_freed, 1);
	EXPECT_EQ(cache.getNumOverlappingPairs(), 6);
	EXPECT_EQ(cache.findPair(p[1], p[3])->m_algorithm, nullptr);
	cache.removeOverlappingPairsContainingProxy(p[1], &dispatcher);
	EXPECT_EQ(cache.getNumOverlappingPairs(), 0);
	EXPECT_EQ(dispatcher.m_freed, dispatcher.m_allocated);
}

TEST(kxHashedOverlappingPairCache, SortReaddsInDescendingIdOrderWithoutAlgorithms)
{
	ProxySet p(6);
	CountingDispatcher dispatcher;
	kxHashedOverlappingPairCache cache;
	cache.addOverlappingPair(p[1], p[2]);
	cache.addOverlappingPair(p[4], p[5]);
	cache.addOverlappingPair(p[1], p[5]);
	cache.addOverlappingPair(p[0], p[3]);
	// Index 0 is (1, 2) before the sort. Sorting takes the pairs out and adds them again, so this
	// algorithm is freed and not carried over.
	cache.getOverlappingPairArray()[0].m_algorithm = dispatcher.newAlgorithm();
	cache.sortOverlappingPairs(&dispatcher);
	EXPECT_TRUE(cache.validate());
	EXPECT_EQ(dispatcher.m_freed, 1);
	// Descending by proxy0 id, then by proxy1 id: (1, 5) precedes (1, 2) because 5 > 2.
	const int expected[4][2] = {{4, 5}, {1, 5}, {1, 2}, {0, 3}};
	ASSERT_EQ(cache.getNumOverlappingPairs(), 4);
	for (int i = 0; i < 4; i++)
	{
		const kxBroadphasePair& pair = cache.getOverlappingPairArray()[i];
		EXPECT_EQ(pair.m_proxy0->m_uniqueId, expected[i][0]);
		EXPECT_EQ(pair.m_proxy1->m_uniqueId, expected[i][1]);
		EXPECT_EQ(pair.m_algorithm, nullptr);
		EXPECT_EQ(cache.findPair(pair.m_proxy0, pair.m_proxy1), &pair);
	}
}

TEST(kxHashedOverlappingPairCache, ValidatorCatchesPairsMovedBehindItsBack)
{
	// Pairs (0, 1) ... (0, 7) in a table of 8 buckets; each case edits the
	// pair array directly, as a stray write would, and leaves the chains as
	// they were.
	ProxySet p(9);
	auto bucket = [](const kxHashedOverlappingPairCache& cache, const kxBroadphasePair& pair)
	{
		return kxHashedOverlappingPairCache::getHash(unsigned(pair.m_proxy0->m_uniqueId),
													 unsigned(pair.m_proxy1->m_uniqueId)) &
			   unsigned(cache.getHashTableSize() - 1);
	};
	struct Case
	{
		const char* what;
		// spare is a proxy used by no pair; otherBucketIndex names a pair whose bucket differs
		// from that of pair 0.
		void (*breakIt)(kxBroadphasePairArray& pairs, kxBroadphaseProxy* spare, int otherBucketIndex);
	};
	const Case cases[] = {
		{"two pairs of different buckets swapped: each chain leads into the other bucket",
		 [](kxBroadphasePairArray& pairs, kxBroadphaseProxy*, int other) { pairs.swap(0, other); }},
		{"a pair's proxy replaced: the pair sits on the chain of another bucket",
		 [](kxBroadphasePairArray& pairs, kxBroadphaseProxy* spare, int) { pairs[0].m_proxy1 = spare; }},
		{"a pair's proxies in the wrong order",
		 [](kxBroadphasePairArray& pairs, kxBroadphaseProxy*, int) { kxSwap(pairs[0].m_proxy0, pairs[0].m_proxy1); }},
	};
	for (const Case& c : cases)
	{
		kxHashedOverlappingPairCache cache;
		for (int i = 1; i < 8; i++)
			cache.addOverlappingPair(p[0], p[i]);
		ASSERT_EQ(cache.getHashTableSize(), 8);
		ASSERT_TRUE(cache.validate());
		kxBroadphasePairArray& pairs = cache.getOverlappingPairArray();
		// Swapping two pairs of the same bucket could leave both on a fitting chain, so a partner
		// from another bucket is needed. The loop relies on one of pairs 1 to 6 being such a
		// partner.
		int other = 1;
		while (bucket(cache, pairs[other]) == bucket(cache, pairs[0]))
			other++;
		c.breakIt(pairs, p[8], other);
		EXPECT_FALSE(cache.validate()) << c.what;
	}
}

TEST(kxSortedOverlappingPairCache, ValidatorCatchesPairsOutOfOrderOrCleared)
{
	ProxySet p(3);
	kxSortedOverlappingPairCache cache;
	cache.addOverlappingPair(p[2], p[1]);
	cache.addOverlappingPair(p[0], p[2]);
	ASSERT_TRUE(cache.validate());
	// Index 1 holds (0, 2); swapped it reads (2, 0) and breaks the smaller-id-first rule. Swapping
	// back restores it, so the null proxy alone causes the second failure.
	kxBroadphasePair& pair = cache.getOverlappingPairArray()[1];
	kxSwap(pair.m_proxy0, pair.m_proxy1);
	EXPECT_FALSE(cache.validate());
	kxSwap(pair.m_proxy0, pair.m_proxy1);
	pair.m_proxy1 = nullptr;
	EXPECT_FALSE(cache.validate());
}

TEST(kxBroadphasePairSortPredicate, NulledPairsSortToTheEnd)
{
	ProxySet p(4);
	kxAlignedObjectArray<kxBroadphasePair> pairs;
	pairs.push_back(kxBroadphasePair(*p[0], *p[1]));
	pairs.push_back(kxBroadphasePair());
	pairs.push_back(kxBroadphasePair(*p[2], *p[3]));
	pairs.push_back(kxBroadphasePair(*p[0], *p[3]));
	// The order becomes (2, 3), (0, 3), (0, 1), then the default pair with its null proxy, so
	// cleared pairs gather at the tail.
	pairs.quickSort(kxBroadphasePairSortPredicate());
	EXPECT_EQ(pairs[0].m_proxy0, p[2]);
	EXPECT_EQ(pairs[1].m_proxy1, p[3]);
	EXPECT_EQ(pairs[2].m_proxy1, p[1]);
	EXPECT_EQ(pairs[3].m_proxy0, nullptr);
}

TEST(kxSortedOverlappingPairCache, DefersRemovalKeepsDuplicatesAndCountsCleans)
{
	ProxySet p(4);
	CountingDispatcher dispatcher;
	kxSortedOverlappingPairCache cache;
	EXPECT_TRUE(cache.hasDeferredRemoval());
	const int overlapping = gOverlappingPairs;
	// Adding does not look for an existing pair, so both calls store (1, 2) and gOverlappingPairs
	// counts it twice.
	cache.addOverlappingPair(p[2], p[1]);
	cache.addOverlappingPair(p[1], p[2]);
	EXPECT_EQ(cache.getNumOverlappingPairs(), 2);
	EXPECT_TRUE(cache.validate());  // duplicates wait for the broadphase's pass
	EXPECT_EQ(gOverlappingPairs, overlapping + 2);
	kxBroadphasePair* found = cache.findPair(p[2], p[1]);
	ASSERT_NE(found, nullptr);
	EXPECT_EQ(found->m_proxy0, p[1]);
	// Removal is deferred: the call returns null and leaves the array alone, so found stays valid
	// below.
	EXPECT_EQ(cache.removeOverlappingPair(p[1], p[2], &dispatcher), nullptr);
	EXPECT_EQ(cache.getNumOverlappingPairs(), 2);

	const int removes = gRemovePairs;
	found->m_algorithm = dispatcher.newAlgorithm();
	cache.cleanOverlappingPair(*found, &dispatcher);
	EXPECT_EQ(found->m_algorithm, nullptr);
	// Cleaning a pair here lowers gRemovePairs by one, whereas removing one from the hashed cache
	// raises it.
	EXPECT_EQ(gRemovePairs, removes - 1);

	// Removal by proxy is immediate, deferred or not.
	cache.removeOverlappingPairsContainingProxy(p[2], &dispatcher);
	EXPECT_EQ(cache.getNumOverlappingPairs(), 0);
	EXPECT_EQ(gOverlappingPairs, overlapping);
}

TEST(kxNullPairCache, KeepsNothing)
{
	ProxySet p(2);
	kxNullPairCache cache;
	EXPECT_EQ(cache.addOverlappingPair(p[0], p[1]), nullptr);
	EXPECT_EQ(cache.findPair(p[0], p[1]), nullptr);
	EXPECT_EQ(cache.getNumOverlappingPairs(), 0);
	// No array exists to point at, so callers must not dereference this without a check.
	EXPECT_EQ(cache.getOverlappingPairArrayPtr(), nullptr);
	EXPECT_TRUE(cache.hasDeferredRemoval());
}
