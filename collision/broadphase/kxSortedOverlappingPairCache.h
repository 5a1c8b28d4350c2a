#ifndef KX_SORTED_OVERLAPPING_PAIR_CACHE_H
#define KX_SORTED_OVERLAPPING_PAIR_CACHE_H

#include "collision/broadphase/kxOverlappingPairCache.h"

// Pair cache over a plain array with deferred removal: adding never checks
// for duplicates and removal by pair does nothing; the broadphase sorts the
// array and drops duplicate and no-longer-overlapping pairs in its
// calculateOverlappingPairs pass. Removal by proxy (and by a callback of
// processAllOverlappingPairs) is immediate.
class kxSortedOverlappingPairCache : public kxOverlappingPairCache
{
public:
	kxSortedOverlappingPairCache();
	~kxSortedOverlappingPairCache() override;

	kxBroadphasePair* addOverlappingPair(kxBroadphaseProxy* proxy0, kxBroadphaseProxy* proxy1) override;
	void* removeOverlappingPair(kxBroadphaseProxy* proxy0, kxBroadphaseProxy* proxy1,
								kxDispatcher* dispatcher) override;

	kxBroadphasePair* getOverlappingPairArrayPtr() override
	{
		return m_overlappingPairArray.size() ? &m_overlappingPairArray[0] : nullptr;
	}
	const kxBroadphasePair* getOverlappingPairArrayPtr() const override
	{
		return m_overlappingPairArray.size() ? &m_overlappingPairArray[0] : nullptr;
	}
	kxBroadphasePairArray& getOverlappingPairArray() override { return m_overlappingPairArray; }
	void cleanOverlappingPair(kxBroadphasePair& pair, kxDispatcher* dispatcher) override;
	int getNumOverlappingPairs() const override { return m_overlappingPairArray.size(); }
	void setOverlapFilterCallback(kxOverlapFilterCallback* callback) override { m_overlapFilterCallback = callback; }
	void processAllOverlappingPairs(kxOverlapCallback* callback, kxDispatcher* dispatcher) override;
	kxBroadphasePair* findPair(kxBroadphaseProxy* proxy0, kxBroadphaseProxy* proxy1) override;
	bool hasDeferredRemoval() override { return true; }
	void setInternalGhostPairCallback(kxOverlappingPairCallback* ghostPairCallback) override
	{
		m_ghostPairCallback = ghostPairCallback;
	}
	void sortOverlappingPairs(kxDispatcher* dispatcher) override { (void)dispatcher; }

	kxOverlapFilterCallback* getOverlapFilterCallback() { return m_overlapFilterCallback; }

	// Every pair with two proxies in id order (ids distinct). Duplicates are
	// allowed: they last until the broadphase's clean-up pass.
	bool validate() const override;

	bool needsBroadphaseCollision(kxBroadphaseProxy* proxy0, kxBroadphaseProxy* proxy1) const
	{
		return kxNeedsBroadphaseCollision(m_overlapFilterCallback, proxy0, proxy1);
	}

private:
	kxBroadphasePairArray m_overlappingPairArray;
	kxOverlapFilterCallback* m_overlapFilterCallback;
	kxOverlappingPairCallback* m_ghostPairCallback;
};

#endif
