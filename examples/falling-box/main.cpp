// Drops a box on a static ground box and prints its height once it has settled.
// Builds against the installed engine (see CMakeLists.txt beside this file).

#include <cstdio>

#include "collision/broadphase/kxAxisSweep3.h"
#include "collision/shapes/kxBoxShape.h"
#include "collision/dispatch/kxCollisionDispatcher.h"
#include "collision/dispatch/kxDefaultCollisionConfiguration.h"
#include "dynamics/kxDefaultMotionState.h"
#include "dynamics/kxDiscreteDynamicsWorld.h"
#include "dynamics/kxRigidBody.h"
#include "dynamics/kxSequentialImpulseConstraintSolver.h"

int main()
{
	kxDefaultCollisionConfiguration configuration;
	kxCollisionDispatcher dispatcher(&configuration);
	kxAxisSweep3 broadphase(kxVector3(-100, -100, -100), kxVector3(100, 100, 100), 1024);
	kxSequentialImpulseConstraintSolver solver;
	kxDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
	world.setGravity(kxVector3(0, -10, 0));

	// Ground: a static 100 x 2 x 100 box whose top face is at y = 0.
	kxBoxShape groundShape(kxVector3(50, 1, 50));
	kxTransform groundPose = kxTransform::getIdentity();
	groundPose.setOrigin(kxVector3(0, -1, 0));
	kxDefaultMotionState groundMotion(groundPose);
	kxRigidBody ground(kxRigidBodyConstructionInfo(0, &groundMotion, &groundShape));
	world.addRigidBody(&ground);

	// A 1 kg unit cube released 5 m above the ground.
	kxBoxShape boxShape(kxVector3(0.5f, 0.5f, 0.5f));
	kxVector3 inertia(0, 0, 0);
	boxShape.calculateLocalInertia(1, inertia);
	kxTransform boxPose = kxTransform::getIdentity();
	boxPose.setOrigin(kxVector3(0, 5, 0));
	kxDefaultMotionState boxMotion(boxPose);
	kxRigidBody box(kxRigidBodyConstructionInfo(1, &boxMotion, &boxShape, inertia));
	world.addRigidBody(&box);

	for (int frame = 0; frame < 180; ++frame)
		world.stepSimulation(1.f / 60.f, 0, 1.f / 60.f);

	kxTransform pose;
	boxMotion.getWorldTransform(pose);
	std::printf("box centre after 3 s: y = %.3f (rests at 0.5)\n", pose.getOrigin().getY());

	world.removeRigidBody(&box);
	world.removeRigidBody(&ground);
	return 0;
}
