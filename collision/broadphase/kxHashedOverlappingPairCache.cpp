/*
 * Links the entries of a pair array into hash chains by index, so that finding, adding or removing
 * a pair walks a single chain. These three operations first put the proxies in id order, then take
 * the bucket from bucketOf and search it with internalFindPair. The bucket depends on the array's
 * capacity, so a growth of the array must be followed by growTables before the next lookup.
 * Because chains hold indices, a pair that changes its place in the array has to be unlinked
 * before the move and linked again after it.
 */
#include "collision/broadphase/kxHashedOverlappingPairCache.h"

#include "foundation/kxAssert.h"
#include "foundation/kxHashMap.h"

namespace
{
const int kNullIndex = -1;
const int kInitialPairCapacity = 2;

// The hash key is not symmetric, so ids (5, 3) and (3, 5) would land in different chains and be
// stored as two pairs. The references change the caller's own pointers, so the code after the call
// works with the ordered proxies.
inline void orderById(kxBroadphaseProxy*& proxy0, kxBroadphaseProxy*& proxy1)
{
	if (proxy0->m_uniqueId > proxy1->m_uniqueId)
		kxSwap(proxy0, proxy1);
}
}  // namespace

kxHashedOverlappingPairCache::kxHashedOverlappingPairCache()
	: m_overlapFilterCallback(nullptr), m_ghostPairCallback(nullptr)
{
	m_overlappingPairArray.reserve(kInitialPairCapacity);
	growTables(0);
}

kxHashedOverlappingPairCache::~kxHashedOverlappingPairCache() {}

// Ids 3 and 5 give the key 0x50003. Ids from 65536 up overlap the other half or lose bits in the
// shift, so different pairs can share a key; that only lengthens chains, since findPairIndex
// compares the full ids.
unsigned int kxHashedOverlappingPairCache::getHash(unsigned int id0, unsigned int id1)
{
	return kxIntegerHash(id0 | (id1 << 16));
}

int kxHashedOverlappingPairCache::bucketOf(int id0, int id1) const
{
	// Masking replaces a modulo only while the capacity is a power of two: with capacity 8 the
	// mask is 7, and hash 13 goes to bucket 5.
	const unsigned int mask = unsigned(m_overlappingPairArray.capacity()) - 1u;
	return int(getHash(unsigned(id0), unsigned(id1)) & mask);
}

void kxHashedOverlappingPairCache::growTables(int numPairs)
{
	const int newCapacity = m_overlappingPairArray.capacity();
	if (m_hashTable.size() < newCapacity)
	{
		m_hashTable.resize(newCapacity);
		m_next.resize(newCapacity);
	}
	// A new mask sends pairs to other buckets, so no old head or link may survive.
	for (int i = 0; i < m_hashTable.size(); i++)
		m_hashTable[i] = kNullIndex;
	for (int i = 0; i < m_next.size(); i++)
		m_next[i] = kNullIndex;
	for (int i = 0; i < numPairs; i++)
	{
		const kxBroadphasePair& pair = m_overlappingPairArray[i];
		const int hash = bucketOf(pair.m_proxy0->m_uniqueId, pair.m_proxy1->m_uniqueId);
		// Each pair goes to the head of its chain. If pairs 0 and 2 share a bucket, its head ends
		// as 2, m_next[2] is 0 and m_next[0] stays -1.
		m_next[i] = m_hashTable[hash];
		m_hashTable[hash] = i;
	}
}

int kxHashedOverlappingPairCache::findPairIndex(int id0, int id1, int hash) const
{
	for (int index = m_hashTable[hash]; index != kNullIndex; index = m_next[index])
	{
		const kxBroadphasePair& pair = m_overlappingPairArray[index];
		if (pair.m_proxy0->m_uniqueId == id0 && pair.m_proxy1->m_uniqueId == id1)
			return index;
	}
	return kNullIndex;
}

kxBroadphasePair* kxHashedOverlappingPairCache::internalFindPair(const kxBroadphaseProxy* proxy0,
																 const kxBroadphaseProxy* proxy1, int hash)
{
	const int index = findPairIndex(proxy0->m_uniqueId, proxy1->m_uniqueId, hash);
	return index == kNullIndex ? nullptr : &m_overlappingPairArray[index];
}

kxBroadphasePair* kxHashedOverlappingPairCache::addOverlappingPair(kxBroadphaseProxy* proxy0, kxBroadphaseProxy* proxy1)
{
	// Counts requests, including those the filter rejects and those for a pair already present.
	gAddedPairs++;
	if (!needsBroadphaseCollision(proxy0, proxy1))
		return nullptr;
	return internalAddPair(proxy0, proxy1);
}

