#ifndef KX_OVERLAPPING_PAIR_CACHE_H
#define KX_OVERLAPPING_PAIR_CACHE_H

#include "foundation/kxAlignedObjectArray.h"
#include "collision/broadphase/kxBroadphaseProxy.h"
#include "collision/broadphase/kxOverlappingPairCallback.h"

class kxDispatcher;

typedef kxAlignedObjectArray<kxBroadphasePair> kxBroadphasePairArray;

// Process-wide pair statistics; plain counters, never reset.
extern int gAddedPairs;
extern int gRemovePairs;
extern int gFindPairs;
extern int gOverlappingPairs;

// Visitor over the pairs of a cache; answering true asks the cache to remove
// the pair just visited.
struct kxOverlapCallback
{
	virtual ~kxOverlapCallback() {}
	virtual bool processOverlap(kxBroadphasePair& pair) = 0;
};

// Replaces the group/mask test of a cache when installed.
struct kxOverlapFilterCallback
{
	virtual ~kxOverlapFilterCallback() {}
	virtual bool needsBroadphaseCollision(kxBroadphaseProxy* proxy0, kxBroadphaseProxy* proxy1) const = 0;
};

// The pair filter of the caches: the filter callback if one is installed,
// otherwise the group/mask test (each proxy's mask must accept the other's
// group).
inline bool kxNeedsBroadphaseCollision(const kxOverlapFilterCallback* filterCallback, kxBroadphaseProxy* proxy0,
									   kxBroadphaseProxy* proxy1)
{
	if (filterCallback)
		return filterCallback->needsBroadphaseCollision(proxy0, proxy1);
	return (proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) != 0 &&
		   (proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask) != 0;
}

// The set of overlapping pairs a broadphase maintains and a dispatcher walks.
class kxOverlappingPairCache : public kxOverlappingPairCallback
{
public:
	KX_DECLARE_ALIGNED_ALLOCATOR();

	~kxOverlappingPairCache() override {}

	// Removes every pair that has the proxy on either side (through
	// processAllOverlappingPairs).
	void removeOverlappingPairsContainingProxy(kxBroadphaseProxy* proxy, kxDispatcher* dispatcher) override;

	virtual kxBroadphasePair* getOverlappingPairArrayPtr() = 0;
	virtual const kxBroadphasePair* getOverlappingPairArrayPtr() const = 0;
	virtual kxBroadphasePairArray& getOverlappingPairArray() = 0;

	// Destroys the pair's algorithm (if any) through the dispatcher; the pair stays.
	virtual void cleanOverlappingPair(kxBroadphasePair& pair, kxDispatcher* dispatcher) = 0;
	virtual int getNumOverlappingPairs() const = 0;
	// Cleans every pair that has the proxy on either side; the pairs stay.
	virtual void cleanProxyFromPairs(kxBroadphaseProxy* proxy, kxDispatcher* dispatcher);
	virtual void setOverlapFilterCallback(kxOverlapFilterCallback* callback) = 0;
	virtual void processAllOverlappingPairs(kxOverlapCallback* callback, kxDispatcher* dispatcher) = 0;
	virtual kxBroadphasePair* findPair(kxBroadphaseProxy* proxy0, kxBroadphaseProxy* proxy1) = 0;
	// True when removals are left to the broadphase's own clean-up pass.
	virtual bool hasDeferredRemoval() = 0;
	virtual void setInternalGhostPairCallback(kxOverlappingPairCallback* ghostPairCallback) = 0;
	virtual void sortOverlappingPairs(kxDispatcher* dispatcher) = 0;
	// Makes room for numPairs pairs, so that adding pairs allocates nothing
	// until the cache holds more. A cache without such room ignores it.
	virtual void reserve(int numPairs) { (void)numPairs; }
	// Validator (for KX_VALIDATE): true when the cache's own bookkeeping is
	// consistent. A cache with nothing to check answers true.
	virtual bool validate() const { return true; }

protected:
	// Runs the destructor of the pair's algorithm, gives its memory back to
	// the dispatcher and clears it; answers whether there was one.
	static bool destroyPairAlgorithm(kxBroadphasePair& pair, kxDispatcher* dispatcher);
};

#endif
