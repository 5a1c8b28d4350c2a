#ifndef KX_AXIS_SWEEP3_INTERNAL_H
#define KX_AXIS_SWEEP3_INTERNAL_H

#include <new>

#include "foundation/kxAssert.h"
#include "foundation/kxScalar.h"
#include "foundation/kxVector3.h"
#include "foundation/kxAabbUtil.h"
#include "collision/broadphase/kxBroadphaseInterface.h"
#include "collision/broadphase/kxOverlappingPairCache.h"
#include "collision/broadphase/kxHashedOverlappingPairCache.h"
#include "collision/broadphase/kxNullPairCache.h"
#include "collision/broadphase/kxDbvtBroadphase.h"

// Incremental sweep-and-prune over the three world axes. Every box is
// quantised to integer positions inside the world box (minima even, maxima
// odd) and its two edges per axis are kept in a sorted edge array. Moving a
// box swaps its edges with their neighbours; pairs are added and removed in
// the pair cache exactly when an edge passes an edge of the other kind and
// the two boxes overlap on the other two axes.
//
// Each edge array starts with a low sentinel (position 0) and ends with a
// high sentinel (the largest position), both owned by handle 0, which is
// never given out. IndexType is the unsigned integer type of positions and
// of edge and handle indices.
template <typename IndexType>
class kxAxisSweep3Internal : public kxBroadphaseInterface
{
public:
	struct Edge
	{
		IndexType m_pos;     // quantised coordinate
		IndexType m_handle;  // owning handle; 0 for the sentinels
		bool isMax() const { return (m_pos & 1) != 0; }
	};

	// The proxy record of the sweep: per axis the indices of its two edges.
	// A free handle keeps the next free handle's index in m_minEdges[0].
	class Handle : public kxBroadphaseProxy
	{
	public:
		IndexType m_minEdges[3];
		IndexType m_maxEdges[3];
		kxBroadphaseProxy* m_dbvtProxy;  // shadow proxy in the ray accelerator

		Handle() : m_dbvtProxy(nullptr)
		{
			for (int i = 0; i < 3; i++)
				m_minEdges[i] = m_maxEdges[i] = 0;
		}
		void SetNextFree(IndexType next) { m_minEdges[0] = next; }
		IndexType GetNextFree() const { return m_minEdges[0]; }
	};

	// handleMask clears the low bit of a position; handleSentinel is the
	// largest position. maxHandles proxies can be alive at once.
	kxAxisSweep3Internal(const kxVector3& worldAabbMin, const kxVector3& worldAabbMax, IndexType handleMask,
						 IndexType handleSentinel, IndexType maxHandles, kxOverlappingPairCache* pairCache,
						 bool disableRaycastAccelerator);
	~kxAxisSweep3Internal() override;

	IndexType getNumHandles() const { return m_numHandles; }

	// Returns null when all handles are in use.
	kxBroadphaseProxy* createProxy(const kxVector3& aabbMin, const kxVector3& aabbMax, int shapeType, void* userPtr,
								   short collisionFilterGroup, short collisionFilterMask, kxDispatcher* dispatcher,
								   void* multiSapProxy) override;
	void destroyProxy(kxBroadphaseProxy* proxy, kxDispatcher* dispatcher) override;
	void setAabb(kxBroadphaseProxy* proxy, const kxVector3& aabbMin, const kxVector3& aabbMax,
				 kxDispatcher* dispatcher) override;
	void getAabb(kxBroadphaseProxy* proxy, kxVector3& aabbMin, kxVector3& aabbMax) const override;
	void rayTest(const kxVector3& rayFrom, const kxVector3& rayTo, kxBroadphaseRayCallback& rayCallback,
				 const kxVector3& aabbMin = kxVector3(0, 0, 0), const kxVector3& aabbMax = kxVector3(0, 0, 0)) override;
	void aabbTest(const kxVector3& aabbMin, const kxVector3& aabbMax, kxBroadphaseAabbCallback& callback) override;
	void calculateOverlappingPairs(kxDispatcher* dispatcher) override;
	kxOverlappingPairCache* getOverlappingPairCache() override { return m_pairCache; }
	const kxOverlappingPairCache* getOverlappingPairCache() const override { return m_pairCache; }
	void getBroadphaseAabb(kxVector3& aabbMin, kxVector3& aabbMax) const override
	{
		aabbMin = m_worldAabbMin;
		aabbMax = m_worldAabbMax;
	}
	// Rebuilds the free list as at construction, only when no handle is in use.
	void resetPool(kxDispatcher* dispatcher) override;
	void printStats() override {}

