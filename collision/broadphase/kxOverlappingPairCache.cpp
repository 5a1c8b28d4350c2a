/*
 * Supplies the parts that concrete pair caches share: dropping or cleaning the pairs of one proxy,
 * and releasing a pair's algorithm. The per-proxy operations are small visitors handed to the
 * virtual processAllOverlappingPairs, so each cache removes pairs in its own way.
 */
#include "collision/broadphase/kxOverlappingPairCache.h"

#include "collision/dispatch/kxCollisionAlgorithm.h"
#include "collision/dispatch/kxDispatcher.h"

int gAddedPairs = 0;
int gRemovePairs = 0;
int gFindPairs = 0;
int gOverlappingPairs = 0;

namespace
{
// Asks for the removal of every pair that has the given proxy on either side.
class RemovePairCallback : public kxOverlapCallback
{
	kxBroadphaseProxy* m_obsoleteProxy;

public:
	explicit RemovePairCallback(kxBroadphaseProxy* obsoleteProxy) : m_obsoleteProxy(obsoleteProxy) {}
	bool processOverlap(kxBroadphasePair& pair) override
	{
		return pair.m_proxy0 == m_obsoleteProxy || pair.m_proxy1 == m_obsoleteProxy;
	}
};

// Frees the algorithms of the pairs that have the given proxy; keeps the pairs.
class CleanPairCallback : public kxOverlapCallback
{
	kxBroadphaseProxy* m_cleanProxy;
	kxOverlappingPairCache* m_pairCache;
	kxDispatcher* m_dispatcher;

public:
	CleanPairCallback(kxBroadphaseProxy* cleanProxy, kxOverlappingPairCache* pairCache, kxDispatcher* dispatcher)
		: m_cleanProxy(cleanProxy), m_pairCache(pairCache), m_dispatcher(dispatcher)
	{
	}
	bool processOverlap(kxBroadphasePair& pair) override
	{
		if (pair.m_proxy0 == m_cleanProxy || pair.m_proxy1 == m_cleanProxy)
			m_pairCache->cleanOverlappingPair(pair, m_dispatcher);
		// False keeps the pair in the cache, so the walk simply moves on to the next one.
		return false;
	}
};
}  // namespace

void kxOverlappingPairCache::removeOverlappingPairsContainingProxy(kxBroadphaseProxy* proxy, kxDispatcher* dispatcher)
{
	RemovePairCallback removeCallback(proxy);
	processAllOverlappingPairs(&removeCallback, dispatcher);
}

void kxOverlappingPairCache::cleanProxyFromPairs(kxBroadphaseProxy* proxy, kxDispatcher* dispatcher)
{
	CleanPairCallback cleanCallback(proxy, this, dispatcher);
	processAllOverlappingPairs(&cleanCallback, dispatcher);
}

// The destructor is called explicitly, and not through delete, because the memory goes back to the
// dispatcher. Without a dispatcher the algorithm stays attached and the answer is false. Clearing
// the pointer makes a second call on the same pair harmless.
bool kxOverlappingPairCache::destroyPairAlgorithm(kxBroadphasePair& pair, kxDispatcher* dispatcher)
{
	if (!pair.m_algorithm || !dispatcher)
		return false;
	pair.m_algorithm->~kxCollisionAlgorithm();
	dispatcher->freeCollisionAlgorithm(pair.m_algorithm);
	pair.m_algorithm = nullptr;
	return true;
}
