/*
 * Makes adding cheap by filtering and appending without a search, at the price of a linear scan in
 * findPair. Pairs leave through processAllOverlappingPairs, which also serves the base class's
 * removal by proxy, or when the owner edits the exposed array.
 */
#include "collision/broadphase/kxSortedOverlappingPairCache.h"

namespace
{
const int kInitialPairCapacity = 2;
}  // namespace

kxSortedOverlappingPairCache::kxSortedOverlappingPairCache()
	: m_overlapFilterCallback(nullptr), m_ghostPairCallback(nullptr)
{
	m_overlappingPairArray.reserve(kInitialPairCapacity);
}

kxSortedOverlappingPairCache::~kxSortedOverlappingPairCache() {}

kxBroadphasePair* kxSortedOverlappingPairCache::addOverlappingPair(kxBroadphaseProxy* proxy0, kxBroadphaseProxy* proxy1)
{
	if (!needsBroadphaseCollision(proxy0, proxy1))
		return nullptr;
	m_overlappingPairArray.push_back(kxBroadphasePair(*proxy0, *proxy1));
	gOverlappingPairs++;
	gAddedPairs++;
	if (m_ghostPairCallback)
		m_ghostPairCallback->addOverlappingPair(proxy0, proxy1);
	// The pointer holds only until the array reallocates or a removal moves the pair.
	return &m_overlappingPairArray.back();
}

kxBroadphasePair* kxSortedOverlappingPairCache::findPair(kxBroadphaseProxy* proxy0, kxBroadphaseProxy* proxy1)
{
	// The filter is asked first, so a stored pair that it now rejects is reported as absent.
	if (!needsBroadphaseCollision(proxy0, proxy1))
		return nullptr;
	const int index = m_overlappingPairArray.findLinearSearch(kxBroadphasePair(*proxy0, *proxy1));
	if (index < m_overlappingPairArray.size())
		return &m_overlappingPairArray[index];
	return nullptr;
}

void* kxSortedOverlappingPairCache::removeOverlappingPair(kxBroadphaseProxy*, kxBroadphaseProxy*, kxDispatcher*)
{
	// Removal is deferred to the broadphase's clean-up pass.
	return nullptr;
}

void kxSortedOverlappingPairCache::cleanOverlappingPair(kxBroadphasePair& pair, kxDispatcher* dispatcher)
{
	if (destroyPairAlgorithm(pair, dispatcher))
		gRemovePairs--;
}

void kxSortedOverlappingPairCache::processAllOverlappingPairs(kxOverlapCallback* callback, kxDispatcher* dispatcher)
{
	for (int i = 0; i < m_overlappingPairArray.size();)
	{
		kxBroadphasePair& pair = m_overlappingPairArray[i];
		if (callback->processOverlap(pair))
		{
			// The algorithm must be released before the swap, while the reference still names the
			// removed pair. With four pairs and index 1 removed, pair 3 moves to slot 1 and, as i
			// does not advance, is visited next.
			cleanOverlappingPair(pair, dispatcher);
			pair.m_proxy0 = nullptr;
			pair.m_proxy1 = nullptr;
			m_overlappingPairArray.swap(i, m_overlappingPairArray.size() - 1);
			m_overlappingPairArray.pop_back();
			gOverlappingPairs--;
		}
		else
			i++;
	}
}

bool kxSortedOverlappingPairCache::validate() const
{
	for (int i = 0; i < m_overlappingPairArray.size(); i++)
	{
		const kxBroadphasePair& pair = m_overlappingPairArray[i];
		// The strict comparison also rejects a pair of a proxy with itself.
		if (!pair.m_proxy0 || !pair.m_proxy1 || pair.m_proxy0->m_uniqueId >= pair.m_proxy1->m_uniqueId)
			return false;
	}
	return true;
}