	// Returns the new handle's index, or 0 when no handle is free.
	IndexType addHandle(const kxVector3& aabbMin, const kxVector3& aabbMax, void* owner, short collisionFilterGroup,
						short collisionFilterMask, kxDispatcher* dispatcher, void* multiSapProxy);
	void removeHandle(IndexType handle, kxDispatcher* dispatcher);
	void updateHandle(IndexType handle, const kxVector3& aabbMin, const kxVector3& aabbMax, kxDispatcher* dispatcher);
	Handle* getHandle(IndexType index) const
	{
		KX_ASSERT(index < m_maxHandles);
		return m_pHandles + index;
	}

	// Overlap of two handles' quantised boxes on all three axes (touching counts).
	bool testAabbOverlap(kxBroadphaseProxy* proxy0, kxBroadphaseProxy* proxy1);

	// Quantises a point on the three axes, clamped onto the world box; the
	// low bit is set for a maximum (isMax = 1) and clear for a minimum.
	void quantize(IndexType* out, const kxVector3& point, int isMax) const;

	void setOverlappingPairUserCallback(kxOverlappingPairCallback* pairCallback) { m_userPairCallback = pairCallback; }
	const kxOverlappingPairCallback* getOverlappingPairUserCallback() const { return m_userPairCallback; }

	const Edge* getEdges(int axis) const { return m_pEdges[axis]; }

protected:
	IndexType m_bpHandleMask;
	IndexType m_handleSentinel;
	kxVector3 m_worldAabbMin;
	kxVector3 m_worldAabbMax;
	kxVector3 m_quantize;  // positions per world unit, per axis
	IndexType m_numHandles;
	IndexType m_maxHandles;  // requested maximum + 1 (handle 0 owns the sentinels)
	Handle* m_pHandles;
	IndexType m_firstFreeHandle;  // 0 = none free
	Edge* m_pEdges[3];
	kxOverlappingPairCache* m_pairCache;
	kxOverlappingPairCallback* m_userPairCallback;
	bool m_ownsPairCache;
	int m_invalidPair;
	kxDbvtBroadphase* m_raycastAccelerator;
	kxOverlappingPairCache* m_nullPairCache;

private:
	IndexType allocHandle();
	void freeHandle(IndexType handle);
	void linkFreeList();

	// The other two axes of axis: 0 -> (1, 2), 1 -> (2, 0), 2 -> (0, 1).
	static int otherAxis1(int axis) { return (1 << axis) & 3; }
	static int otherAxis2(int axis) { return (1 << otherAxis1(axis)) & 3; }
	bool testOverlap2D(const Handle* pHandleA, const Handle* pHandleB, int axis1, int axis2) const;

	void addPair(Handle* a, Handle* b);
	void removePair(Handle* a, Handle* b, kxDispatcher* dispatcher);

	// The four edge moves. Moving down uses a strict comparison and moving
	// up a non-strict one, so equal positions count as overlapping.
	void sortMinDown(int axis, IndexType edge, kxDispatcher* dispatcher, bool updateOverlaps);
	void sortMinUp(int axis, IndexType edge, kxDispatcher* dispatcher, bool updateOverlaps);
	void sortMaxDown(int axis, IndexType edge, kxDispatcher* dispatcher, bool updateOverlaps);
	void sortMaxUp(int axis, IndexType edge, kxDispatcher* dispatcher, bool updateOverlaps);
};

