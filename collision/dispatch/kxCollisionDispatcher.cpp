#include "collision/dispatch/kxCollisionDispatcher.h"

#include <new>

#include "foundation/kxAlignedAllocator.h"
#include "foundation/kxAssert.h"
#include "foundation/kxPoolAllocator.h"
#include "collision/broadphase/kxBroadphaseProxy.h"
#include "collision/dispatch/kxCollisionAlgorithm.h"
#include "collision/dispatch/kxCollisionAlgorithmCreateFunc.h"
#include "collision/dispatch/kxCollisionConfiguration.h"
#include "collision/dispatch/kxCollisionObject.h"
#include "collision/shapes/kxCollisionShape.h"
#include "collision/dispatch/kxCollisionWorld.h"
#include "collision/dispatch/kxManifoldResult.h"
#include "collision/broadphase/kxOverlappingPairCache.h"
#include "collision/narrowphase/kxPersistentManifold.h"

int gNumManifold = 0;

namespace
{
const int kHeapAlignment = 16;

// Walks the pair cache for dispatchAllCollisionPairs: every pair goes to the
// dispatcher's near callback and none is removed.
class kxCollisionPairCallback : public kxOverlapCallback
{
	const kxDispatcherInfo& m_dispatchInfo;
	kxCollisionDispatcher* m_dispatcher;

public:
	kxCollisionPairCallback(const kxDispatcherInfo& dispatchInfo, kxCollisionDispatcher* dispatcher)
		: m_dispatchInfo(dispatchInfo), m_dispatcher(dispatcher)
	{
	}

	bool processOverlap(kxBroadphasePair& pair) override
	{
		(*m_dispatcher->getNearCallback())(pair, *m_dispatcher, m_dispatchInfo);
		return false;
	}
};
}  // namespace

kxCollisionDispatcher::kxCollisionDispatcher(kxCollisionConfiguration* collisionConfiguration)
	: m_dispatcherFlags(RELATIVE_BREAKING_THRESHOLD),
	  m_nearCallback(defaultNearCallback),
	  m_collisionAlgorithmPoolAllocator(collisionConfiguration->getCollisionAlgorithmPool()),
	  m_persistentManifoldPoolAllocator(collisionConfiguration->getPersistentManifoldPool()),
	  m_collisionConfiguration(collisionConfiguration)
{
	for (int i = 0; i < SHAPE_NUM_TYPES; i++)
		for (int j = 0; j < SHAPE_NUM_TYPES; j++)
			m_doubleDispatch[i][j] = m_collisionConfiguration->getCollisionAlgorithmCreateFunc(i, j);
	// The list holds every pooled manifold without growing inside a step.
	m_manifoldsPtr.reserve(m_persistentManifoldPoolAllocator->getMaxCount());
}

kxCollisionDispatcher::~kxCollisionDispatcher() {}

void kxCollisionDispatcher::registerCollisionCreateFunc(int proxyType0, int proxyType1,
														kxCollisionAlgorithmCreateFunc* createFunc)
{
	KX_ASSERT(proxyType0 >= 0 && proxyType0 < SHAPE_NUM_TYPES && proxyType1 >= 0 && proxyType1 < SHAPE_NUM_TYPES);
	m_doubleDispatch[proxyType0][proxyType1] = createFunc;
}

kxCollisionAlgorithm* kxCollisionDispatcher::findAlgorithm(const kxCollisionObjectWrapper* body0Wrap,
														   const kxCollisionObjectWrapper* body1Wrap,
														   kxPersistentManifold* sharedManifold)
{
	kxCollisionAlgorithmConstructionInfo ci(this, sharedManifold);
	return getCollisionCreateFunc(body0Wrap->getCollisionShape()->getShapeType(),
								  body1Wrap->getCollisionShape()->getShapeType())
		->CreateCollisionAlgorithm(ci, body0Wrap, body1Wrap);
}

kxPersistentManifold* kxCollisionDispatcher::getNewManifold(const kxCollisionObject* b0, const kxCollisionObject* b1)
{
	gNumManifold++;

	// Larger shapes keep their points over a proportionally larger distance.
	kxScalar contactBreakingThreshold = gContactBreakingThreshold;
	if (m_dispatcherFlags & RELATIVE_BREAKING_THRESHOLD)
	{
		const kxScalar threshold0 = b0->getCollisionShape()->getContactBreakingThreshold(gContactBreakingThreshold);
		const kxScalar threshold1 = b1->getCollisionShape()->getContactBreakingThreshold(gContactBreakingThreshold);
		contactBreakingThreshold = threshold0 < threshold1 ? threshold0 : threshold1;
	}
	const kxScalar processing0 = b0->getContactProcessingThreshold();
	const kxScalar processing1 = b1->getContactProcessingThreshold();
	const kxScalar contactProcessingThreshold = processing0 < processing1 ? processing0 : processing1;

	void* mem;
	if (m_persistentManifoldPoolAllocator->getFreeCount())
		mem = m_persistentManifoldPoolAllocator->allocate(int(sizeof(kxPersistentManifold)));
	else if (m_dispatcherFlags & NO_DYNAMIC_MANIFOLD_ALLOCATION)
		return nullptr;
	else
		mem = kxAlignedAlloc(sizeof(kxPersistentManifold), kHeapAlignment);

	kxPersistentManifold* manifold =
		new (mem) kxPersistentManifold(b0, b1, contactBreakingThreshold, contactProcessingThreshold);
	manifold->m_index1a = m_manifoldsPtr.size();
	m_manifoldsPtr.push_back(manifold);
	return manifold;
}

