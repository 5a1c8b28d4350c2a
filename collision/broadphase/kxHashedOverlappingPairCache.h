#ifndef KX_HASHED_OVERLAPPING_PAIR_CACHE_H
#define KX_HASHED_OVERLAPPING_PAIR_CACHE_H

#include <cstdint>

#include "collision/broadphase/kxOverlappingPairCache.h"

// Pair cache that keeps its pairs dense in one array, indexed by a chained
// hash on the two unique ids. Finding, adding and removing a pair cost
// expected constant time; removal swaps the last pair into the hole.
// The hash table always has as many buckets as the pair array has capacity
// (a power of two); growing the array re-buckets every pair.
class kxHashedOverlappingPairCache : public kxOverlappingPairCache
{
public:
	kxHashedOverlappingPairCache();
	~kxHashedOverlappingPairCache() override;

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
	bool hasDeferredRemoval() override { return false; }
	void setInternalGhostPairCallback(kxOverlappingPairCallback* ghostPairCallback) override
	{
		m_ghostPairCallback = ghostPairCallback;
	}
	void sortOverlappingPairs(kxDispatcher* dispatcher) override;
	void reserve(int numPairs) override;

	kxOverlapFilterCallback* getOverlapFilterCallback() { return m_overlapFilterCallback; }

	bool needsBroadphaseCollision(kxBroadphaseProxy* proxy0, kxBroadphaseProxy* proxy1) const
	{
		return kxNeedsBroadphaseCollision(m_overlapFilterCallback, proxy0, proxy1);
	}

	// 32-bit integer mix of the key id0 | (id1 << 16), with id0 < id1 the two
	// unique ids; the bucket is the hash masked by the table size.
	static unsigned int getHash(unsigned int id0, unsigned int id1);

	int getHashTableSize() const { return m_hashTable.size(); }

	// Both index tables as large as the pair array's capacity (a power of
	// two); every pair with two proxies in id order, on the chain of its
	// bucket exactly once, and found there by a lookup; no chain reaching
	// beyond the pairs.
	bool validate() const override;

private:
	kxBroadphasePair* internalAddPair(kxBroadphaseProxy* proxy0, kxBroadphaseProxy* proxy1);
	kxBroadphasePair* internalFindPair(const kxBroadphaseProxy* proxy0, const kxBroadphaseProxy* proxy1, int hash);
	// Index of the pair with ids id0 < id1 on the chain of bucket hash, or -1.
	int findPairIndex(int id0, int id1, int hash) const;
	int bucketOf(int id0, int id1) const;
	// Unlinks pair index pairIndex from the chain of bucket hash.
	void unlinkFromChain(int pairIndex, int hash);
	// Sizes both index tables to the pair array's capacity and re-links the
	// first numPairs pairs, in array order.
	void growTables(int numPairs);

	kxBroadphasePairArray m_overlappingPairArray;
	kxOverlapFilterCallback* m_overlapFilterCallback;
	kxAlignedObjectArray<int> m_hashTable;  // head pair index per bucket, -1 = empty
	kxAlignedObjectArray<int> m_next;       // next pair index in the same bucket, -1 = end
	kxOverlappingPairCallback* m_ghostPairCallback;
};

#endif