template <typename IndexType>
kxAxisSweep3Internal<IndexType>::kxAxisSweep3Internal(const kxVector3& worldAabbMin, const kxVector3& worldAabbMax,
													  IndexType handleMask, IndexType handleSentinel,
													  IndexType userMaxHandles, kxOverlappingPairCache* pairCache,
													  bool disableRaycastAccelerator)
	: m_bpHandleMask(handleMask),
	  m_handleSentinel(handleSentinel),
	  m_worldAabbMin(worldAabbMin),
	  m_worldAabbMax(worldAabbMax),
	  m_numHandles(0),
	  m_maxHandles(IndexType(userMaxHandles + 1)),
	  m_pHandles(nullptr),
	  m_firstFreeHandle(0),
	  m_pairCache(pairCache),
	  m_userPairCallback(nullptr),
	  m_ownsPairCache(false),
	  m_invalidPair(0),
	  m_raycastAccelerator(nullptr),
	  m_nullPairCache(nullptr)
{
	if (!m_pairCache)
	{
		m_pairCache = new kxHashedOverlappingPairCache();
		m_ownsPairCache = true;
	}
	if (!disableRaycastAccelerator)
	{
		m_nullPairCache = new kxNullPairCache();
		m_raycastAccelerator = new kxDbvtBroadphase(m_nullPairCache);
		// Only its queries are used; it never searches pairs itself.
		m_raycastAccelerator->m_deferredCollide = true;
	}

	const kxScalar sentinel = kxScalar(m_handleSentinel);
	const kxVector3 extent = m_worldAabbMax - m_worldAabbMin;
	m_quantize = kxVector3(sentinel / extent[0], sentinel / extent[1], sentinel / extent[2]);

	m_pHandles = static_cast<Handle*>(kxAlignedAllocInternal(sizeof(Handle) * m_maxHandles, 16));
	for (IndexType i = 0; i < m_maxHandles; i++)
		new (&m_pHandles[i]) Handle();
	linkFreeList();

	for (int axis = 0; axis < 3; axis++)
	{
		m_pEdges[axis] = static_cast<Edge*>(kxAlignedAllocInternal(sizeof(Edge) * m_maxHandles * 2, 16));
		for (IndexType i = 0; i < IndexType(m_maxHandles * 2); i++)
		{
			m_pEdges[axis][i].m_pos = 0;
			m_pEdges[axis][i].m_handle = 0;
		}
		// Low sentinel at edge 0 (already zero), high sentinel at edge 1.
		m_pEdges[axis][1].m_pos = m_handleSentinel;
		m_pEdges[axis][1].m_handle = 0;
		m_pHandles[0].m_minEdges[axis] = 0;
		m_pHandles[0].m_maxEdges[axis] = 1;
	}
}

template <typename IndexType>
kxAxisSweep3Internal<IndexType>::~kxAxisSweep3Internal()
{
	if (m_raycastAccelerator)
	{
		delete m_raycastAccelerator;
		delete m_nullPairCache;
	}
	for (int axis = 2; axis >= 0; axis--)
		kxAlignedFreeInternal(m_pEdges[axis]);
	for (IndexType i = 0; i < m_maxHandles; i++)
		m_pHandles[i].~Handle();
	kxAlignedFreeInternal(m_pHandles);
	if (m_ownsPairCache)
		delete m_pairCache;
}

template <typename IndexType>
void kxAxisSweep3Internal<IndexType>::linkFreeList()
{
	// 1 -> 2 -> ... -> m_maxHandles - 1 -> 0 (end); handle 0 is never free.
	m_firstFreeHandle = m_maxHandles > 1 ? 1 : 0;
	for (IndexType i = 1; i < m_maxHandles; i++)
		m_pHandles[i].SetNextFree(IndexType(i + 1));
	if (m_maxHandles > 1)
		m_pHandles[m_maxHandles - 1].SetNextFree(0);
}

