/*
 * Builds a physics world with a ground box, fills it with the scene picked by current_demo, steps
 * it frame by frame and tears it down. Starting makes the world and the ground; a reset then
 * deletes everything but the ground and calls the scene's builder with this object as its context.
 * Each frame runs the scene's script, if it has one, before the step. The fluid scheme and worker
 * count are kept here and applied to the fluids of every scene entered. Shapes stay listed across
 * resets and are freed at teardown.
 */
#include "fluid/scenes/kxHfFluidSceneHost.h"

#include <cstdio>

#include "collision/broadphase/kxAxisSweep3.h"
#include "collision/shapes/kxBoxShape.h"
#include "collision/dispatch/kxCollisionDispatcher.h"
#include "dynamics/kxDefaultMotionState.h"
#include "dynamics/kxResetBodiesToStart.h"
#include "dynamics/kxRigidBody.h"
#include "dynamics/kxSequentialImpulseConstraintSolver.h"
#include "dynamics/kxTypedConstraint.h"
#include "fluid/kxHfFluid.h"
#include "fluid/kxHfFluidRigidCollisionConfiguration.h"
#include "fluid/kxHfFluidRigidDynamicsWorld.h"
#include "fluid/scenes/kxHfFluidScenes.h"

namespace
{
const kxScalar kGroundHalfExtentXZ = kxScalar(200);
const kxScalar kGroundHalfHeight = kxScalar(1.5);
// The top face of the ground box lies at y = -12 + 1.5 = -10.5.
const kxScalar kGroundCentreY = kxScalar(-12);

// Broadphase: the world box and the number of proxies it can hold.
const kxScalar kWorldHalfSize = kxScalar(1000);
const unsigned short kMaxProxies = 32766;

const kxScalar kGravityY = kxScalar(-10);
}  // namespace

kxHfFluidSceneHost::kxHfFluidSceneHost()
	: m_broadphase(nullptr),
	  m_dispatcher(nullptr),
	  m_solver(nullptr),
	  m_collisionConfiguration(nullptr),
	  m_hfFluidWorld(nullptr),
	  m_fluidScheme(kxHfFluid::Scheme::Advective),
	  m_fluidWorkers(1)
{
}

kxHfFluidSceneHost::~kxHfFluidSceneHost() { destroyPhysics(); }

void kxHfFluidSceneHost::startScenes()
{
	// The order matters: the ground needs the world and its shape, and must be the first object
	// added, because a reset spares index 0.
	createPhysics();
	createGround();
	resetScene();
}

void kxHfFluidSceneHost::resetScene()
{
	resetBodiesToStart();
	removeSceneObjects();
	enterCurrentScene();
}

void kxHfFluidSceneHost::stepCurrentScene()
{
	if (!m_hfFluidWorld)
		return;
	const kxHfFluidSceneFunction script = demo_run_functions[current_demo];
	if (script)
		script(this);
	// Variable stepping with the frame time as step: exactly one internal
	// step of 1/60 s per frame.
	m_hfFluidWorld->stepSimulation(kHfFluidFrameTimeStep, 0, kHfFluidFrameTimeStep);
}

void kxHfFluidSceneHost::createPhysics()
{
	m_collisionShapes.push_back(new kxBoxShape(kxVector3(kGroundHalfExtentXZ, kGroundHalfHeight, kGroundHalfExtentXZ)));

	m_collisionConfiguration = new kxHfFluidRigidCollisionConfiguration(kxDefaultCollisionConstructionInfo());
	m_dispatcher = new kxCollisionDispatcher(m_collisionConfiguration);
	m_broadphase = new kxAxisSweep3(kxVector3(-kWorldHalfSize, -kWorldHalfSize, -kWorldHalfSize),
									kxVector3(kWorldHalfSize, kWorldHalfSize, kWorldHalfSize), kMaxProxies);
	m_solver = new kxSequentialImpulseConstraintSolver;
	// The world gets the same configuration the dispatcher was built from. With these two types
	// its body coupling can be switched on.
	m_hfFluidWorld = new kxHfFluidRigidDynamicsWorld(m_dispatcher, m_broadphase, m_solver, m_collisionConfiguration);
	m_hfFluidWorld->setGravity(kxVector3(0, kGravityY, 0));
}

void kxHfFluidSceneHost::createGround()
{
	kxTransform groundTransform;
	groundTransform.setIdentity();
	groundTransform.setOrigin(kxVector3(0, kGroundCentreY, 0));
	localCreateRigidBody(kxScalar(0), groundTransform, m_collisionShapes[0]);
}

void kxHfFluidSceneHost::resetBodiesToStart() { kxResetBodiesToStart(m_hfFluidWorld); }

void kxHfFluidSceneHost::removeSceneObjects()
{
	if (!m_hfFluidWorld)
		return;
	// Joints first: a joint may hold any of the bodies deleted below.
	deleteConstraints();
	// Walks down from the end, so that a removal cannot move an object not yet visited. Index 0 is
	// the ground and stays.
	for (int i = m_hfFluidWorld->getNumCollisionObjects() - 1; i >= 1; i--)
		deleteObject(i);
}

