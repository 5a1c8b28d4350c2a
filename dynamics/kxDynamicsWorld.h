#ifndef KX_DYNAMICS_WORLD_H
#define KX_DYNAMICS_WORLD_H

// The interface of a collision world that also moves rigid bodies: stepping,
// bodies, joints, actions, gravity and the solver settings. Virtual
// operations continue the collision world's slot order.

#include "collision/dispatch/kxCollisionWorld.h"
#include "dynamics/kxContactSolverInfo.h"

class kxActionInterface;
class kxConstraintSolver;
class kxDynamicsWorld;
class kxRigidBody;
class kxTypedConstraint;

// Called with the world and the sub-step length (s) before or after every sub-step.
typedef void (*kxInternalTickCallback)(kxDynamicsWorld* world, kxScalar timeStep);

enum kxDynamicsWorldType
{
	KX_SIMPLE_DYNAMICS_WORLD = 1,
	KX_DISCRETE_DYNAMICS_WORLD = 2,
	KX_CONTINUOUS_DYNAMICS_WORLD = 3
};

class kxDynamicsWorld : public kxCollisionWorld
{
protected:
	kxInternalTickCallback m_internalTickCallback;
	kxInternalTickCallback m_internalPreTickCallback;
	void* m_worldUserInfo;
	kxContactSolverInfo m_solverInfo;

public:
	kxDynamicsWorld(kxDispatcher* dispatcher, kxBroadphaseInterface* broadphase,
					kxCollisionConfiguration* collisionConfiguration)
		: kxCollisionWorld(dispatcher, broadphase, collisionConfiguration),
		  m_internalTickCallback(nullptr),
		  m_internalPreTickCallback(nullptr),
		  m_worldUserInfo(nullptr)
	{
	}
	~kxDynamicsWorld() override {}

	// Advances the simulation by timeStep seconds. maxSubSteps > 0: in fixed
	// sub-steps of fixedTimeStep, at most maxSubSteps of them per call, the
	// remainder carried to the next call; maxSubSteps = 0: one sub-step of
	// timeStep. Returns the number of sub-steps that were due.
	virtual int stepSimulation(kxScalar timeStep, int maxSubSteps = 1,
							   kxScalar fixedTimeStep = kxScalar(1) / kxScalar(60)) = 0;

	// disableCollisionsBetweenLinkedBodies: the two bodies do not collide
	// with each other while the joint is enabled.
	virtual void addConstraint(kxTypedConstraint* constraint, bool disableCollisionsBetweenLinkedBodies = false)
	{
		(void)constraint;
		(void)disableCollisionsBetweenLinkedBodies;
	}
	virtual void removeConstraint(kxTypedConstraint* constraint) { (void)constraint; }

	virtual void addAction(kxActionInterface* action) = 0;
	virtual void removeAction(kxActionInterface* action) = 0;

	// Gravity acceleration (m/s^2) given to bodies as they are added.
	virtual void setGravity(const kxVector3& gravity) = 0;
	virtual kxVector3 getGravity() const = 0;

	// Pushes the (interpolated) poses of moving bodies to their motion states.
	virtual void synchronizeMotionStates() = 0;

	virtual void addRigidBody(kxRigidBody* body) = 0;
	virtual void addRigidBody(kxRigidBody* body, short group, short mask) = 0;
	virtual void removeRigidBody(kxRigidBody* body) = 0;

	virtual void setConstraintSolver(kxConstraintSolver* solver) = 0;
	virtual kxConstraintSolver* getConstraintSolver() = 0;
	virtual int getNumConstraints() const { return 0; }
	virtual kxTypedConstraint* getConstraint(int index)
	{
		(void)index;
		return nullptr;
	}
	virtual const kxTypedConstraint* getConstraint(int index) const
	{
		(void)index;
		return nullptr;
	}

	virtual kxDynamicsWorldType getWorldType() const = 0;
	// Zeroes the accumulated force and torque of every moving body.
	virtual void clearForces() = 0;

	// Vehicles and characters are actions.
	virtual void addVehicle(kxActionInterface* vehicle) { addAction(vehicle); }
	virtual void removeVehicle(kxActionInterface* vehicle) { removeAction(vehicle); }
	virtual void addCharacter(kxActionInterface* character) { addAction(character); }
	virtual void removeCharacter(kxActionInterface* character) { removeAction(character); }

	void setInternalTickCallback(kxInternalTickCallback cb, void* worldUserInfo = nullptr, bool isPreTick = false)
	{
		if (isPreTick)
			m_internalPreTickCallback = cb;
		else
			m_internalTickCallback = cb;
		m_worldUserInfo = worldUserInfo;
	}
	void setWorldUserInfo(void* worldUserInfo) { m_worldUserInfo = worldUserInfo; }
	void* getWorldUserInfo() const { return m_worldUserInfo; }

	kxContactSolverInfo& getSolverInfo() { return m_solverInfo; }
	const kxContactSolverInfo& getSolverInfo() const { return m_solverInfo; }
};

#endif
