#include "dynamics/kxSimulationIslandManager.h"

#include "collision/broadphase/kxBroadphaseProxy.h"
#include "collision/dispatch/kxCollisionObject.h"
#include "collision/dispatch/kxCollisionWorld.h"
#include "collision/dispatch/kxDispatcher.h"
#include "collision/broadphase/kxOverlappingPairCache.h"
#include "collision/narrowphase/kxPersistentManifold.h"
#include "foundation/kxAssert.h"
#include "foundation/kxQuickprof.h"

namespace
{
// Island of a manifold: body 0's when it has one, else body 1's (-1 when
// both are static or kinematic).
int getIslandId(const kxPersistentManifold* manifold)
{
	const int islandId = manifold->getBody0()->getIslandTag();
	return islandId >= 0 ? islandId : manifold->getBody1()->getIslandTag();
}

bool isSleeping(const kxCollisionObject* colObj) { return !colObj || colObj->getActivationState() == ISLAND_SLEEPING; }
}  // namespace

kxSimulationIslandManager::kxSimulationIslandManager() : m_splitIslands(true) {}

kxSimulationIslandManager::~kxSimulationIslandManager() {}

void kxSimulationIslandManager::findUnions(kxDispatcher* dispatcher, kxCollisionWorld* colWorld)
{
	(void)dispatcher;
	kxOverlappingPairCache* pairCache = colWorld->getPairCache();
	const int numOverlappingPairs = pairCache->getNumOverlappingPairs();
	if (numOverlappingPairs == 0)
		return;
	const kxBroadphasePair* pairPtr = pairCache->getOverlappingPairArrayPtr();
	for (int i = 0; i < numOverlappingPairs; i++)
	{
		const kxBroadphasePair& collisionPair = pairPtr[i];
		const kxCollisionObject* colObj0 =
			static_cast<const kxCollisionObject*>(collisionPair.m_proxy0->m_clientObject);
		const kxCollisionObject* colObj1 =
			static_cast<const kxCollisionObject*>(collisionPair.m_proxy1->m_clientObject);
		// Overlapping boxes are enough: bodies about to touch share an island.
		if (colObj0 && colObj0->mergesSimulationIslands() && colObj1 && colObj1->mergesSimulationIslands())
			m_unionFind.unite(colObj0->getIslandTag(), colObj1->getIslandTag());
	}
}

void kxSimulationIslandManager::updateActivationState(kxCollisionWorld* colWorld, kxDispatcher* dispatcher)
{
	kxAlignedObjectArray<kxCollisionObject*>& objects = colWorld->getCollisionObjectArray();
	int index = 0;
	for (int i = 0; i < objects.size(); i++)
	{
		kxCollisionObject* colObj = objects[i];
		if (!colObj->isStaticOrKinematicObject())
			colObj->setIslandTag(index++);
		colObj->setCompanionId(-1);
		colObj->setHitFraction(kxScalar(1));
	}
	initUnionFind(index);
	findUnions(dispatcher, colWorld);
}

void kxSimulationIslandManager::storeIslandActivationState(kxCollisionWorld* colWorld)
{
	kxAlignedObjectArray<kxCollisionObject*>& objects = colWorld->getCollisionObjectArray();
	int index = 0;
	for (int i = 0; i < objects.size(); i++)
	{
		kxCollisionObject* colObj = objects[i];
		if (!colObj->isStaticOrKinematicObject())
		{
			colObj->setIslandTag(m_unionFind.find(index));
			// From here on the element names its object, so that the sorted
			// elements still lead back to the world list.
			m_unionFind.getElement(index).m_sz = i;
			colObj->setCompanionId(-1);
			index++;
		}
		else
		{
			colObj->setIslandTag(-1);
			colObj->setCompanionId(-2);
		}
	}
}

