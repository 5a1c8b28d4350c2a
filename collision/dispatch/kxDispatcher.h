#ifndef KX_DISPATCHER_H
#define KX_DISPATCHER_H

#include "foundation/kxMinMax.h"
#include "foundation/kxPoolAllocator.h"
#include "foundation/kxScalar.h"

class kxCollisionAlgorithm;
class kxCollisionObject;
struct kxCollisionObjectWrapper;
class kxPersistentManifold;
class kxOverlappingPairCache;
class kxStackAlloc;
class kxIDebugDraw;

// Per-world settings handed to every pair algorithm. The collision world owns
// one record; the dynamics world rewrites the step length, step count and
// debug drawer every sub-step.
struct kxDispatcherInfo
{
	enum DispatchFunc
	{
		DISPATCH_DISCRETE = 1,  // run processCollision
		DISPATCH_CONTINUOUS     // run calculateTimeOfImpact
	};

	kxDispatcherInfo()
		: m_timeStep(kxScalar(0)),
		  m_stepCount(0),
		  m_dispatchFunc(DISPATCH_DISCRETE),
		  m_timeOfImpact(kxScalar(1)),
		  m_useContinuous(true),
		  m_debugDraw(nullptr),
		  m_enableSatConvex(false),
		  m_enableOffload(true),
		  m_useEpa(true),
		  m_allowedCcdPenetration(kxScalar(0.04)),
		  m_useConvexConservativeDistanceUtil(false),
		  m_convexConservativeDistanceThreshold(kxScalar(0)),
		  m_stackAllocator(nullptr)
	{
	}

	kxScalar m_timeStep;                             // current (sub)step length in seconds
	int m_stepCount;                                 // reset to 0 every sub-step; not read
	int m_dispatchFunc;                              // DISPATCH_DISCRETE, anything else is continuous
	kxScalar m_timeOfImpact;                         // continuous mode: smallest time of impact so far, in [0, 1]
	bool m_useContinuous;                            // widen boxes of moving bodies to their predicted pose
	kxIDebugDraw* m_debugDraw;                       // algorithms may draw through it; may be null
	bool m_enableSatConvex;                          // allow separating-axis clipping for convex pairs
	bool m_enableOffload;                            // reserved
	bool m_useEpa;                                   // reserved
	kxScalar m_allowedCcdPenetration;                // penetration tolerated by continuous sweeps
	bool m_useConvexConservativeDistanceUtil;        // reserved
	kxScalar m_convexConservativeDistanceThreshold;  // reserved
	kxStackAlloc* m_stackAllocator;                  // scratch memory for algorithms
};

// Hands out contact manifolds and algorithm memory, chooses pair algorithms
// and runs them over the broadphase's overlapping pairs. The slot order of the
// virtual operations is part of the contract.
class kxDispatcher
{
public:
	virtual ~kxDispatcher() {}

	// The algorithm for the two wrapped objects; sharedManifold lets compound and
	// concave parents hand their own manifold to child algorithms.
	virtual kxCollisionAlgorithm* findAlgorithm(const kxCollisionObjectWrapper* body0Wrap,
												const kxCollisionObjectWrapper* body1Wrap,
												kxPersistentManifold* sharedManifold = nullptr) = 0;

	virtual kxPersistentManifold* getNewManifold(const kxCollisionObject* b0, const kxCollisionObject* b1) = 0;
	virtual void releaseManifold(kxPersistentManifold* manifold) = 0;
	// Drops every point of the manifold.
	virtual void clearManifold(kxPersistentManifold* manifold) = 0;

	virtual bool needsCollision(const kxCollisionObject* body0, const kxCollisionObject* body1) = 0;
	virtual bool needsResponse(const kxCollisionObject* body0, const kxCollisionObject* body1) = 0;

	virtual void dispatchAllCollisionPairs(kxOverlappingPairCache* pairCache, const kxDispatcherInfo& dispatchInfo,
										   kxDispatcher* dispatcher) = 0;

	virtual int getNumManifolds() const = 0;
	virtual kxPersistentManifold* getManifoldByIndexInternal(int index) = 0;
	// The manifold list's storage, or null when the list is empty.
	virtual kxPersistentManifold** getInternalManifoldPointer() = 0;

	virtual kxPoolAllocator* getInternalManifoldPool() = 0;
	virtual const kxPoolAllocator* getInternalManifoldPool() const = 0;
	// The most manifolds held at once before the pool runs out (or the
	// number held now, when that is more): the room a list of one step's
	// manifolds needs so that it does not grow inside later steps.
	int getManifoldCapacity() const { return kxMax(getNumManifolds(), getInternalManifoldPool()->getMaxCount()); }

	// Memory for one algorithm record of size bytes (16-byte aligned).
	virtual void* allocateCollisionAlgorithm(int size) = 0;
	// Releases a block from allocateCollisionAlgorithm; the caller has already run the destructor.
	virtual void freeCollisionAlgorithm(void* ptr) = 0;
};

#endif