void kxHashedOverlappingPairCache::reserve(int numPairs)
{
	// The bucket mask needs a power-of-two capacity.
	int capacity = m_overlappingPairArray.capacity();
	// Doubling needs a non-zero start, which the constructor's reservation provides. From capacity
	// 2, a request for 5 pairs gives 8.
	while (capacity < numPairs)
		capacity *= 2;
	if (capacity == m_overlappingPairArray.capacity())
		return;
	m_overlappingPairArray.reserve(capacity);
	growTables(m_overlappingPairArray.size());
}

kxBroadphasePair* kxHashedOverlappingPairCache::internalAddPair(kxBroadphaseProxy* proxy0, kxBroadphaseProxy* proxy1)
{
	orderById(proxy0, proxy1);
	int hash = bucketOf(proxy0->m_uniqueId, proxy1->m_uniqueId);
	if (kxBroadphasePair* existing = internalFindPair(proxy0, proxy1, hash))
		return existing;

	const int count = m_overlappingPairArray.size();
	const int oldCapacity = m_overlappingPairArray.capacity();
	// The growth is done here and not left to push_back, so that the capacity doubles and
	// bucketOf's mask stays valid.
	if (count == oldCapacity)
		m_overlappingPairArray.reserve(oldCapacity ? 2 * oldCapacity : 1);
	m_overlappingPairArray.push_back(kxBroadphasePair(*proxy0, *proxy1));

	if (m_ghostPairCallback)
		m_ghostPairCallback->addOverlappingPair(proxy0, proxy1);

	if (m_overlappingPairArray.capacity() > oldCapacity)
	{
		// Only the older pairs are re-linked, because the new one is linked just below; counting
		// it here too would make its m_next point at itself. Its bucket is computed again since
		// the mask grew: hash 6 is in bucket 0 at capacity 2, but in bucket 2 at capacity 4.
		growTables(count);
		hash = bucketOf(proxy0->m_uniqueId, proxy1->m_uniqueId);
	}
	m_next[count] = m_hashTable[hash];
	m_hashTable[hash] = count;
	// The pointer leads into the array, so a later growth or removal can leave it dangling or on
	// another pair.
	return &m_overlappingPairArray[count];
}

kxBroadphasePair* kxHashedOverlappingPairCache::findPair(kxBroadphaseProxy* proxy0, kxBroadphaseProxy* proxy1)
{
	gFindPairs++;
	orderById(proxy0, proxy1);
	const int hash = bucketOf(proxy0->m_uniqueId, proxy1->m_uniqueId);
	if (hash >= m_hashTable.size())
		return nullptr;
	return internalFindPair(proxy0, proxy1, hash);
}

// The chain is singly linked, so the predecessor is found by walking from the head. The pair's own
// m_next entry is left as it was; the caller reuses or abandons it.
void kxHashedOverlappingPairCache::unlinkFromChain(int pairIndex, int hash)
{
	int previous = kNullIndex;
	int index = m_hashTable[hash];
	while (index != pairIndex)
	{
		KX_ASSERT(index != kNullIndex);  // the pair is on this chain
		previous = index;
		index = m_next[index];
	}
	if (previous != kNullIndex)
		m_next[previous] = m_next[pairIndex];
	else
		m_hashTable[hash] = m_next[pairIndex];
}

void* kxHashedOverlappingPairCache::removeOverlappingPair(kxBroadphaseProxy* proxy0, kxBroadphaseProxy* proxy1,
														  kxDispatcher* dispatcher)
{
	gRemovePairs++;
	orderById(proxy0, proxy1);
	const int hash = bucketOf(proxy0->m_uniqueId, proxy1->m_uniqueId);
	kxBroadphasePair* pair = internalFindPair(proxy0, proxy1, hash);
	if (!pair)
		return nullptr;

	// The algorithm is released and m_internalInfo is read while the pair is still in its slot,
	// which is overwritten or popped below.
	cleanOverlappingPair(*pair, dispatcher);
	void* userData = pair->m_internalInfo;
	const int pairIndex = int(pair - &m_overlappingPairArray[0]);
	unlinkFromChain(pairIndex, hash);

	if (m_ghostPairCallback)
		m_ghostPairCallback->removeOverlappingPair(proxy0, proxy1, dispatcher);

	// Keep the array dense: the last pair moves into the hole and is
	// re-linked under its new index.
	const int lastPairIndex = m_overlappingPairArray.size() - 1;
	if (lastPairIndex != pairIndex)
	{
		const kxBroadphasePair& last = m_overlappingPairArray[lastPairIndex];
		const int lastHash = bucketOf(last.m_proxy0->m_uniqueId, last.m_proxy1->m_uniqueId);
		// The last pair must leave its chain under its old index before it is copied. With five
		// pairs and index 1 removed, pair 4 is unlinked, copied to slot 1 and linked as 1;
		// m_next[4] is stale until the next add writes it.
		unlinkFromChain(lastPairIndex, lastHash);
		m_overlappingPairArray[pairIndex] = m_overlappingPairArray[lastPairIndex];
		m_next[pairIndex] = m_hashTable[lastHash];
		m_hashTable[lastHash] = pairIndex;
	}
	m_overlappingPairArray.pop_back();
	return userData;
}