void kxSimulationIslandManager::buildIslands(kxDispatcher* dispatcher, kxCollisionWorld* colWorld)
{
	KX_PROFILE("islandUnionFindAndQuickSort");
	kxAlignedObjectArray<kxCollisionObject*>& objects = colWorld->getCollisionObjectArray();
	m_islandManifolds.resize(0);
	// Room for every manifold the dispatcher's pool can hold, and every
	// object, so that the lists do not grow inside later steps.
	const int manifoldCapacity = dispatcher->getManifoldCapacity();
	m_islandManifolds.reserve(manifoldCapacity);
	m_islandmanifold.reserve(manifoldCapacity);
	m_islandmanifoldIds.reserve(manifoldCapacity);
	m_islandBodies.reserve(objects.size());
	m_unionFind.sortIslands();

	const int numElem = m_unionFind.getNumElements();
	int endIslandIndex = 1;
	for (int startIslandIndex = 0; startIslandIndex < numElem; startIslandIndex = endIslandIndex)
	{
		const int islandId = m_unionFind.getElement(startIslandIndex).m_id;
		for (endIslandIndex = startIslandIndex + 1;
			 endIslandIndex < numElem && m_unionFind.getElement(endIslandIndex).m_id == islandId; endIslandIndex++)
		{
		}

		// An island sleeps only when no member is awake or kept awake.
		bool allSleeping = true;
		for (int idx = startIslandIndex; idx < endIslandIndex; idx++)
		{
			const kxCollisionObject* colObj = objects[m_unionFind.getElement(idx).m_sz];
			if (colObj->getIslandTag() != islandId)
				continue;
			if (colObj->getActivationState() == ACTIVE || colObj->getActivationState() == DISABLE_DEACTIVATION)
				allSleeping = false;
		}

		for (int idx = startIslandIndex; idx < endIslandIndex; idx++)
		{
			kxCollisionObject* colObj = objects[m_unionFind.getElement(idx).m_sz];
			if (colObj->getIslandTag() != islandId)
				continue;
			if (allSleeping)
			{
				colObj->setActivationState(ISLAND_SLEEPING);
			}
			else if (colObj->getActivationState() == ISLAND_SLEEPING)
			{
				// The island wakes as a whole.
				colObj->setActivationState(WANTS_DEACTIVATION);
				colObj->setDeactivationTime(kxScalar(0));
			}
		}
	}

	// Checked before kinematic contacts wake single bodies below.
	KX_VALIDATE(validate(dispatcher, colWorld));

	const int maxNumManifolds = dispatcher->getNumManifolds();
	for (int i = 0; i < maxNumManifolds; i++)
	{
		kxPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
		// Waking through a manifold changes the other body's state only.
		kxCollisionObject* colObj0 = const_cast<kxCollisionObject*>(manifold->getBody0());
		kxCollisionObject* colObj1 = const_cast<kxCollisionObject*>(manifold->getBody1());
		if (isSleeping(colObj0) && isSleeping(colObj1))
			continue;

		// Kinematic bodies wake what they touch without merging islands with it.
		if (colObj0 && colObj1)
		{
			if (colObj0->isKinematicObject() && !isSleeping(colObj0) && colObj0->hasContactResponse())
				colObj1->activate();
			if (colObj1->isKinematicObject() && !isSleeping(colObj1) && colObj1->hasContactResponse())
				colObj0->activate();
		}
		if (m_splitIslands && dispatcher->needsResponse(colObj0, colObj1))
			m_islandManifolds.push_back(IslandManifold{getIslandId(manifold), manifold});
	}
}

bool kxSimulationIslandManager::validate(kxDispatcher* dispatcher, const kxCollisionWorld* colWorld) const
{
	const kxAlignedObjectArray<kxCollisionObject*>& objects = colWorld->getCollisionObjectArray();
	const int numElem = m_unionFind.getNumElements();

	int numMoving = 0;
	for (int i = 0; i < objects.size(); i++)
	{
		const kxCollisionObject* colObj = objects[i];
		if (!colObj->isStaticOrKinematicObject())
			numMoving++;
		else if (colObj->getIslandTag() != -1)
			return false;
	}
	if (numMoving != numElem)
		return false;

	// Sorted runs of roots; every element leads to a distinct moving object of that island.
	kxAlignedObjectArray<bool>& counted = m_validationCounted;
	counted.resize(0);
	counted.resize(objects.size(), false);
	for (int idx = 0; idx < numElem; idx++)
	{
		const kxElement& element = m_unionFind.getElement(idx);
		if (idx > 0 && m_unionFind.getElement(idx - 1).m_id > element.m_id)
			return false;
		if (element.m_sz < 0 || element.m_sz >= objects.size() || counted[element.m_sz])
			return false;
		counted[element.m_sz] = true;
		const kxCollisionObject* colObj = objects[element.m_sz];
		if (colObj->isStaticOrKinematicObject() || colObj->getIslandTag() != element.m_id)
			return false;
	}

	for (int i = 0; i < dispatcher->getNumManifolds(); i++)
	{
		const kxPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
		const kxCollisionObject* colObj0 = manifold->getBody0();
		const kxCollisionObject* colObj1 = manifold->getBody1();
		if (!colObj0 || !colObj1 || !colObj0->mergesSimulationIslands() || !colObj1->mergesSimulationIslands())
			continue;
		if (colObj0->getIslandTag() != colObj1->getIslandTag())
			return false;
		if (colObj0->getActivationState() != DISABLE_SIMULATION &&
			colObj1->getActivationState() != DISABLE_SIMULATION && isSleeping(colObj0) != isSleeping(colObj1))
			return false;
	}
	return true;
}