template <typename IndexType>
void kxAxisSweep3Internal<IndexType>::resetPool(kxDispatcher* dispatcher)
{
	(void)dispatcher;
	if (m_numHandles == 0)
		linkFreeList();
}

template <typename IndexType>
void kxAxisSweep3Internal<IndexType>::quantize(IndexType* out, const kxVector3& point, int isMax) const
{
	const kxVector3 v = (point - m_worldAabbMin) * m_quantize;
	const kxScalar sentinel = kxScalar(m_handleSentinel);
	for (int axis = 0; axis < 3; axis++)
	{
		if (v[axis] <= 0)
			out[axis] = IndexType(isMax);
		else if (v[axis] >= sentinel)
			out[axis] = IndexType((m_handleSentinel & m_bpHandleMask) | IndexType(isMax));
		else
			out[axis] = IndexType((IndexType(v[axis]) & m_bpHandleMask) | IndexType(isMax));
	}
}

template <typename IndexType>
IndexType kxAxisSweep3Internal<IndexType>::allocHandle()
{
	const IndexType handle = m_firstFreeHandle;
	KX_ASSERT(handle != 0);  // callers check that a handle is free
	m_firstFreeHandle = getHandle(handle)->GetNextFree();
	m_numHandles++;
	return handle;
}

template <typename IndexType>
void kxAxisSweep3Internal<IndexType>::freeHandle(IndexType handle)
{
	KX_ASSERT(handle != 0 && m_numHandles > 0);
	getHandle(handle)->SetNextFree(m_firstFreeHandle);
	m_firstFreeHandle = handle;
	m_numHandles--;
}

template <typename IndexType>
kxBroadphaseProxy* kxAxisSweep3Internal<IndexType>::createProxy(const kxVector3& aabbMin, const kxVector3& aabbMax,
																int shapeType, void* userPtr,
																short collisionFilterGroup, short collisionFilterMask,
																kxDispatcher* dispatcher, void* multiSapProxy)
{
	const IndexType handleId =
		addHandle(aabbMin, aabbMax, userPtr, collisionFilterGroup, collisionFilterMask, dispatcher, multiSapProxy);
	if (!handleId)
		return nullptr;
	Handle* handle = getHandle(handleId);
	handle->m_aabbMin = aabbMin;
	handle->m_aabbMax = aabbMax;
	if (m_raycastAccelerator)
		handle->m_dbvtProxy = m_raycastAccelerator->createProxy(
			aabbMin, aabbMax, shapeType, userPtr, collisionFilterGroup, collisionFilterMask, dispatcher, nullptr);
	return handle;
}

template <typename IndexType>
void kxAxisSweep3Internal<IndexType>::destroyProxy(kxBroadphaseProxy* proxy, kxDispatcher* dispatcher)
{
	Handle* handle = static_cast<Handle*>(proxy);
	KX_ASSERT(getHandle(IndexType(handle->m_uniqueId)) == handle);  // the unique id is the handle's index
	if (m_raycastAccelerator)
		m_raycastAccelerator->destroyProxy(handle->m_dbvtProxy, dispatcher);
	handle->m_dbvtProxy = nullptr;
	removeHandle(IndexType(handle->m_uniqueId), dispatcher);
}

template <typename IndexType>
void kxAxisSweep3Internal<IndexType>::setAabb(kxBroadphaseProxy* proxy, const kxVector3& aabbMin,
											  const kxVector3& aabbMax, kxDispatcher* dispatcher)
{
	Handle* handle = static_cast<Handle*>(proxy);
	KX_ASSERT(getHandle(IndexType(handle->m_uniqueId)) == handle);
	handle->m_aabbMin = aabbMin;
	handle->m_aabbMax = aabbMax;
	updateHandle(IndexType(handle->m_uniqueId), aabbMin, aabbMax, dispatcher);
	if (m_raycastAccelerator)
		m_raycastAccelerator->setAabb(handle->m_dbvtProxy, aabbMin, aabbMax, dispatcher);
}

