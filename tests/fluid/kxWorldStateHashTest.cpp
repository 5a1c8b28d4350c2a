// The world state hash covers the whole state a later step depends on: the
// smallest change of a body's position, orientation, linear or angular
// velocity, or of one fluid cell's height or velocity, changes it, and
// putting the value back restores it.

#include <gtest/gtest.h>

#include <cstring>

#include "dynamics/kxRigidBody.h"
#include "fluid/kxHfFluid.h"
#include "fluid/kxHfFluidRigidDynamicsWorld.h"
#include "fluid/scenes/kxHfFluidSceneHost.h"
#include "fluid/scenes/kxHfFluidScenes.h"
#include "fluid/kxWorldStateHash.h"

namespace
{
// The neighbouring float away from zero: the smallest change there is.
float nextAway(float value)
{
	unsigned int bits;
	std::memcpy(&bits, &value, sizeof(bits));
	bits++;
	std::memcpy(&value, &bits, sizeof(bits));
	return value;
}
}  // namespace

TEST(kxWorldStateHash, TheSmallestChangeOfAnyStateValueChangesIt)
{
	const unsigned int savedScene = current_demo;
	// Scene 0: a fluid with floating bodies, a few frames in so that things move.
	current_demo = 0;
	kxHfFluidSceneHost host;
	host.startScenes();
	for (int frame = 0; frame < 5; frame++)
		host.stepCurrentScene();
	current_demo = savedScene;

	const kxHfFluidRigidDynamicsWorld& world = *host.getHfFluidDynamicsWorld();
	// The last object is one of the floating bodies (the fluid comes first).
	kxRigidBody* body = kxRigidBody::upcast(world.getCollisionObjectArray()[world.getNumCollisionObjects() - 1]);
	ASSERT_NE(body, nullptr);
	ASSERT_FALSE(body->isStaticObject());
	kxHfFluid& fluid = *world.getHfFluids()[0];
	const int cell = fluid.arrayIndex(fluid.getWidthNodes() / 2, fluid.getLengthNodes() / 2);
	const unsigned int original = kxHashWorldState(world);

	kxVector3 linear = body->getLinearVelocity();
	kxVector3 angular = body->getAngularVelocity();
	float* values[] = {&body->getWorldTransform().getOrigin()[1],
					   &body->getWorldTransform().getBasis()[2][0],
					   &linear[0],
					   &angular[2],
					   &fluid.getHeightArray()[cell],
					   &fluid.getVelocityUArray()[cell],
					   &fluid.getVelocityVArray()[cell]};
	const char* names[] = {"position",     "orientation",      "linear velocity", "angular velocity",
						   "fluid height", "fluid x velocity", "fluid z velocity"};
	for (int i = 0; i < 7; i++)
	{
		const float saved = *values[i];
		*values[i] = nextAway(saved);
		body->setLinearVelocity(linear);
		body->setAngularVelocity(angular);
		EXPECT_NE(kxHashWorldState(world), original) << names[i];
		*values[i] = saved;
		body->setLinearVelocity(linear);
		body->setAngularVelocity(angular);
		EXPECT_EQ(kxHashWorldState(world), original) << names[i];
	}
}
