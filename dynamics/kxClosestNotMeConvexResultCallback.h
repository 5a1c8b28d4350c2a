#ifndef KX_CLOSEST_NOT_ME_CONVEX_RESULT_CALLBACK_H
#define KX_CLOSEST_NOT_ME_CONVEX_RESULT_CALLBACK_H

// Sweep receiver of the continuous-collision clamp: the closest hit of a
// body's swept sphere against everything but the body itself, counting only
// objects the body responds to and only surfaces the sweep moves into by
// more than the allowed penetration.

#include "collision/dispatch/kxCollisionWorld.h"

class kxOverlappingPairCache;

class kxClosestNotMeConvexResultCallback : public kxCollisionWorld::ClosestConvexResultCallback
{
public:
	kxCollisionObject* m_me;
	// Approach (m per sweep) along the hit normal below which a hit is ignored.
	kxScalar m_allowedPenetration;
	kxOverlappingPairCache* m_pairCache;
	kxDispatcher* m_dispatcher;

	kxClosestNotMeConvexResultCallback(kxCollisionObject* me, const kxVector3& fromA, const kxVector3& toA,
									   kxOverlappingPairCache* pairCache, kxDispatcher* dispatcher)
		: kxCollisionWorld::ClosestConvexResultCallback(fromA, toA),
		  m_me(me),
		  m_allowedPenetration(kxScalar(0)),
		  m_pairCache(pairCache),
		  m_dispatcher(dispatcher)
	{
	}

	kxScalar addSingleResult(kxCollisionWorld::LocalConvexResult& convexResult, bool normalInWorldSpace) override;
	bool needsCollision(const kxBroadphaseProxy* proxy0) const override;
};

#endif