template <typename IndexType>
void kxAxisSweep3Internal<IndexType>::getAabb(kxBroadphaseProxy* proxy, kxVector3& aabbMin, kxVector3& aabbMax) const
{
	aabbMin = proxy->m_aabbMin;
	aabbMax = proxy->m_aabbMax;
}

template <typename IndexType>
void kxAxisSweep3Internal<IndexType>::rayTest(const kxVector3& rayFrom, const kxVector3& rayTo,
											  kxBroadphaseRayCallback& rayCallback, const kxVector3& aabbMin,
											  const kxVector3& aabbMax)
{
	if (m_raycastAccelerator)
	{
		m_raycastAccelerator->rayTest(rayFrom, rayTo, rayCallback, aabbMin, aabbMax);
		return;
	}
	// No accelerator: every proxy is a candidate, once (at its maximum edge).
	const IndexType axis = 0;
	for (IndexType i = 1; i < IndexType(m_numHandles * 2 + 1); i++)
	{
		if (m_pEdges[axis][i].isMax())
			rayCallback.process(getHandle(m_pEdges[axis][i].m_handle));
	}
}

template <typename IndexType>
void kxAxisSweep3Internal<IndexType>::aabbTest(const kxVector3& aabbMin, const kxVector3& aabbMax,
											   kxBroadphaseAabbCallback& callback)
{
	if (m_raycastAccelerator)
	{
		m_raycastAccelerator->aabbTest(aabbMin, aabbMax, callback);
		return;
	}
	const IndexType axis = 0;
	for (IndexType i = 1; i < IndexType(m_numHandles * 2 + 1); i++)
	{
		if (m_pEdges[axis][i].isMax())
		{
			Handle* handle = getHandle(m_pEdges[axis][i].m_handle);
			if (kxTestAabbAgainstAabb2(aabbMin, aabbMax, handle->m_aabbMin, handle->m_aabbMax))
				callback.process(handle);
		}
	}
}

template <typename IndexType>
bool kxAxisSweep3Internal<IndexType>::testOverlap2D(const Handle* pHandleA, const Handle* pHandleB, int axis1,
													int axis2) const
{
	// Edge indices are ordered like positions, so comparing indices is
	// comparing quantised coordinates.
	return !(pHandleA->m_maxEdges[axis1] < pHandleB->m_minEdges[axis1] ||
			 pHandleB->m_maxEdges[axis1] < pHandleA->m_minEdges[axis1] ||
			 pHandleA->m_maxEdges[axis2] < pHandleB->m_minEdges[axis2] ||
			 pHandleB->m_maxEdges[axis2] < pHandleA->m_minEdges[axis2]);
}

template <typename IndexType>
bool kxAxisSweep3Internal<IndexType>::testAabbOverlap(kxBroadphaseProxy* proxy0, kxBroadphaseProxy* proxy1)
{
	const Handle* pHandleA = static_cast<Handle*>(proxy0);
	const Handle* pHandleB = static_cast<Handle*>(proxy1);
	for (int axis = 0; axis < 3; axis++)
	{
		if (pHandleA->m_maxEdges[axis] < pHandleB->m_minEdges[axis] ||
			pHandleB->m_maxEdges[axis] < pHandleA->m_minEdges[axis])
			return false;
	}
	return true;
}

template <typename IndexType>
void kxAxisSweep3Internal<IndexType>::addPair(Handle* a, Handle* b)
{
	m_pairCache->addOverlappingPair(a, b);
	if (m_userPairCallback)
		m_userPairCallback->addOverlappingPair(a, b);
}

