#ifndef KX_OVERLAPPING_PAIR_CALLBACK_H
#define KX_OVERLAPPING_PAIR_CALLBACK_H

#include "collision/broadphase/kxBroadphaseProxy.h"

class kxDispatcher;

// Receives pair additions and removals. The pair caches derive from it, and
// so does any listener that wants to mirror the caches' pairs.
class kxOverlappingPairCallback
{
public:
	virtual ~kxOverlappingPairCallback() {}

	// Returns the pair (new or already present), or null if it was not added.
	virtual kxBroadphasePair* addOverlappingPair(kxBroadphaseProxy* proxy0, kxBroadphaseProxy* proxy1) = 0;

	// Returns the removed pair's m_internalInfo (null when there was no pair).
	virtual void* removeOverlappingPair(kxBroadphaseProxy* proxy0, kxBroadphaseProxy* proxy1,
										kxDispatcher* dispatcher) = 0;

	virtual void removeOverlappingPairsContainingProxy(kxBroadphaseProxy* proxy, kxDispatcher* dispatcher) = 0;
};

#endif
