#ifndef KX_TEST_WORLD_H
#define KX_TEST_WORLD_H

// Test fixture: a default dynamics world (default collision configuration,
// collision dispatcher, sweep-and-prune broadphase over +-1000, sequential-
// impulse solver, gravity (0, -10, 0)) with a static ground box whose top
// face is the plane y = 0. Bodies, shapes, motion states and joints made
// through the helpers belong to the fixture; its destructor removes and
// deletes everything in reverse order of creation and checks that every
// aligned block allocated since construction has been freed.

#include "foundation/kxAlignedObjectArray.h"
#include "foundation/kxScalar.h"
#include "foundation/kxTransform.h"
#include "foundation/kxVector3.h"

class kxBroadphaseInterface;
class kxCollisionDispatcher;
class kxCollisionShape;
class kxDefaultCollisionConfiguration;
class kxDiscreteDynamicsWorld;
class kxMotionState;
class kxRigidBody;
class kxSequentialImpulseConstraintSolver;
class kxTypedConstraint;

class kxTestWorld
{
public:
	// Half extents of the ground box; its centre sits kGroundHalfExtents.y() below y = 0.
	static const kxVector3 kGroundHalfExtents;
	static constexpr kxScalar kTimeStep = kxScalar(1) / kxScalar(60);

	explicit kxTestWorld(bool withGround = true);
	~kxTestWorld();
	kxTestWorld(const kxTestWorld&) = delete;
	kxTestWorld& operator=(const kxTestWorld&) = delete;

	// A body with its own shape and a default motion state, added to the
	// world; mass 0 makes it static, otherwise the shape's inertia is used.
	kxRigidBody* addBody(kxCollisionShape* shape, kxScalar mass, const kxTransform& startTransform);
	kxRigidBody* addBox(const kxVector3& halfExtents, kxScalar mass, const kxVector3& position);
	kxRigidBody* addSphere(kxScalar radius, kxScalar mass, const kxVector3& position);
	// Adds a joint the fixture is to delete.
	void addJoint(kxTypedConstraint* joint, bool disableCollisionsBetweenLinkedBodies = false);

	// steps x stepSimulation(kTimeStep, 0, kTimeStep): one sub-step each.
	void step(int steps);

	kxDiscreteDynamicsWorld* world() { return m_world; }
	kxSequentialImpulseConstraintSolver* solver() { return m_solver; }
	kxCollisionDispatcher* dispatcher() { return m_dispatcher; }
	kxRigidBody* ground() { return m_ground; }

private:
	int m_blocksAtStart;
	kxDefaultCollisionConfiguration* m_configuration;
	kxCollisionDispatcher* m_dispatcher;
	kxBroadphaseInterface* m_broadphase;
	kxSequentialImpulseConstraintSolver* m_solver;
	kxDiscreteDynamicsWorld* m_world;
	kxRigidBody* m_ground;
	kxAlignedObjectArray<kxCollisionShape*> m_shapes;
	kxAlignedObjectArray<kxMotionState*> m_motionStates;
	kxAlignedObjectArray<kxRigidBody*> m_bodies;
	kxAlignedObjectArray<kxTypedConstraint*> m_joints;
};

#endif