template <typename IndexType>
void kxAxisSweep3Internal<IndexType>::removePair(Handle* a, Handle* b, kxDispatcher* dispatcher)
{
	m_pairCache->removeOverlappingPair(a, b, dispatcher);
	if (m_userPairCallback)
		m_userPairCallback->removeOverlappingPair(a, b, dispatcher);
}

template <typename IndexType>
IndexType kxAxisSweep3Internal<IndexType>::addHandle(const kxVector3& aabbMin, const kxVector3& aabbMax, void* owner,
													 short collisionFilterGroup, short collisionFilterMask,
													 kxDispatcher* dispatcher, void* multiSapProxy)
{
	if (!m_firstFreeHandle)
		return 0;

	IndexType min[3], max[3];
	quantize(min, aabbMin, 0);
	quantize(max, aabbMax, 1);

	const IndexType handle = allocHandle();
	Handle* pHandle = getHandle(handle);
	pHandle->m_uniqueId = int(handle);
	pHandle->m_clientObject = owner;
	pHandle->m_collisionFilterGroup = collisionFilterGroup;
	pHandle->m_collisionFilterMask = collisionFilterMask;
	pHandle->m_multiSapParentProxy = multiSapProxy;

	// The new edges go just below the high sentinel, which moves up by two.
	const IndexType limit = IndexType(m_numHandles * 2);
	for (int axis = 0; axis < 3; axis++)
	{
		m_pHandles[0].m_maxEdges[axis] += 2;
		m_pEdges[axis][limit + 1] = m_pEdges[axis][limit - 1];
		m_pEdges[axis][limit - 1].m_pos = min[axis];
		m_pEdges[axis][limit - 1].m_handle = handle;
		m_pEdges[axis][limit].m_pos = max[axis];
		m_pEdges[axis][limit].m_handle = handle;
		pHandle->m_minEdges[axis] = IndexType(limit - 1);
		pHandle->m_maxEdges[axis] = limit;
	}

	// Pairs are updated only on the last axis, once the other two are in
	// order, so that the two-axis overlap test is meaningful.
	sortMinDown(0, pHandle->m_minEdges[0], dispatcher, false);
	sortMaxDown(0, pHandle->m_maxEdges[0], dispatcher, false);
	sortMinDown(1, pHandle->m_minEdges[1], dispatcher, false);
	sortMaxDown(1, pHandle->m_maxEdges[1], dispatcher, false);
	sortMinDown(2, pHandle->m_minEdges[2], dispatcher, true);
	sortMaxDown(2, pHandle->m_maxEdges[2], dispatcher, true);
	return handle;
}

template <typename IndexType>
void kxAxisSweep3Internal<IndexType>::removeHandle(IndexType handle, kxDispatcher* dispatcher)
{
	Handle* pHandle = getHandle(handle);

	// Every cache gets the proxy's pairs removed here, including a cache
	// with deferred removal: its later clean-up pass reads the handles'
	// edges, which a released handle no longer has, so pairs left behind
	// would point at a dead proxy. (A cache that keeps no pairs ignores it.)
	m_pairCache->removeOverlappingPairsContainingProxy(pHandle, dispatcher);

	const IndexType limit = IndexType(m_numHandles * 2);
	for (int axis = 0; axis < 3; axis++)
		m_pHandles[0].m_maxEdges[axis] -= 2;

	// Move both edges to the top and cut them off below the high sentinel.
	for (int axis = 0; axis < 3; axis++)
	{
		Edge* pEdges = m_pEdges[axis];
		const IndexType max = pHandle->m_maxEdges[axis];
		pEdges[max].m_pos = m_handleSentinel;
		sortMaxUp(axis, max, dispatcher, false);

		const IndexType i = pHandle->m_minEdges[axis];
		pEdges[i].m_pos = m_handleSentinel;
		sortMinUp(axis, i, dispatcher, false);

		pEdges[limit - 1].m_handle = 0;
		pEdges[limit - 1].m_pos = m_handleSentinel;
	}
	freeHandle(handle);
}

