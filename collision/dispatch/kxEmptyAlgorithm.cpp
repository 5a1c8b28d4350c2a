/*
 * Implements an algorithm that does nothing, so a pair without collision can be run through the
 * same calls as another pair.
 */
#include "collision/dispatch/kxEmptyAlgorithm.h"
#include "collision/dispatch/kxDispatcher.h"

#include <new>

kxEmptyAlgorithm::kxEmptyAlgorithm(const kxCollisionAlgorithmConstructionInfo& ci) : kxCollisionAlgorithm(ci) {}

void kxEmptyAlgorithm::processCollision(const kxCollisionObjectWrapper*, const kxCollisionObjectWrapper*,
										const kxDispatcherInfo&, kxManifoldResult*)
{
}

kxScalar kxEmptyAlgorithm::calculateTimeOfImpact(kxCollisionObject*, kxCollisionObject*, const kxDispatcherInfo&,
												 kxManifoldResult*)
{
	// This is the top of the [0, 1] range, so taking the minimum with it never shortens a step.
	return kxScalar(1);
}

void kxEmptyAlgorithm::getAllContactManifolds(kxManifoldArray&) {}

kxCollisionAlgorithm* kxEmptyAlgorithm::CreateFunc::CreateCollisionAlgorithm(kxCollisionAlgorithmConstructionInfo& ci,
																			 const kxCollisionObjectWrapper*,
																			 const kxCollisionObjectWrapper*)
{
	void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(kxEmptyAlgorithm));
	// A failed allocation is passed on as null, so callers must check, as kxConvexTriangleCallback
	// does.
	if (!mem)
		return nullptr;
	return new (mem) kxEmptyAlgorithm(ci);
}
