#ifndef KX_COLLISION_ALGORITHM_H
#define KX_COLLISION_ALGORITHM_H

#include "foundation/kxScalar.h"
#include "foundation/kxAlignedObjectArray.h"

class kxDispatcher;
class kxPersistentManifold;
class kxCollisionObject;
struct kxCollisionObjectWrapper;
struct kxDispatcherInfo;
class kxManifoldResult;

typedef kxAlignedObjectArray<kxPersistentManifold*> kxManifoldArray;

// What a creation function hands to a new algorithm. A null manifold means the
// algorithm creates its own when it first needs one.
struct kxCollisionAlgorithmConstructionInfo
{
	kxCollisionAlgorithmConstructionInfo() : m_dispatcher1(nullptr), m_manifold(nullptr) {}
	kxCollisionAlgorithmConstructionInfo(kxDispatcher* dispatcher, kxPersistentManifold* manifold)
		: m_dispatcher1(dispatcher), m_manifold(manifold)
	{
	}

	kxDispatcher* m_dispatcher1;
	kxPersistentManifold* m_manifold;
};

// One pair's narrowphase. Records live in memory from the dispatcher's
// allocateCollisionAlgorithm; whoever removes the pair runs the destructor and
// returns the block with freeCollisionAlgorithm. An algorithm that owns a
// manifold releases it in its destructor.
class kxCollisionAlgorithm
{
protected:
	kxDispatcher* m_dispatcher;

public:
	kxCollisionAlgorithm() : m_dispatcher(nullptr) {}
	explicit kxCollisionAlgorithm(const kxCollisionAlgorithmConstructionInfo& ci) : m_dispatcher(ci.m_dispatcher1) {}

	virtual ~kxCollisionAlgorithm() {}

	// Finds the pair's current contacts and reports them through resultOut.
	virtual void processCollision(const kxCollisionObjectWrapper* body0Wrap, const kxCollisionObjectWrapper* body1Wrap,
								  const kxDispatcherInfo& dispatchInfo, kxManifoldResult* resultOut) = 0;

	// Earliest fraction in [0, 1] of the motion from the world transforms to the
	// interpolation transforms at which the objects touch; 1 when they do not.
	virtual kxScalar calculateTimeOfImpact(kxCollisionObject* body0, kxCollisionObject* body1,
										   const kxDispatcherInfo& dispatchInfo, kxManifoldResult* resultOut) = 0;

	// Appends the manifolds this algorithm owns (none when it shares its parent's).
	virtual void getAllContactManifolds(kxManifoldArray& manifoldArray) = 0;
};

#endif
