#ifndef KX_COLLISION_DISPATCHER_H
#define KX_COLLISION_DISPATCHER_H

#include "foundation/kxAlignedObjectArray.h"
#include "foundation/kxAssert.h"
#include "collision/dispatch/kxDispatcher.h"
#include "collision/shapes/kxShapeType.h"

class kxCollisionConfiguration;
class kxCollisionDispatcher;
struct kxBroadphasePair;
struct kxCollisionAlgorithmCreateFunc;

// Number of live manifolds (incremented by getNewManifold, decremented by releaseManifold).
extern int gNumManifold;

// Runs the narrowphase for one overlapping pair.
typedef void (*kxNearCallback)(kxBroadphasePair& collisionPair, kxCollisionDispatcher& dispatcher,
							   const kxDispatcherInfo& dispatchInfo);

// The dispatcher of the default pipeline. It picks pair algorithms from a
// table of creation functions indexed by the two shape types (filled once
// from the configuration at construction), keeps each algorithm on its
// broadphase pair, runs the pairs through the near callback, and owns every
// contact manifold. Manifolds and algorithm records come from the
// configuration's pools, or from the aligned heap once a pool is exhausted.
class kxCollisionDispatcher : public kxDispatcher
{
public:
	KX_DECLARE_ALIGNED_ALLOCATOR()

	enum DispatcherFlags
	{
		// Each new manifold's breaking threshold is derived from the two shapes' sizes.
		RELATIVE_BREAKING_THRESHOLD = 2,
		// An exhausted manifold pool makes getNewManifold return null instead of using the heap.
		NO_DYNAMIC_MANIFOLD_ALLOCATION = 4
	};

	explicit kxCollisionDispatcher(kxCollisionConfiguration* collisionConfiguration);
	~kxCollisionDispatcher() override;

	kxCollisionAlgorithm* findAlgorithm(const kxCollisionObjectWrapper* body0Wrap,
										const kxCollisionObjectWrapper* body1Wrap,
										kxPersistentManifold* sharedManifold = nullptr) override;
	kxPersistentManifold* getNewManifold(const kxCollisionObject* b0, const kxCollisionObject* b1) override;
	// Clears the manifold, moves the last manifold of the list into its slot
	// and returns its memory to where it came from.
	void releaseManifold(kxPersistentManifold* manifold) override;
	void clearManifold(kxPersistentManifold* manifold) override;
	// False when neither object is active; otherwise body 0's filter decides.
	bool needsCollision(const kxCollisionObject* body0, const kxCollisionObject* body1) override;
	// False when either object has no contact response or both are static or kinematic.
	bool needsResponse(const kxCollisionObject* body0, const kxCollisionObject* body1) override;
	// Hands every pair of the cache to the near callback; no pair is removed.
	void dispatchAllCollisionPairs(kxOverlappingPairCache* pairCache, const kxDispatcherInfo& dispatchInfo,
								   kxDispatcher* dispatcher) override;
	int getNumManifolds() const override { return m_manifoldsPtr.size(); }
	kxPersistentManifold* getManifoldByIndexInternal(int index) override { return m_manifoldsPtr[index]; }
	kxPersistentManifold** getInternalManifoldPointer() override
	{
		return m_manifoldsPtr.size() ? &m_manifoldsPtr[0] : nullptr;
	}
	kxPoolAllocator* getInternalManifoldPool() override { return m_persistentManifoldPoolAllocator; }
	const kxPoolAllocator* getInternalManifoldPool() const override { return m_persistentManifoldPoolAllocator; }
	// A pool element when one is free and large enough, else an aligned heap block.
	void* allocateCollisionAlgorithm(int size) override;
	void freeCollisionAlgorithm(void* ptr) override;

	// Overwrites one cell of the algorithm table.
	void registerCollisionCreateFunc(int proxyType0, int proxyType1, kxCollisionAlgorithmCreateFunc* createFunc);
	kxCollisionAlgorithmCreateFunc* getCollisionCreateFunc(int proxyType0, int proxyType1) const
	{
		KX_ASSERT(proxyType0 >= 0 && proxyType0 < SHAPE_NUM_TYPES && proxyType1 >= 0 && proxyType1 < SHAPE_NUM_TYPES);
		return m_doubleDispatch[proxyType0][proxyType1];
	}

	void setNearCallback(kxNearCallback nearCallback) { m_nearCallback = nearCallback; }
	kxNearCallback getNearCallback() const { return m_nearCallback; }
	int getDispatcherFlags() const { return m_dispatcherFlags; }
	void setDispatcherFlags(int flags) { m_dispatcherFlags = flags; }
	kxCollisionConfiguration* getCollisionConfiguration() { return m_collisionConfiguration; }
	const kxCollisionConfiguration* getCollisionConfiguration() const { return m_collisionConfiguration; }
	void setCollisionConfiguration(kxCollisionConfiguration* config) { m_collisionConfiguration = config; }

	// Filters the pair, gives it an algorithm on first need and runs it
	// (discrete) or lowers the dispatch info's time of impact (continuous).
	static void defaultNearCallback(kxBroadphasePair& collisionPair, kxCollisionDispatcher& dispatcher,
									const kxDispatcherInfo& dispatchInfo);

protected:
	int m_dispatcherFlags;
	kxAlignedObjectArray<kxPersistentManifold*> m_manifoldsPtr;
	kxNearCallback m_nearCallback;
	kxPoolAllocator* m_collisionAlgorithmPoolAllocator;  // not owned
	kxPoolAllocator* m_persistentManifoldPoolAllocator;  // not owned
	kxCollisionAlgorithmCreateFunc* m_doubleDispatch[SHAPE_NUM_TYPES][SHAPE_NUM_TYPES];
	kxCollisionConfiguration* m_collisionConfiguration;  // not owned
};

#endif
