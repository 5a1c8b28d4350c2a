/*
 * Builds a rigid-body world from separately allocated parts for tests and takes it apart again.
 * addBox and addSphere make a shape and pass it to addBody, which records shape, motion state and
 * body in lists that the destructor later walks; addJoint records joints likewise. The number of
 * live aligned blocks is noted before the first part is made and compared after the last is
 * deleted, so aligned blocks a test allocates itself must be freed before then.
 */
#include "support/kxTestWorld.h"

#include <gtest/gtest.h>

#include "collision/broadphase/kxAxisSweep3.h"
#include "collision/shapes/kxBoxShape.h"
#include "collision/dispatch/kxCollisionDispatcher.h"
#include "collision/dispatch/kxDefaultCollisionConfiguration.h"
#include "collision/shapes/kxSphereShape.h"
#include "dynamics/kxDefaultMotionState.h"
#include "dynamics/kxDiscreteDynamicsWorld.h"
#include "dynamics/kxRigidBody.h"
#include "dynamics/kxSequentialImpulseConstraintSolver.h"
#include "dynamics/kxTypedConstraint.h"
#include "foundation/kxAlignedAllocator.h"

const kxVector3 kxTestWorld::kGroundHalfExtents(kxScalar(200), kxScalar(1.5), kxScalar(200));

namespace
{
const kxScalar kWorldExtent = kxScalar(1000);
const unsigned short kMaxProxies = 32766;
}  // namespace

kxTestWorld::kxTestWorld(bool withGround) : m_blocksAtStart(gNumAlignedAllocs - gNumAlignedFree), m_ground(nullptr)
{
	m_configuration = new kxDefaultCollisionConfiguration();
	m_dispatcher = new kxCollisionDispatcher(m_configuration);
	m_broadphase = new kxAxisSweep3(kxVector3(-kWorldExtent, -kWorldExtent, -kWorldExtent),
									kxVector3(kWorldExtent, kWorldExtent, kWorldExtent), kMaxProxies);
	m_solver = new kxSequentialImpulseConstraintSolver();
	m_world = new kxDiscreteDynamicsWorld(m_dispatcher, m_broadphase, m_solver, m_configuration);
	m_world->setGravity(kxVector3(kxScalar(0), kxScalar(-10), kxScalar(0)));
	// With half height 1.5 the centre goes to y = -1.5, so the box spans -3 to 0. Without ground,
	// m_ground stays null.
	if (withGround)
		m_ground =
			addBox(kGroundHalfExtents, kxScalar(0), kxVector3(kxScalar(0), -kGroundHalfExtents.y(), kxScalar(0)));
}

kxTestWorld::~kxTestWorld()
{
	// Joints go before the bodies they link, and each leaves the world before its deletion.
	for (int i = m_joints.size() - 1; i >= 0; i--)
	{
		m_world->removeConstraint(m_joints[i]);
		delete m_joints[i];
	}
	for (int i = m_bodies.size() - 1; i >= 0; i--)
	{
		m_world->removeRigidBody(m_bodies[i]);
		delete m_bodies[i];
	}
	// The bodies were built on these motion states and shapes, so both have to outlive them.
	for (int i = m_motionStates.size() - 1; i >= 0; i--)
		delete m_motionStates[i];
	for (int i = m_shapes.size() - 1; i >= 0; i--)
		delete m_shapes[i];
	// The world was given the other four parts, and the dispatcher the configuration, so users go
	// before what they use.
	delete m_world;
	delete m_solver;
	delete m_broadphase;
	delete m_dispatcher;
	delete m_configuration;
	// The lists are members, destroyed only after this body has run, so they are emptied here to
	// keep their storage out of the count below.
	m_joints.clear();
	m_bodies.clear();
	m_motionStates.clear();
	m_shapes.clear();
	EXPECT_EQ(gNumAlignedAllocs - gNumAlignedFree, m_blocksAtStart) << "aligned blocks leaked by the test world";
}

kxRigidBody* kxTestWorld::addBody(kxCollisionShape* shape, kxScalar mass, const kxTransform& startTransform)
{
	// The fixture owns the shape from here on; passing one shape to two calls would delete it
	// twice.
	m_shapes.push_back(shape);
	kxVector3 localInertia(kxScalar(0), kxScalar(0), kxScalar(0));
	if (mass != kxScalar(0))
		shape->calculateLocalInertia(mass, localInertia);
	kxDefaultMotionState* motionState = new kxDefaultMotionState(startTransform);
	m_motionStates.push_back(motionState);
	kxRigidBody* body = new kxRigidBody(mass, motionState, shape, localInertia);
	m_bodies.push_back(body);
	m_world->addRigidBody(body);
	return body;
}

kxRigidBody* kxTestWorld::addBox(const kxVector3& halfExtents, kxScalar mass, const kxVector3& position)
{
	kxTransform start;
	start.setIdentity();
	start.setOrigin(position);
	return addBody(new kxBoxShape(halfExtents), mass, start);
}

kxRigidBody* kxTestWorld::addSphere(kxScalar radius, kxScalar mass, const kxVector3& position)
{
	kxTransform start;
	start.setIdentity();
	start.setOrigin(position);
	return addBody(new kxSphereShape(radius), mass, start);
}

void kxTestWorld::addJoint(kxTypedConstraint* joint, bool disableCollisionsBetweenLinkedBodies)
{
	m_joints.push_back(joint);
	m_world->addConstraint(joint, disableCollisionsBetweenLinkedBodies);
}

void kxTestWorld::step(int steps)
{
	for (int i = 0; i < steps; i++)
		m_world->stepSimulation(kTimeStep, 0, kTimeStep);
}
