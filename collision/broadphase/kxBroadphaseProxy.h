#ifndef KX_BROADPHASE_PROXY_H
#define KX_BROADPHASE_PROXY_H

#include <cstdint>

#include "foundation/kxScalar.h"
#include "foundation/kxVector3.h"
#include "collision/shapes/kxShapeType.h"

class kxCollisionAlgorithm;

// The record every broadphase hands out for one collision object. The world
// keeps it in the object's m_broadphaseHandle. Boxes are in world space.
struct kxBroadphaseProxy
{
	KX_DECLARE_ALIGNED_ALLOCATOR();

	// Shape-type group predicates, so that code holding only a proxy type
	// number can pick paths without including the shape headers' classes.
	static bool isPolyhedral(int proxyType) { return kxIsPolyhedralType(proxyType); }
	static bool isConvex(int proxyType) { return kxIsConvexType(proxyType); }
	static bool isConcave(int proxyType) { return kxIsConcaveType(proxyType); }
	static bool isCompound(int proxyType) { return kxIsCompoundType(proxyType); }
	static bool isInfinite(int proxyType) { return kxIsInfiniteType(proxyType); }

	void* m_clientObject;          // the owner (a collision object)
	short m_collisionFilterGroup;  // group bits this proxy belongs to
	short m_collisionFilterMask;   // group bits this proxy collides with
	void* m_multiSapParentProxy;   // passed through, never interpreted
	int m_uniqueId;                // orders and hashes pairs; the handle index in the sweep
	kxVector3 m_aabbMin;           // last box given to the proxy
	kxVector3 m_aabbMax;

	kxBroadphaseProxy()
		: m_clientObject(nullptr),
		  m_collisionFilterGroup(0),
		  m_collisionFilterMask(0),
		  m_multiSapParentProxy(nullptr),
		  m_uniqueId(0)
	{
	}

	kxBroadphaseProxy(const kxVector3& aabbMin, const kxVector3& aabbMax, void* userPtr, short collisionFilterGroup,
					  short collisionFilterMask, void* multiSapParentProxy = nullptr)
		: m_clientObject(userPtr),
		  m_collisionFilterGroup(collisionFilterGroup),
		  m_collisionFilterMask(collisionFilterMask),
		  m_multiSapParentProxy(multiSapParentProxy),
		  m_uniqueId(0),
		  m_aabbMin(aabbMin),
		  m_aabbMax(aabbMax)
	{
	}

	int getUid() const { return m_uniqueId; }
};

// A pair of proxies whose boxes overlap. Within a cache m_proxy0 is always
// the proxy with the smaller unique id. The pair owns its algorithm.
struct kxBroadphasePair
{
	kxBroadphaseProxy* m_proxy0;
	kxBroadphaseProxy* m_proxy1;
	kxCollisionAlgorithm* m_algorithm;  // created lazily by the dispatcher, null until then
	union
	{
		void* m_internalInfo;    // returned by the removal operations
		int m_internalTmpValue;  // scratch value sharing the same storage
	};

	kxBroadphasePair() : m_proxy0(nullptr), m_proxy1(nullptr), m_algorithm(nullptr), m_internalInfo(nullptr) {}

	// Orders the two proxies by unique id.
	kxBroadphasePair(kxBroadphaseProxy& proxy0, kxBroadphaseProxy& proxy1)
		: m_algorithm(nullptr), m_internalInfo(nullptr)
	{
		if (proxy0.m_uniqueId < proxy1.m_uniqueId)
		{
			m_proxy0 = &proxy0;
			m_proxy1 = &proxy1;
		}
		else
		{
			m_proxy0 = &proxy1;
			m_proxy1 = &proxy0;
		}
	}
};

// Same two proxies (pointer identity, in stored order).
inline bool operator==(const kxBroadphasePair& a, const kxBroadphasePair& b)
{
	return a.m_proxy0 == b.m_proxy0 && a.m_proxy1 == b.m_proxy1;
}

// Orders pairs by descending proxy ids, then by descending algorithm address,
// so that pairs whose proxies were cleared to null (id -1) sort to the end
// and duplicates become neighbours. Addresses are compared as integers:
// relational comparison of unrelated pointers is unspecified.
class kxBroadphasePairSortPredicate
{
public:
	bool operator()(const kxBroadphasePair& a, const kxBroadphasePair& b) const
	{
		const int uidA0 = a.m_proxy0 ? a.m_proxy0->m_uniqueId : -1;
		const int uidB0 = b.m_proxy0 ? b.m_proxy0->m_uniqueId : -1;
		const int uidA1 = a.m_proxy1 ? a.m_proxy1->m_uniqueId : -1;
		const int uidB1 = b.m_proxy1 ? b.m_proxy1->m_uniqueId : -1;
		return uidA0 > uidB0 || (a.m_proxy0 == b.m_proxy0 && uidA1 > uidB1) ||
			   (a.m_proxy0 == b.m_proxy0 && a.m_proxy1 == b.m_proxy1 &&
				reinterpret_cast<std::uintptr_t>(a.m_algorithm) > reinterpret_cast<std::uintptr_t>(b.m_algorithm));
	}
};

#endif