void kxHfFluidSceneHost::enterCurrentScene()
{
	if (!m_hfFluidWorld)
		return;
	printf("current_demo = %u\n", current_demo);
	setSceneCamera(g_azi_array[current_demo], g_ele_array[current_demo], g_cameraDistance_array[current_demo]);
	demo_init_functions[current_demo](this);
	// Must follow the builder: only now do the scene's fluids exist to take the settings.
	configureFluids();
}

// The choice is remembered, so it can be made before the world exists and carries over to later
// scenes.
void kxHfFluidSceneHost::setFluidScheme(kxHfFluid::Scheme scheme)
{
	m_fluidScheme = scheme;
	configureFluids();
}

void kxHfFluidSceneHost::setFluidWorkerCount(int workers)
{
	m_fluidWorkers = workers;
	configureFluids();
}

void kxHfFluidSceneHost::configureFluids()
{
	if (!m_hfFluidWorld)
		return;
	kxAlignedObjectArray<kxHfFluid*>& fluids = m_hfFluidWorld->getHfFluids();
	for (int f = 0; f < fluids.size(); f++)
	{
		fluids[f]->setScheme(m_fluidScheme);
		fluids[f]->setWorkerCount(m_fluidWorkers);
	}
}

void kxHfFluidSceneHost::destroyPhysics()
{
	if (m_hfFluidWorld)
	{
		deleteConstraints();
		for (int i = m_hfFluidWorld->getNumCollisionObjects() - 1; i >= 0; i--)
			deleteObject(i);
	}

	// The objects that used the shapes are gone by now. Every entry is deleted, so a shape must be
	// listed just once.
	for (int i = 0; i < m_collisionShapes.size(); i++)
	{
		delete m_collisionShapes[i];
		m_collisionShapes[i] = nullptr;
	}
	m_collisionShapes.clear();

	// The world goes before the parts it was given: with the coupling on, its destructor still
	// calls the configuration, which is therefore deleted last.
	delete m_hfFluidWorld;
	m_hfFluidWorld = nullptr;
	delete m_solver;
	m_solver = nullptr;
	delete m_broadphase;
	m_broadphase = nullptr;
	delete m_dispatcher;
	m_dispatcher = nullptr;
	delete m_collisionConfiguration;
	m_collisionConfiguration = nullptr;
}

// Builds a triangular wall centred on x = 0 and standing on y = 0. With count 3 and halfSize 1,
// level 0 has cubes at x = -2, 0 and 2 with y = 1, level 1 at x = -1 and 1 with y = 3, and level 2
// one at x = 0 with y = 5.
void kxHfFluidSceneHost::createStack(kxCollisionShape* boxShape, kxScalar halfSize, int count, kxScalar z)
{
	kxTransform transform;
	transform.setIdentity();
	for (int i = 0; i < count; i++)
		for (int j = 0; j < count - i; j++)
		{
			// Level i holds count - i cubes side by side, shifted by half a
			// cube against the level below.
			transform.setOrigin(
				kxVector3(halfSize + halfSize * kxScalar(i - count) + kxScalar(2) * halfSize * kxScalar(j),
						  halfSize + kxScalar(2) * halfSize * kxScalar(i), z));
			localCreateRigidBody(kxScalar(1), transform, boxShape);
		}
}

kxRigidBody* kxHfFluidSceneHost::localCreateRigidBody(kxScalar mass, const kxTransform& startTransform,
													  kxCollisionShape* shape)
{
	// Stays zero for mass 0, which makes a static body.
	kxVector3 localInertia(0, 0, 0);
	if (mass != kxScalar(0))
		shape->calculateLocalInertia(mass, localInertia);

	// Both this and the body are freed in deleteObject.
	kxDefaultMotionState* motionState = new kxDefaultMotionState(startTransform);
	kxRigidBody* body = new kxRigidBody(kxRigidBodyConstructionInfo(mass, motionState, shape, localInertia));
	body->setContactProcessingThreshold(KX_LARGE_FLOAT);
	m_hfFluidWorld->addRigidBody(body);
	return body;
}

void kxHfFluidSceneHost::deleteConstraints()
{
	while (m_hfFluidWorld->getNumConstraints() > 0)
	{
		kxTypedConstraint* constraint = m_hfFluidWorld->getConstraint(m_hfFluidWorld->getNumConstraints() - 1);
		m_hfFluidWorld->removeConstraint(constraint);
		delete constraint;
	}
}

void kxHfFluidSceneHost::deleteObject(int index)
{
	kxCollisionObject* object = m_hfFluidWorld->getCollisionObjectArray()[index];
	kxRigidBody* body = kxRigidBody::upcast(object);
	if (body && body->getMotionState())
		delete body->getMotionState();
	// A fluid is also in the world's fluid list, which removeHfFluid updates; plain removal would
	// leave the list pointing at a deleted fluid.
	if (object->getInternalType() == kxCollisionObject::CO_HF_FLUID)
		m_hfFluidWorld->removeHfFluid(static_cast<kxHfFluid*>(object));
	else
		m_hfFluidWorld->removeCollisionObject(object);
	delete object;
}