void kxHashedOverlappingPairCache::cleanOverlappingPair(kxBroadphasePair& pair, kxDispatcher* dispatcher)
{
	destroyPairAlgorithm(pair, dispatcher);
}

void kxHashedOverlappingPairCache::processAllOverlappingPairs(kxOverlapCallback* callback, kxDispatcher* dispatcher)
{
	for (int i = 0; i < m_overlappingPairArray.size();)
	{
		kxBroadphasePair& pair = m_overlappingPairArray[i];
		if (callback->processOverlap(pair))
		{
			// The swapped-in last pair now sits at i and is visited next.
			removeOverlappingPair(pair.m_proxy0, pair.m_proxy1, dispatcher);
			gOverlappingPairs--;
		}
		else
			i++;
	}
}

// Sorts by removing all pairs and adding them again in order, since moving entries in place would
// break the chains. Only the proxies are carried over: algorithms are released through the
// dispatcher, and a pair the filter now rejects does not come back.
void kxHashedOverlappingPairCache::sortOverlappingPairs(kxDispatcher* dispatcher)
{
	kxBroadphasePairArray tmpPairs;
	for (int i = 0; i < m_overlappingPairArray.size(); i++)
		tmpPairs.push_back(m_overlappingPairArray[i]);
	for (int i = 0; i < tmpPairs.size(); i++)
		removeOverlappingPair(tmpPairs[i].m_proxy0, tmpPairs[i].m_proxy1, dispatcher);
	growTables(0);

	tmpPairs.quickSort(kxBroadphasePairSortPredicate());
	for (int i = 0; i < tmpPairs.size(); i++)
		addOverlappingPair(tmpPairs[i].m_proxy0, tmpPairs[i].m_proxy1);
}

bool kxHashedOverlappingPairCache::validate() const
{
	const int capacity = m_overlappingPairArray.capacity();
	const int numPairs = m_overlappingPairArray.size();
	// The power-of-two test clears the lowest set bit: 8 & 7 is 0, but 6 & 5 is 4. The table sizes
	// are checked first because the loops below index the tables by bucket and pair.
	if ((capacity & (capacity - 1)) != 0 || m_hashTable.size() != capacity || m_next.size() != capacity)
		return false;
	for (int i = 0; i < numPairs; i++)
	{
		const kxBroadphasePair& pair = m_overlappingPairArray[i];
		if (!pair.m_proxy0 || !pair.m_proxy1 || pair.m_proxy0->m_uniqueId >= pair.m_proxy1->m_uniqueId)
			return false;
	}
	// Walk every chain: each step lands on a pair of the bucket, and the
	// chains together visit every pair exactly once (so there is no cycle).
	int linked = 0;
	for (int bucket = 0; bucket < m_hashTable.size(); bucket++)
	{
		for (int index = m_hashTable[bucket]; index != kNullIndex; index = m_next[index])
		{
			if (index < 0 || index >= numPairs || ++linked > numPairs)
				return false;
			const kxBroadphasePair& pair = m_overlappingPairArray[index];
			if (bucketOf(pair.m_proxy0->m_uniqueId, pair.m_proxy1->m_uniqueId) != bucket)
				return false;
		}
	}
	if (linked != numPairs)
		return false;
	// A lookup finds each pair at its own index, so no pair is there twice.
	for (int i = 0; i < numPairs; i++)
	{
		const kxBroadphasePair& pair = m_overlappingPairArray[i];
		const int id0 = pair.m_proxy0->m_uniqueId;
		const int id1 = pair.m_proxy1->m_uniqueId;
		if (findPairIndex(id0, id1, bucketOf(id0, id1)) != i)
			return false;
	}
	return true;
}