template <typename IndexType>
void kxAxisSweep3Internal<IndexType>::updateHandle(IndexType handle, const kxVector3& aabbMin, const kxVector3& aabbMax,
												   kxDispatcher* dispatcher)
{
	Handle* pHandle = getHandle(handle);
	IndexType min[3], max[3];
	quantize(min, aabbMin, 0);
	quantize(max, aabbMax, 1);

	for (int axis = 0; axis < 3; axis++)
	{
		const IndexType emin = pHandle->m_minEdges[axis];
		const IndexType emax = pHandle->m_maxEdges[axis];
		const IndexType oldMin = m_pEdges[axis][emin].m_pos;
		const IndexType oldMax = m_pEdges[axis][emax].m_pos;
		m_pEdges[axis][emin].m_pos = min[axis];
		m_pEdges[axis][emax].m_pos = max[axis];

		// Growing moves first, so that a jump never makes the minimum pass
		// its own maximum.
		if (min[axis] < oldMin)
			sortMinDown(axis, emin, dispatcher, true);
		if (max[axis] > oldMax)
			sortMaxUp(axis, emax, dispatcher, true);
		if (min[axis] > oldMin)
			sortMinUp(axis, emin, dispatcher, true);
		if (max[axis] < oldMax)
			sortMaxDown(axis, emax, dispatcher, true);
	}
}

template <typename IndexType>
void kxAxisSweep3Internal<IndexType>::calculateOverlappingPairs(kxDispatcher* dispatcher)
{
	if (!m_pairCache->hasDeferredRemoval())
		return;

	kxBroadphasePairArray& pairs = m_pairCache->getOverlappingPairArray();
	pairs.quickSort(kxBroadphasePairSortPredicate());
	pairs.resize(pairs.size() - m_invalidPair);
	m_invalidPair = 0;

	// Sorted, duplicates are neighbours; the first of each run stays if the
	// two boxes still overlap.
	kxBroadphasePair previousPair;
	for (int i = 0; i < pairs.size(); i++)
	{
		kxBroadphasePair& pair = pairs[i];
		const bool isDuplicate = (pair == previousPair);
		previousPair = pair;
		const bool needsRemoval = isDuplicate || !testAabbOverlap(pair.m_proxy0, pair.m_proxy1);
		if (needsRemoval)
		{
			m_pairCache->cleanOverlappingPair(pair, dispatcher);
			pair.m_proxy0 = nullptr;
			pair.m_proxy1 = nullptr;
			m_invalidPair++;
			gOverlappingPairs--;
		}
	}

	// The cleared pairs sort to the end and are cut off.
	pairs.quickSort(kxBroadphasePairSortPredicate());
	pairs.resize(pairs.size() - m_invalidPair);
	m_invalidPair = 0;
}

template <typename IndexType>
void kxAxisSweep3Internal<IndexType>::sortMinDown(int axis, IndexType edge, kxDispatcher* dispatcher,
												  bool updateOverlaps)
{
	(void)dispatcher;
	Edge* pEdge = m_pEdges[axis] + edge;
	Edge* pPrev = pEdge - 1;
	Handle* pHandleEdge = getHandle(pEdge->m_handle);
	const int axis1 = otherAxis1(axis);
	const int axis2 = otherAxis2(axis);

	// The low sentinel's position 0 is never greater, so the walk stops there.
	while (pEdge->m_pos < pPrev->m_pos)
	{
		KX_ASSERT(pPrev->m_handle != 0);  // never past the low sentinel
		Handle* pHandlePrev = getHandle(pPrev->m_handle);
		if (pPrev->isMax())
		{
			if (updateOverlaps && testOverlap2D(pHandleEdge, pHandlePrev, axis1, axis2))
				addPair(pHandleEdge, pHandlePrev);
			pHandlePrev->m_maxEdges[axis]++;
		}
		else
			pHandlePrev->m_minEdges[axis]++;
		pHandleEdge->m_minEdges[axis]--;

		const Edge swap = *pEdge;
		*pEdge = *pPrev;
		*pPrev = swap;
		pEdge--;
		pPrev--;
	}
}

