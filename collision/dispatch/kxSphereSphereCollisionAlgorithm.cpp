/*
 * Compares the distance between two sphere centres with the sum of their radii and passes at most
 * one contact per call to the result object. The constructor fixes the manifold for the
 * algorithm's lifetime, so points stored by one processCollision call are still there for the
 * next, which refreshes them. CreateFunc builds the algorithm in memory obtained from the
 * dispatcher.
 */
#include "collision/dispatch/kxSphereSphereCollisionAlgorithm.h"

#include <new>

#include "collision/dispatch/kxCollisionObject.h"
#include "collision/dispatch/kxDispatcher.h"
#include "collision/dispatch/kxManifoldResult.h"
#include "collision/shapes/kxSphereShape.h"

kxSphereSphereCollisionAlgorithm::kxSphereSphereCollisionAlgorithm(kxPersistentManifold* mf,
																   const kxCollisionAlgorithmConstructionInfo& ci,
																   const kxCollisionObjectWrapper* body0Wrap,
																   const kxCollisionObjectWrapper* body1Wrap)
	: kxActivatingCollisionAlgorithm(ci, body0Wrap, body1Wrap), m_ownManifold(false), m_manifoldPtr(mf)
{
	if (!m_manifoldPtr)
	{
		m_manifoldPtr = m_dispatcher->getNewManifold(body0Wrap->getCollisionObject(), body1Wrap->getCollisionObject());
		// A dispatcher without free manifolds may refuse: the pair is then skipped.
		m_ownManifold = m_manifoldPtr != nullptr;
	}
}

kxSphereSphereCollisionAlgorithm::~kxSphereSphereCollisionAlgorithm()
{
	// The flag is set only when the constructor's own request succeeded, so a manifold passed in
	// is never released here.
	if (m_ownManifold && m_manifoldPtr)
		m_dispatcher->releaseManifold(m_manifoldPtr);
}

void kxSphereSphereCollisionAlgorithm::processCollision(const kxCollisionObjectWrapper* body0Wrap,
														const kxCollisionObjectWrapper* body1Wrap,
														const kxDispatcherInfo&, kxManifoldResult* resultOut)
{
	if (!m_manifoldPtr)
		return;
	// Must come before the calls below: without a manifold the result object ignores new points
	// and refreshes nothing.
	resultOut->setPersistentManifold(m_manifoldPtr);

	// Neither cast is checked, so both wrappers must hold sphere shapes.
	const kxSphereShape* sphere0 = static_cast<const kxSphereShape*>(body0Wrap->getCollisionShape());
	const kxSphereShape* sphere1 = static_cast<const kxSphereShape*>(body1Wrap->getCollisionShape());

	const kxVector3 diff = body0Wrap->getWorldTransform().getOrigin() - body1Wrap->getWorldTransform().getOrigin();
	const kxScalar len = diff.length();
	const kxScalar radius0 = sphere0->getRadius();
	const kxScalar radius1 = sphere1->getRadius();

	// Strictly greater, so spheres that just touch still get a contact, with depth 0.
	if (len > radius0 + radius1)
	{
		resultOut->refreshContactPoints();
		return;
	}

	const kxScalar dist = len - (radius0 + radius1);
	// Coincident centres: any direction separates them; +x by convention.
	kxVector3 normalOnSurfaceB(kxScalar(1), kxScalar(0), kxScalar(0));
	// diff runs from body 1 to body 0, which is the B-towards-A direction addContactPoint expects;
	// the threshold avoids dividing by a length near zero.
	if (len > KX_EPSILON)
		normalOnSurfaceB = diff / len;

	// With body 1 at the origin, radius 0.5, and body 0 at x = 1.2, radius 1, the normal is +x,
	// the point is (0.5, 0, 0) and dist is -0.3.
	const kxVector3 pointOnB = body1Wrap->getWorldTransform().getOrigin() + radius1 * normalOnSurfaceB;
	resultOut->addContactPoint(normalOnSurfaceB, pointOnB, dist);
	resultOut->refreshContactPoints();
}

kxScalar kxSphereSphereCollisionAlgorithm::calculateTimeOfImpact(kxCollisionObject*, kxCollisionObject*,
																 const kxDispatcherInfo&, kxManifoldResult*)
{
	return kxScalar(1);
}

void kxSphereSphereCollisionAlgorithm::getAllContactManifolds(kxManifoldArray& manifoldArray)
{
	if (m_manifoldPtr && m_ownManifold)
		manifoldArray.push_back(m_manifoldPtr);
}

kxCollisionAlgorithm* kxSphereSphereCollisionAlgorithm::CreateFunc::CreateCollisionAlgorithm(
	kxCollisionAlgorithmConstructionInfo& ci, const kxCollisionObjectWrapper* body0Wrap,
	const kxCollisionObjectWrapper* body1Wrap)
{
	void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(kxSphereSphereCollisionAlgorithm));
	if (!mem)
		return nullptr;
	// Always its own manifold, even when the caller offers a shared one.
	return new (mem) kxSphereSphereCollisionAlgorithm(nullptr, ci, body0Wrap, body1Wrap);
}
