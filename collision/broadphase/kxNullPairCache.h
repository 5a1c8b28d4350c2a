#ifndef KX_NULL_PAIR_CACHE_H
#define KX_NULL_PAIR_CACHE_H

#include "collision/broadphase/kxOverlappingPairCache.h"

// A pair cache that keeps nothing: for a broadphase whose pairs nobody
// wants (the sweep's ray accelerator). It reports deferred removal, so an
// owning broadphase never asks it to remove pairs by proxy.
class kxNullPairCache : public kxOverlappingPairCache
{
public:
	kxBroadphasePair* addOverlappingPair(kxBroadphaseProxy*, kxBroadphaseProxy*) override { return nullptr; }
	void* removeOverlappingPair(kxBroadphaseProxy*, kxBroadphaseProxy*, kxDispatcher*) override { return nullptr; }

	kxBroadphasePair* getOverlappingPairArrayPtr() override { return nullptr; }
	const kxBroadphasePair* getOverlappingPairArrayPtr() const override { return nullptr; }
	kxBroadphasePairArray& getOverlappingPairArray() override { return m_overlappingPairArray; }
	void cleanOverlappingPair(kxBroadphasePair&, kxDispatcher*) override {}
	int getNumOverlappingPairs() const override { return 0; }
	void setOverlapFilterCallback(kxOverlapFilterCallback*) override {}
	void processAllOverlappingPairs(kxOverlapCallback*, kxDispatcher*) override {}
	kxBroadphasePair* findPair(kxBroadphaseProxy*, kxBroadphaseProxy*) override { return nullptr; }
	bool hasDeferredRemoval() override { return true; }
	void setInternalGhostPairCallback(kxOverlappingPairCallback*) override {}
	void sortOverlappingPairs(kxDispatcher*) override {}

private:
	kxBroadphasePairArray m_overlappingPairArray;  // always empty
};

#endif
