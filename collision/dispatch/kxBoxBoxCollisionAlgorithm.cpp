#include "collision/dispatch/kxBoxBoxCollisionAlgorithm.h"

#include <new>

#include "collision/narrowphase/kxBoxBoxDetector.h"
#include "collision/shapes/kxBoxShape.h"
#include "collision/dispatch/kxCollisionObject.h"
#include "collision/dispatch/kxDispatcher.h"
#include "collision/dispatch/kxManifoldResult.h"

kxBoxBoxCollisionAlgorithm::kxBoxBoxCollisionAlgorithm(kxPersistentManifold* mf,
													   const kxCollisionAlgorithmConstructionInfo& ci,
													   const kxCollisionObjectWrapper* body0Wrap,
													   const kxCollisionObjectWrapper* body1Wrap)
	: kxActivatingCollisionAlgorithm(ci, body0Wrap, body1Wrap), m_ownManifold(false), m_manifoldPtr(mf)
{
	if (!m_manifoldPtr &&
		m_dispatcher->needsCollision(body0Wrap->getCollisionObject(), body1Wrap->getCollisionObject()))
	{
		m_manifoldPtr = m_dispatcher->getNewManifold(body0Wrap->getCollisionObject(), body1Wrap->getCollisionObject());
		m_ownManifold = m_manifoldPtr != nullptr;
	}
}

kxBoxBoxCollisionAlgorithm::~kxBoxBoxCollisionAlgorithm()
{
	if (m_ownManifold && m_manifoldPtr)
		m_dispatcher->releaseManifold(m_manifoldPtr);
}

void kxBoxBoxCollisionAlgorithm::processCollision(const kxCollisionObjectWrapper* body0Wrap,
												  const kxCollisionObjectWrapper* body1Wrap,
												  const kxDispatcherInfo& dispatchInfo, kxManifoldResult* resultOut)
{
	if (!m_manifoldPtr)
		return;

	const kxBoxShape* box0 = static_cast<const kxBoxShape*>(body0Wrap->getCollisionShape());
	const kxBoxShape* box1 = static_cast<const kxBoxShape*>(body1Wrap->getCollisionShape());

	// The points already in the manifold stay: new ones merge with them.
	resultOut->setPersistentManifold(m_manifoldPtr);

	kxDiscreteCollisionDetectorInterface::ClosestPointInput input;
	input.m_maximumDistanceSquared = KX_LARGE_FLOAT;
	input.m_transformA = body0Wrap->getWorldTransform();
	input.m_transformB = body1Wrap->getWorldTransform();

	kxBoxBoxDetector detector(box0, box1);
	detector.getClosestPoints(input, *resultOut, dispatchInfo.m_debugDraw);

	if (m_ownManifold)
		resultOut->refreshContactPoints();
}

kxScalar kxBoxBoxCollisionAlgorithm::calculateTimeOfImpact(kxCollisionObject*, kxCollisionObject*,
														   const kxDispatcherInfo&, kxManifoldResult*)
{
	return kxScalar(1);
}

void kxBoxBoxCollisionAlgorithm::getAllContactManifolds(kxManifoldArray& manifoldArray)
{
	if (m_manifoldPtr && m_ownManifold)
		manifoldArray.push_back(m_manifoldPtr);
}

kxCollisionAlgorithm* kxBoxBoxCollisionAlgorithm::CreateFunc::CreateCollisionAlgorithm(
	kxCollisionAlgorithmConstructionInfo& ci, const kxCollisionObjectWrapper* body0Wrap,
	const kxCollisionObjectWrapper* body1Wrap)
{
	void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(kxBoxBoxCollisionAlgorithm));
	if (!mem)
		return nullptr;
	// Always its own manifold, even when the caller offers a shared one.
	return new (mem) kxBoxBoxCollisionAlgorithm(nullptr, ci, body0Wrap, body1Wrap);
}
