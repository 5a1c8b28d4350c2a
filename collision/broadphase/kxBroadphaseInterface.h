#ifndef KX_BROADPHASE_INTERFACE_H
#define KX_BROADPHASE_INTERFACE_H

#include "foundation/kxScalar.h"
#include "foundation/kxVector3.h"
#include "collision/broadphase/kxBroadphaseProxy.h"

class kxDispatcher;
class kxOverlappingPairCache;

// Visitor for box queries: process is called once per proxy found; the
// answer true means "continue".
struct kxBroadphaseAabbCallback
{
	virtual ~kxBroadphaseAabbCallback() {}
	virtual bool process(const kxBroadphaseProxy* proxy) = 0;
};

// Visitor for ray (and swept box) queries. The caller fills the direction
// data before the query; tree traversals use it for their slab tests.
struct kxBroadphaseRayCallback : public kxBroadphaseAabbCallback
{
	kxVector3 m_rayDirectionInverse;  // per axis 1 / direction of the normalised ray
	unsigned int m_signs[3];          // 1 where the inverse direction is negative
	kxScalar m_lambdaMax;             // ray length along its direction

	kxBroadphaseRayCallback() : m_lambdaMax(0) { m_signs[0] = m_signs[1] = m_signs[2] = 0; }
	~kxBroadphaseRayCallback() override {}
};

// Keeps one world-space box per collision object and the set of pairs whose
// boxes overlap (in its pair cache).
class kxBroadphaseInterface
{
public:
	KX_DECLARE_ALIGNED_ALLOCATOR();

	virtual ~kxBroadphaseInterface() {}

	// Returns null when no more proxies can be created.
	virtual kxBroadphaseProxy* createProxy(const kxVector3& aabbMin, const kxVector3& aabbMax, int shapeType,
										   void* userPtr, short collisionFilterGroup, short collisionFilterMask,
										   kxDispatcher* dispatcher, void* multiSapProxy) = 0;
	virtual void destroyProxy(kxBroadphaseProxy* proxy, kxDispatcher* dispatcher) = 0;
	virtual void setAabb(kxBroadphaseProxy* proxy, const kxVector3& aabbMin, const kxVector3& aabbMax,
						 kxDispatcher* dispatcher) = 0;
	virtual void getAabb(kxBroadphaseProxy* proxy, kxVector3& aabbMin, kxVector3& aabbMax) const = 0;

	// aabbMin/aabbMax are the extents of a box swept along the ray, relative
	// to the ray; zero for a thin ray.
	virtual void rayTest(const kxVector3& rayFrom, const kxVector3& rayTo, kxBroadphaseRayCallback& rayCallback,
						 const kxVector3& aabbMin = kxVector3(0, 0, 0),
						 const kxVector3& aabbMax = kxVector3(0, 0, 0)) = 0;
	virtual void aabbTest(const kxVector3& aabbMin, const kxVector3& aabbMax, kxBroadphaseAabbCallback& callback) = 0;

	// Brings the pair cache up to date with the boxes set so far.
	virtual void calculateOverlappingPairs(kxDispatcher* dispatcher) = 0;

	virtual kxOverlappingPairCache* getOverlappingPairCache() = 0;
	virtual const kxOverlappingPairCache* getOverlappingPairCache() const = 0;

	// The box that bounds everything this broadphase handles.
	virtual void getBroadphaseAabb(kxVector3& aabbMin, kxVector3& aabbMax) const = 0;

	// Lets a broadphase with no proxies left restore its initial allocation state.
	virtual void resetPool(kxDispatcher* dispatcher) { (void)dispatcher; }

	virtual void printStats() = 0;
};

#endif
