/*
 * Adapts the sphere-triangle detector to the pair interface: processCollision works out which body
 * is the sphere, gives the detector both poses and lets it write its contacts through the result
 * object into the manifold. That manifold is either lent by the creator or requested in the
 * constructor. m_ownManifold records which, and so decides whether this object refreshes, lists
 * and releases it.
 */
#include "collision/dispatch/kxSphereTriangleCollisionAlgorithm.h"

#include <new>

#include "collision/dispatch/kxCollisionObject.h"
#include "collision/dispatch/kxDispatcher.h"
#include "collision/dispatch/kxManifoldResult.h"
#include "collision/shapes/kxSphereShape.h"
#include "collision/narrowphase/kxSphereTriangleDetector.h"
#include "collision/shapes/kxTriangleShape.h"

kxSphereTriangleCollisionAlgorithm::kxSphereTriangleCollisionAlgorithm(kxPersistentManifold* mf,
																	   const kxCollisionAlgorithmConstructionInfo& ci,
																	   const kxCollisionObjectWrapper* body0Wrap,
																	   const kxCollisionObjectWrapper* body1Wrap,
																	   bool swapped)
	: kxActivatingCollisionAlgorithm(ci, body0Wrap, body1Wrap),
	  m_ownManifold(false),
	  m_manifoldPtr(mf),
	  m_swapped(swapped)
{
	// A lent manifold skips this block and leaves m_ownManifold false, as does a refused request.
	if (!m_manifoldPtr)
	{
		m_manifoldPtr = m_dispatcher->getNewManifold(body0Wrap->getCollisionObject(), body1Wrap->getCollisionObject());
		m_ownManifold = m_manifoldPtr != nullptr;
	}
}

kxSphereTriangleCollisionAlgorithm::~kxSphereTriangleCollisionAlgorithm()
{
	if (m_ownManifold && m_manifoldPtr)
		m_dispatcher->releaseManifold(m_manifoldPtr);
}

void kxSphereTriangleCollisionAlgorithm::processCollision(const kxCollisionObjectWrapper* body0Wrap,
														  const kxCollisionObjectWrapper* body1Wrap,
														  const kxDispatcherInfo& dispatchInfo,
														  kxManifoldResult* resultOut)
{
	// Nothing asks for a manifold again after construction, so a refused request disables this
	// pair for the algorithm's lifetime.
	if (!m_manifoldPtr)
		return;

	const kxCollisionObjectWrapper* sphereObjWrap = m_swapped ? body1Wrap : body0Wrap;
	const kxCollisionObjectWrapper* triObjWrap = m_swapped ? body0Wrap : body1Wrap;
	const kxSphereShape* sphere = static_cast<const kxSphereShape*>(sphereObjWrap->getCollisionShape());
	const kxTriangleShape* triangle = static_cast<const kxTriangleShape*>(triObjWrap->getCollisionShape());

	resultOut->setPersistentManifold(m_manifoldPtr);
	kxSphereTriangleDetector detector(sphere, triangle, m_manifoldPtr->getContactBreakingThreshold());

	kxDiscreteCollisionDetectorInterface::ClosestPointInput input;
	// A is the sphere and B the triangle whatever the body order; with m_swapped set, A is
	// therefore body 1, and the flag goes along to tell the detector so.
	input.m_transformA = sphereObjWrap->getWorldTransform();
	input.m_transformB = triObjWrap->getWorldTransform();
	detector.getClosestPoints(input, *resultOut, dispatchInfo.m_debugDraw, m_swapped);

	// A lent manifold may be shared with other triangles of the same parent shape, so one
	// triangle's call does not refresh it.
	if (m_ownManifold)
		resultOut->refreshContactPoints();
}

kxScalar kxSphereTriangleCollisionAlgorithm::calculateTimeOfImpact(kxCollisionObject*, kxCollisionObject*,
																   const kxDispatcherInfo&, kxManifoldResult*)
{
	return kxScalar(1);
}

void kxSphereTriangleCollisionAlgorithm::getAllContactManifolds(kxManifoldArray& manifoldArray)
{
	// A lent manifold is left out, so triangles sharing one do not each add it to the array.
	if (m_manifoldPtr && m_ownManifold)
		manifoldArray.push_back(m_manifoldPtr);
}

kxCollisionAlgorithm* kxSphereTriangleCollisionAlgorithm::CreateFunc::CreateCollisionAlgorithm(
	kxCollisionAlgorithmConstructionInfo& ci, const kxCollisionObjectWrapper* body0Wrap,
	const kxCollisionObjectWrapper* body1Wrap)
{
	void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(kxSphereTriangleCollisionAlgorithm));
	if (!mem)
		return nullptr;
	// A null ci.m_manifold makes the constructor request one; otherwise the new algorithm only
	// borrows it, and the lender must keep it alive while the algorithm is in use.
	return new (mem) kxSphereTriangleCollisionAlgorithm(ci.m_manifold, ci, body0Wrap, body1Wrap, m_swapped);
}