template <typename IndexType>
void kxAxisSweep3Internal<IndexType>::sortMinUp(int axis, IndexType edge, kxDispatcher* dispatcher, bool updateOverlaps)
{
	Edge* pEdge = m_pEdges[axis] + edge;
	Edge* pNext = pEdge + 1;
	Handle* pHandleEdge = getHandle(pEdge->m_handle);
	const int axis1 = otherAxis1(axis);
	const int axis2 = otherAxis2(axis);

	// The high sentinel is recognised by its handle 0.
	while (pNext->m_handle && pEdge->m_pos >= pNext->m_pos)
	{
		Handle* pHandleNext = getHandle(pNext->m_handle);
		if (pNext->isMax())
		{
			if (updateOverlaps && testOverlap2D(pHandleEdge, pHandleNext, axis1, axis2))
				removePair(pHandleEdge, pHandleNext, dispatcher);
			pHandleNext->m_maxEdges[axis]--;
		}
		else
			pHandleNext->m_minEdges[axis]--;
		pHandleEdge->m_minEdges[axis]++;

		const Edge swap = *pEdge;
		*pEdge = *pNext;
		*pNext = swap;
		pEdge++;
		pNext++;
	}
}

template <typename IndexType>
void kxAxisSweep3Internal<IndexType>::sortMaxDown(int axis, IndexType edge, kxDispatcher* dispatcher,
												  bool updateOverlaps)
{
	Edge* pEdge = m_pEdges[axis] + edge;
	Edge* pPrev = pEdge - 1;
	Handle* pHandleEdge = getHandle(pEdge->m_handle);
	const int axis1 = otherAxis1(axis);
	const int axis2 = otherAxis2(axis);

	while (pEdge->m_pos < pPrev->m_pos)
	{
		KX_ASSERT(pPrev->m_handle != 0);  // never past the low sentinel
		Handle* pHandlePrev = getHandle(pPrev->m_handle);
		if (!pPrev->isMax())
		{
			if (updateOverlaps && testOverlap2D(pHandleEdge, pHandlePrev, axis1, axis2))
				removePair(pHandleEdge, pHandlePrev, dispatcher);
			pHandlePrev->m_minEdges[axis]++;
		}
		else
			pHandlePrev->m_maxEdges[axis]++;
		pHandleEdge->m_maxEdges[axis]--;

		const Edge swap = *pEdge;
		*pEdge = *pPrev;
		*pPrev = swap;
		pEdge--;
		pPrev--;
	}
}

template <typename IndexType>
void kxAxisSweep3Internal<IndexType>::sortMaxUp(int axis, IndexType edge, kxDispatcher* dispatcher, bool updateOverlaps)
{
	(void)dispatcher;
	Edge* pEdge = m_pEdges[axis] + edge;
	Edge* pNext = pEdge + 1;
	Handle* pHandleEdge = getHandle(pEdge->m_handle);
	const int axis1 = otherAxis1(axis);
	const int axis2 = otherAxis2(axis);

	while (pNext->m_handle && pEdge->m_pos >= pNext->m_pos)
	{
		Handle* pHandleNext = getHandle(pNext->m_handle);
		if (!pNext->isMax())
		{
			if (updateOverlaps && testOverlap2D(pHandleEdge, pHandleNext, axis1, axis2))
				addPair(pHandleEdge, pHandleNext);
			pHandleNext->m_minEdges[axis]--;
		}
		else
			pHandleNext->m_maxEdges[axis]--;
		pHandleEdge->m_maxEdges[axis]++;

		const Edge swap = *pEdge;
		*pEdge = *pNext;
		*pNext = swap;
		pEdge++;
		pNext++;
	}
}

#endif
