#include "fluid/kxHfFluidRigidCollisionAlgorithm.h"

#include <new>

#include "collision/dispatch/kxCollisionObject.h"
#include "collision/dispatch/kxDispatcher.h"
#include "collision/narrowphase/kxPersistentManifold.h"

kxHfFluidRigidCollisionAlgorithm::kxHfFluidRigidCollisionAlgorithm(const kxCollisionAlgorithmConstructionInfo& ci,
																   const kxCollisionObjectWrapper* body0Wrap,
																   const kxCollisionObjectWrapper* body1Wrap,
																   bool isSwapped)
	: kxCollisionAlgorithm(ci),
	  m_manifold(nullptr),
	  m_hfFluidObject(isSwapped ? body1Wrap->getCollisionObject() : body0Wrap->getCollisionObject()),
	  m_rigidObject(isSwapped ? body0Wrap->getCollisionObject() : body1Wrap->getCollisionObject()),
	  m_isSwapped(isSwapped),
	  // The callback's convex side is always the rigid body.
	  m_triangleCallback(ci.m_dispatcher1, body0Wrap, body1Wrap, !isSwapped)
{
	m_manifold = m_triangleCallback.m_manifoldPtr;
	if (m_manifold)
		m_manifold->setBodies(body1Wrap->getCollisionObject(), body0Wrap->getCollisionObject());
}

void kxHfFluidRigidCollisionAlgorithm::processCollision(const kxCollisionObjectWrapper*,
														const kxCollisionObjectWrapper*, const kxDispatcherInfo&,
														kxManifoldResult*)
{
}

kxScalar kxHfFluidRigidCollisionAlgorithm::calculateTimeOfImpact(kxCollisionObject*, kxCollisionObject*,
																 const kxDispatcherInfo&, kxManifoldResult*)
{
	return kxScalar(1);
}

void kxHfFluidRigidCollisionAlgorithm::getAllContactManifolds(kxManifoldArray& manifoldArray)
{
	if (m_manifold)
		manifoldArray.push_back(m_manifold);
}

void kxHfFluidRigidCollisionAlgorithm::processGround(const kxDispatcherInfo&, kxManifoldResult*) {}

void kxHfFluidRigidCollisionAlgorithm::applyFluidFriction(kxScalar, kxScalar) {}

kxScalar kxHfFluidRigidCollisionAlgorithm::processFluid(const kxDispatcherInfo&, kxScalar, kxScalar)
{
	return kxScalar(0);
}

kxCollisionAlgorithm* kxHfFluidRigidCollisionAlgorithm::CreateFunc::CreateCollisionAlgorithm(
	kxCollisionAlgorithmConstructionInfo& ci, const kxCollisionObjectWrapper* body0Wrap,
	const kxCollisionObjectWrapper* body1Wrap)
{
	void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(int(sizeof(kxHfFluidRigidCollisionAlgorithm)));
	if (!mem)
		return nullptr;
	return new (mem) kxHfFluidRigidCollisionAlgorithm(ci, body0Wrap, body1Wrap, m_swapped);
}
