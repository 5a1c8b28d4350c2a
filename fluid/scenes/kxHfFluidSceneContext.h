#ifndef KX_HF_FLUID_SCENE_CONTEXT_H
#define KX_HF_FLUID_SCENE_CONTEXT_H

// What a fluid scene needs from whoever runs it: the fluid world to put its
// fluid and bodies in, the shape list that keeps every shape it creates
// alive until the owner exits, and the owner's way of making a rigid body.
// The demo window and the headless runner both provide it, so the same
// builders and per-frame scripts run in either.

#include "foundation/kxAlignedObjectArray.h"
#include "foundation/kxScalar.h"

class kxCollisionShape;
class kxHfFluidRigidDynamicsWorld;
class kxRigidBody;
class kxTransform;

class kxHfFluidSceneContext
{
public:
	virtual ~kxHfFluidSceneContext() {}

	virtual kxHfFluidRigidDynamicsWorld* getHfFluidDynamicsWorld() = 0;

	// Owned by the context: every shape appended here is deleted at exit.
	virtual kxAlignedObjectArray<kxCollisionShape*>& getCollisionShapes() = 0;

	// A rigid body with a default motion state at startTransform (world
	// frame), dynamic with the shape's local inertia for that mass unless
	// mass is 0, added to the world. The world references it; scene teardown
	// deletes it with its motion state.
	virtual kxRigidBody* localCreateRigidBody(kxScalar mass, const kxTransform& startTransform,
											  kxCollisionShape* shape) = 0;
};

#endif
