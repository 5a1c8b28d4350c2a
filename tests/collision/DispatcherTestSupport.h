/*
 * Answers the dispatcher interface with constants, so that a broadphase or pair cache can be
 * handed a dispatcher while no narrowphase work takes place. It holds no state, and
 * allocateCollisionAlgorithm and freeCollisionAlgorithm are left to the derived class, as in
 * CountingDispatcher.
 */
#ifndef DISPATCHER_TEST_SUPPORT_H
#define DISPATCHER_TEST_SUPPORT_H

// A dispatcher that finds no algorithms and keeps no manifolds; the tests
// derive from it and decide how algorithm memory is handed out.

#include "collision/dispatch/kxDispatcher.h"

class InertDispatcher : public kxDispatcher
{
public:
	kxCollisionAlgorithm* findAlgorithm(const kxCollisionObjectWrapper*, const kxCollisionObjectWrapper*,
										kxPersistentManifold*) override
	{
		return nullptr;
	}
	kxPersistentManifold* getNewManifold(const kxCollisionObject*, const kxCollisionObject*) override
	{
		return nullptr;
	}
	void releaseManifold(kxPersistentManifold*) override {}
	void clearManifold(kxPersistentManifold*) override {}
	bool needsCollision(const kxCollisionObject*, const kxCollisionObject*) override { return true; }
	bool needsResponse(const kxCollisionObject*, const kxCollisionObject*) override { return true; }
	void dispatchAllCollisionPairs(kxOverlappingPairCache*, const kxDispatcherInfo&, kxDispatcher*) override {}
	int getNumManifolds() const override { return 0; }
	kxPersistentManifold* getManifoldByIndexInternal(int) override { return nullptr; }
	// A null array goes with the count of 0 from getNumManifolds, so a loop bounded by that count
	// reads no entry.
	kxPersistentManifold** getInternalManifoldPointer() override { return nullptr; }
	kxPoolAllocator* getInternalManifoldPool() override { return nullptr; }
	const kxPoolAllocator* getInternalManifoldPool() const override { return nullptr; }
};

#endif
