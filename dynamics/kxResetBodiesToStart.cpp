/*
 * Rewinds a world in three stages: joints are re-enabled, then each rigid body is restored and
 * detached from its cached pairs, then the broadphase and solver are reset. The start pose comes
 * from the body's own motion state, so nothing else has to remember the initial scene.
 */
#include "dynamics/kxResetBodiesToStart.h"

#include "collision/broadphase/kxBroadphaseInterface.h"
#include "collision/narrowphase/kxGjkPairDetector.h"
#include "collision/broadphase/kxOverlappingPairCache.h"
#include "dynamics/kxConstraintSolver.h"
#include "dynamics/kxDefaultMotionState.h"
#include "dynamics/kxDiscreteDynamicsWorld.h"
#include "dynamics/kxDynamicsWorld.h"
#include "dynamics/kxRigidBody.h"
#include "dynamics/kxTypedConstraint.h"

void kxResetBodiesToStart(kxDynamicsWorld* world)
{
	gNumDeepPenetrationChecks = 0;
	gNumGjkChecks = 0;
	gNumClampedCcdMotions = 0;
	// Checked after the counters are cleared, so they are zeroed even without a world.
	if (!world)
		return;

	for (int i = 0; i < world->getNumConstraints(); ++i)
		world->getConstraint(i)->setEnabled(true);

	kxOverlappingPairCache* pairCache = world->getBroadphase()->getOverlappingPairCache();
	kxDispatcher* dispatcher = world->getDispatcher();
	// A copy: resetting must not depend on the world keeping its order.
	kxAlignedObjectArray<kxCollisionObject*> objects = world->getCollisionObjectArray();
	for (int i = 0; i < objects.size(); ++i)
	{
		kxRigidBody* body = kxRigidBody::upcast(objects[i]);
		if (!body)
			continue;
		// Bodies made by the framework's and the scenes' helpers carry default motion states.
		if (body->getMotionState())
		{
			kxDefaultMotionState* motionState = static_cast<kxDefaultMotionState*>(body->getMotionState());
			// The graphics transform is rewound too, so the application does not keep showing the
			// old pose.
			motionState->m_graphicsWorldTrans = motionState->m_startWorldTrans;
			body->setCenterOfMassTransform(motionState->m_graphicsWorldTrans);
			body->setInterpolationWorldTransform(motionState->m_startWorldTrans);
			body->forceActivationState(ACTIVE);
			body->activate();
			body->setDeactivationTime(0);
		}
		// This and the velocity reset below also apply to bodies without a motion state, which
		// keep their current pose.
		if (pairCache && body->getBroadphaseHandle())
			pairCache->cleanProxyFromPairs(body->getBroadphaseHandle(), dispatcher);
		if (!body->isStaticObject())
		{
			body->setLinearVelocity(kxVector3(0, 0, 0));
			body->setAngularVelocity(kxVector3(0, 0, 0));
		}
	}

	// Comes after the loop, once the rigid bodies' pairs have been cleaned out.
	world->getBroadphase()->resetPool(dispatcher);
	world->getConstraintSolver()->reset();
}
