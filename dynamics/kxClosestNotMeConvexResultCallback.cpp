#include "dynamics/kxClosestNotMeConvexResultCallback.h"

#include "collision/broadphase/kxBroadphaseProxy.h"

kxScalar kxClosestNotMeConvexResultCallback::addSingleResult(kxCollisionWorld::LocalConvexResult& convexResult,
															 bool normalInWorldSpace)
{
	// Returning 1 keeps the sweep's bound where it was.
	if (convexResult.m_hitCollisionObject == m_me || !convexResult.m_hitCollisionObject->hasContactResponse())
		return kxScalar(1);

	// A surface the sweep slides along or leaves is no reason to stop the body.
	const kxVector3 relativeVelocity = m_convexToWorld - m_convexFromWorld;
	if (convexResult.m_hitNormalLocal.dot(relativeVelocity) >= -m_allowedPenetration)
		return kxScalar(1);

	return ClosestConvexResultCallback::addSingleResult(convexResult, normalInWorldSpace);
}

bool kxClosestNotMeConvexResultCallback::needsCollision(const kxBroadphaseProxy* proxy0) const
{
	if (proxy0->m_clientObject == m_me)
		return false;
	if (!ClosestConvexResultCallback::needsCollision(proxy0))
		return false;
	const kxCollisionObject* otherObj = static_cast<const kxCollisionObject*>(proxy0->m_clientObject);
	return m_dispatcher->needsResponse(m_me, otherObj);
}