void kxCollisionDispatcher::releaseManifold(kxPersistentManifold* manifold)
{
	gNumManifold--;
	clearManifold(manifold);

	const int findIndex = manifold->m_index1a;
	KX_ASSERT(m_manifoldsPtr[findIndex] == manifold);  // m_index1a is its place in the list
	m_manifoldsPtr.swap(findIndex, m_manifoldsPtr.size() - 1);
	m_manifoldsPtr[findIndex]->m_index1a = findIndex;
	m_manifoldsPtr.pop_back();

	manifold->~kxPersistentManifold();
	if (m_persistentManifoldPoolAllocator->ownsAddress(manifold))
		m_persistentManifoldPoolAllocator->freeMemory(manifold);
	else
		kxAlignedFree(manifold);
}

void kxCollisionDispatcher::clearManifold(kxPersistentManifold* manifold) { manifold->clearManifold(); }

bool kxCollisionDispatcher::needsCollision(const kxCollisionObject* body0, const kxCollisionObject* body1)
{
	if (!body0->isActive() && !body1->isActive())
		return false;
	// Only body 0 is asked; body 1's own filter is not consulted.
	return body0->checkCollideWith(body1);
}

bool kxCollisionDispatcher::needsResponse(const kxCollisionObject* body0, const kxCollisionObject* body1)
{
	if (!body0->hasContactResponse() || !body1->hasContactResponse())
		return false;
	return !body0->isStaticOrKinematicObject() || !body1->isStaticOrKinematicObject();
}

void kxCollisionDispatcher::dispatchAllCollisionPairs(kxOverlappingPairCache* pairCache,
													  const kxDispatcherInfo& dispatchInfo, kxDispatcher* dispatcher)
{
	kxCollisionPairCallback collisionCallback(dispatchInfo, this);
	pairCache->processAllOverlappingPairs(&collisionCallback, dispatcher);
}

void kxCollisionDispatcher::defaultNearCallback(kxBroadphasePair& collisionPair, kxCollisionDispatcher& dispatcher,
												const kxDispatcherInfo& dispatchInfo)
{
	kxCollisionObject* colObj0 = static_cast<kxCollisionObject*>(collisionPair.m_proxy0->m_clientObject);
	kxCollisionObject* colObj1 = static_cast<kxCollisionObject*>(collisionPair.m_proxy1->m_clientObject);

	// A filtered pair keeps its algorithm (and the manifold it holds) but is not run.
	if (!dispatcher.needsCollision(colObj0, colObj1))
		return;

	kxCollisionObjectWrapper obj0Wrap(nullptr, colObj0->getCollisionShape(), colObj0, colObj0->getWorldTransform());
	kxCollisionObjectWrapper obj1Wrap(nullptr, colObj1->getCollisionShape(), colObj1, colObj1->getWorldTransform());

	if (!collisionPair.m_algorithm)
		collisionPair.m_algorithm = dispatcher.findAlgorithm(&obj0Wrap, &obj1Wrap);
	if (!collisionPair.m_algorithm)
		return;

	kxManifoldResult contactPointResult(&obj0Wrap, &obj1Wrap);
	if (dispatchInfo.m_dispatchFunc == kxDispatcherInfo::DISPATCH_DISCRETE)
	{
		collisionPair.m_algorithm->processCollision(&obj0Wrap, &obj1Wrap, dispatchInfo, &contactPointResult);
	}
	else
	{
		const kxScalar toi =
			collisionPair.m_algorithm->calculateTimeOfImpact(colObj0, colObj1, dispatchInfo, &contactPointResult);
		// The dispatch info gathers the earliest impact over all pairs.
		if (dispatchInfo.m_timeOfImpact > toi)
			const_cast<kxDispatcherInfo&>(dispatchInfo).m_timeOfImpact = toi;
	}
}

void* kxCollisionDispatcher::allocateCollisionAlgorithm(int size)
{
	// A record that does not fit an element goes to the heap, whatever the pool has free.
	if (m_collisionAlgorithmPoolAllocator->getFreeCount() &&
		size <= m_collisionAlgorithmPoolAllocator->getElementSize())
		return m_collisionAlgorithmPoolAllocator->allocate(size);
	return kxAlignedAlloc(size_t(size), kHeapAlignment);
}

void kxCollisionDispatcher::freeCollisionAlgorithm(void* ptr)
{
	if (m_collisionAlgorithmPoolAllocator->ownsAddress(ptr))
		m_collisionAlgorithmPoolAllocator->freeMemory(ptr);
	else
		kxAlignedFree(ptr);
}