void kxSimulationIslandManager::buildAndProcessIslands(kxDispatcher* dispatcher, kxCollisionWorld* colWorld,
													   IslandCallback* callback)
{
	kxAlignedObjectArray<kxCollisionObject*>& objects = colWorld->getCollisionObjectArray();
	buildIslands(dispatcher, colWorld);

	KX_PROFILE("processIslands");
	if (!m_splitIslands)
	{
		callback->processIsland(objects.size() ? &objects[0] : nullptr, objects.size(),
								dispatcher->getInternalManifoldPointer(), dispatcher->getNumManifolds(), -1);
		return;
	}

	// Sorted on the ids read once, by the same unstable sort as ever: the
	// order of an island's manifolds is the order of its rows in the solver,
	// so any other sort would change the outcome. Empty manifolds take part
	// in the sort for that reason and are dropped after it.
	m_islandManifolds.quickSort([](const IslandManifold& lhs, const IslandManifold& rhs)
								{ return lhs.m_islandId < rhs.m_islandId; });
	m_islandmanifold.resize(0);
	m_islandmanifoldIds.resize(0);
	for (int i = 0; i < m_islandManifolds.size(); i++)
	{
		const IslandManifold& entry = m_islandManifolds[i];
		if (entry.m_manifold->getNumContacts() == 0)
			continue;
		m_islandmanifold.push_back(entry.m_manifold);
		m_islandmanifoldIds.push_back(entry.m_islandId);
	}
	const int numManifolds = m_islandmanifold.size();

	const int numElem = m_unionFind.getNumElements();
	int startManifoldIndex = 0;
	int endIslandIndex = 1;
	for (int startIslandIndex = 0; startIslandIndex < numElem; startIslandIndex = endIslandIndex)
	{
		const int islandId = m_unionFind.getElement(startIslandIndex).m_id;
		bool islandSleeping = true;
		for (endIslandIndex = startIslandIndex;
			 endIslandIndex < numElem && m_unionFind.getElement(endIslandIndex).m_id == islandId; endIslandIndex++)
		{
			kxCollisionObject* colObj = objects[m_unionFind.getElement(endIslandIndex).m_sz];
			m_islandBodies.push_back(colObj);
			if (colObj->isActive())
				islandSleeping = false;
		}

		// A manifold whose island precedes this one belongs to no island that
		// is walked; it must not hold the cursor back.
		while (startManifoldIndex < numManifolds && m_islandmanifoldIds[startManifoldIndex] < islandId)
			startManifoldIndex++;

		kxPersistentManifold** startManifold = nullptr;
		int numIslandManifolds = 0;
		if (startManifoldIndex < numManifolds && m_islandmanifoldIds[startManifoldIndex] == islandId)
		{
			startManifold = &m_islandmanifold[startManifoldIndex];
			int endManifoldIndex = startManifoldIndex + 1;
			while (endManifoldIndex < numManifolds && m_islandmanifoldIds[endManifoldIndex] == islandId)
				endManifoldIndex++;
			numIslandManifolds = endManifoldIndex - startManifoldIndex;
			startManifoldIndex = endManifoldIndex;
		}

		if (!islandSleeping)
			callback->processIsland(&m_islandBodies[0], m_islandBodies.size(), startManifold, numIslandManifolds,
									islandId);
		m_islandBodies.resize(0);
	}
}
