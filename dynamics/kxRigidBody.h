#ifndef KX_RIGID_BODY_H
#define KX_RIGID_BODY_H

// A collision object with mass, inertia, velocities, accumulated force and
// torque, damping and sleeping thresholds, plus the scratch velocities the
// constraint solver works on. All vectors are in world axes unless named
// "local"; velocities are in m/s and rad/s, forces in N.

#include "collision/dispatch/kxCollisionObject.h"
#include "foundation/kxAlignedObjectArray.h"
#include "foundation/kxMatrix3x3.h"
#include "foundation/kxQuaternion.h"

class kxMotionState;
class kxTypedConstraint;

// Seconds a body must stay below both sleeping thresholds before it wants to
// sleep; 0 keeps every body awake.
extern kxScalar gDeactivationTime;
// When set, no body ever wants to sleep (the world mirrors its debug-mode bit here).
extern bool gDisableDeactivation;

// Everything needed to build a body, with the defaults of a new body.
struct kxRigidBodyConstructionInfo
{
	kxScalar m_mass;
	// When given, the body's start pose is read from it and not from m_startWorldTransform.
	kxMotionState* m_motionState;
	kxTransform m_startWorldTransform;
	kxCollisionShape* m_collisionShape;
	// Diagonal of the inertia tensor in the body's local frame.
	kxVector3 m_localInertia;
	kxScalar m_linearDamping;
	kxScalar m_angularDamping;
	kxScalar m_friction;
	kxScalar m_restitution;
	kxScalar m_linearSleepingThreshold;
	kxScalar m_angularSleepingThreshold;
	// Extra damping of very slow bodies, off by default.
	bool m_additionalDamping;
	kxScalar m_additionalDampingFactor;
	kxScalar m_additionalLinearDampingThresholdSqr;
	kxScalar m_additionalAngularDampingThresholdSqr;
	kxScalar m_additionalAngularDampingFactor;

	kxRigidBodyConstructionInfo(kxScalar mass, kxMotionState* motionState, kxCollisionShape* collisionShape,
								const kxVector3& localInertia = kxVector3(kxScalar(0), kxScalar(0), kxScalar(0)));
};

// Bits of kxRigidBody::m_rigidbodyFlags.
enum kxRigidBodyFlags
{
	DISABLE_WORLD_GRAVITY = 1  // the world's gravity is not pushed into this body
};

class kxRigidBody : public kxCollisionObject
{
public:
	KX_DECLARE_ALIGNED_ALLOCATOR()

private:
	// R * diag(m_invInertiaLocal) * R^T for the current world basis R.
	kxMatrix3x3 m_invInertiaTensorWorld;
	kxVector3 m_linearVelocity;
	kxVector3 m_angularVelocity;
	kxScalar m_inverseMass;
	// Per-axis scale of the linear response (1 free, 0 locked).
	kxVector3 m_linearFactor;
	// Gravity force (mass * acceleration) and the acceleration it came from.
	kxVector3 m_gravity;
	kxVector3 m_gravity_acceleration;
	kxVector3 m_invInertiaLocal;
	kxVector3 m_totalForce;
	kxVector3 m_totalTorque;
	kxScalar m_linearDamping;
	kxScalar m_angularDamping;
	bool m_additionalDamping;
	kxScalar m_additionalDampingFactor;
	kxScalar m_additionalLinearDampingThresholdSqr;
	kxScalar m_additionalAngularDampingThresholdSqr;
	kxScalar m_additionalAngularDampingFactor;
	kxScalar m_linearSleepingThreshold;
	kxScalar m_angularSleepingThreshold;
	kxMotionState* m_optionalMotionState;
	// Joints that disable collision between their two bodies.
	kxAlignedObjectArray<kxTypedConstraint*> m_constraintRefs;
	int m_rigidbodyFlags;
	int m_debugBodyId;

protected:
	// Solver scratch: velocity changes accumulated during one solve.
	kxVector3 m_deltaLinearVelocity;
	kxVector3 m_deltaAngularVelocity;
	// Per-axis scale of the angular response (1 free, 0 locked).
	kxVector3 m_angularFactor;
	// m_inverseMass * m_linearFactor per axis.
	kxVector3 m_invMass;
	// Solver scratch: the split-impulse position-correction velocities.
	kxVector3 m_pushVelocity;
	kxVector3 m_turnVelocity;

	void setupRigidBody(const kxRigidBodyConstructionInfo& constructionInfo);

public:
	explicit kxRigidBody(const kxRigidBodyConstructionInfo& constructionInfo);
	kxRigidBody(kxScalar mass, kxMotionState* motionState, kxCollisionShape* collisionShape,
				const kxVector3& localInertia = kxVector3(kxScalar(0), kxScalar(0), kxScalar(0)));

	// False for another rigid body that an enabled joint in m_constraintRefs connects to this one.
	bool checkCollideWithOverride(const kxCollisionObject* other) const override;
	~kxRigidBody() override;
	int calculateSerializeBufferSize() const override;
	const char* serialize(void* dataBuffer, kxSerializer* serializer) const override;
	void serializeSingleObject(kxSerializer* serializer) const override;

	// The object as a rigid body, or null when it is not one.
	static const kxRigidBody* upcast(const kxCollisionObject* colObj)
	{
		return colObj->getInternalType() == CO_RIGID_BODY ? static_cast<const kxRigidBody*>(colObj) : nullptr;
	}
	static kxRigidBody* upcast(kxCollisionObject* colObj)
	{
		return colObj->getInternalType() == CO_RIGID_BODY ? static_cast<kxRigidBody*>(colObj) : nullptr;
	}

	// Mass 0 makes the body static; inertia components of 0 give no rotation
	// response about that axis. The world inertia tensor is not refreshed here.
	void setMassProps(kxScalar mass, const kxVector3& inertia);
	void updateInertiaTensor();
	kxScalar getInvMass() const { return m_inverseMass; }
	const kxMatrix3x3& getInvInertiaTensorWorld() const { return m_invInertiaTensorWorld; }
	const kxVector3& getInvInertiaDiagLocal() const { return m_invInertiaLocal; }
	void setInvInertiaDiagLocal(const kxVector3& diagInvInertia) { m_invInertiaLocal = diagInvInertia; }

	// Both coefficients are clamped to [0, 1]: the fraction of velocity lost per second.
	void setDamping(kxScalar linearDamping, kxScalar angularDamping);
	kxScalar getLinearDamping() const { return m_linearDamping; }
	kxScalar getAngularDamping() const { return m_angularDamping; }
	void applyDamping(kxScalar timeStep);
	void setSleepingThresholds(kxScalar linear, kxScalar angular)
	{
		m_linearSleepingThreshold = linear;
		m_angularSleepingThreshold = angular;
	}
	kxScalar getLinearSleepingThreshold() const { return m_linearSleepingThreshold; }
	kxScalar getAngularSleepingThreshold() const { return m_angularSleepingThreshold; }
	void updateDeactivation(kxScalar timeStep);
	bool wantsSleeping();

	// Gravity acceleration (m/s^2); the stored force is mass * acceleration.
	void setGravity(const kxVector3& acceleration);
	const kxVector3& getGravity() const { return m_gravity_acceleration; }
	void applyGravity();
	void applyCentralForce(const kxVector3& force) { m_totalForce += force * m_linearFactor; }
	void applyTorque(const kxVector3& torque) { m_totalTorque += torque * m_angularFactor; }
	// Force at relPos (from the centre of mass, world axes).
	void applyForce(const kxVector3& force, const kxVector3& relPos)
	{
		applyCentralForce(force);
		applyTorque(relPos.cross(force * m_linearFactor));
	}
	void clearForces()
	{
		m_totalForce.setValue(kxScalar(0), kxScalar(0), kxScalar(0));
		m_totalTorque.setValue(kxScalar(0), kxScalar(0), kxScalar(0));
	}
	const kxVector3& getTotalForce() const { return m_totalForce; }
	const kxVector3& getTotalTorque() const { return m_totalTorque; }

	void applyCentralImpulse(const kxVector3& impulse) { m_linearVelocity += impulse * m_linearFactor * m_inverseMass; }
	void applyTorqueImpulse(const kxVector3& torque)
	{
		m_angularVelocity += (m_invInertiaTensorWorld * torque) * m_angularFactor;
	}
	// Impulse at relPos (from the centre of mass, world axes); nothing for an immovable body.
	void applyImpulse(const kxVector3& impulse, const kxVector3& relPos)
	{
		if (m_inverseMass != kxScalar(0))
		{
			applyCentralImpulse(impulse);
			applyTorqueImpulse(relPos.cross(impulse * m_linearFactor));
		}
	}

	// Solver only: linearComponent is already scaled by m_invMass and
	// angularComponent already multiplied by the world inverse inertia.
	void internalApplyImpulse(const kxVector3& linearComponent, const kxVector3& angularComponent,
							  kxScalar impulseMagnitude);
	// Solver only: adds the accumulated velocity changes and moves the body by
	// the split-impulse push and turn velocities over timeStep.
	void internalWritebackVelocity(kxScalar timeStep);
	kxVector3& internalGetDeltaLinearVelocity() { return m_deltaLinearVelocity; }
	kxVector3& internalGetDeltaAngularVelocity() { return m_deltaAngularVelocity; }
	kxVector3& internalGetPushVelocity() { return m_pushVelocity; }
	kxVector3& internalGetTurnVelocity() { return m_turnVelocity; }
	const kxVector3& internalGetInvMass() const { return m_invMass; }

	void integrateVelocities(kxScalar timeStep);
	// The pose the current velocities would reach after timeStep.
	void predictIntegratedTransform(kxScalar timeStep, kxTransform& predictedTransform);
	void proceedToTransform(const kxTransform& newTrans) { setCenterOfMassTransform(newTrans); }
	void setCenterOfMassTransform(const kxTransform& xform);
	const kxTransform& getCenterOfMassTransform() const { return m_worldTransform; }
	const kxVector3& getCenterOfMassPosition() const { return m_worldTransform.getOrigin(); }
	// Kinematic bodies: derives the velocities that carried the body from its
	// previous pose to the one its motion state now reports.
	void saveKinematicState(kxScalar timeStep);

	// Velocity of the body point at relPos (from the centre of mass, world axes).
	kxVector3 getVelocityInLocalPoint(const kxVector3& relPos) const
	{
		return m_linearVelocity + m_angularVelocity.cross(relPos);
	}
	kxScalar computeAngularImpulseDenominator(const kxVector3& axis) const
	{
		return axis.dot(m_invInertiaTensorWorld * axis);
	}
	// World box of the shape at the current pose.
	void getAabb(kxVector3& aabbMin, kxVector3& aabbMax) const;
	kxQuaternion getOrientation() const;

	const kxVector3& getLinearVelocity() const { return m_linearVelocity; }
	const kxVector3& getAngularVelocity() const { return m_angularVelocity; }
	void setLinearVelocity(const kxVector3& linVel) { m_linearVelocity = linVel; }
	void setAngularVelocity(const kxVector3& angVel) { m_angularVelocity = angVel; }
	const kxVector3& getLinearFactor() const { return m_linearFactor; }
	void setLinearFactor(const kxVector3& linearFactor)
	{
		m_linearFactor = linearFactor;
		m_invMass = m_linearFactor * m_inverseMass;
	}
	const kxVector3& getAngularFactor() const { return m_angularFactor; }
	void setAngularFactor(const kxVector3& angFac) { m_angularFactor = angFac; }

	kxMotionState* getMotionState() { return m_optionalMotionState; }
	const kxMotionState* getMotionState() const { return m_optionalMotionState; }
	void setMotionState(kxMotionState* motionState) { m_optionalMotionState = motionState; }

	int getFlags() const { return m_rigidbodyFlags; }
	void setFlags(int flags) { m_rigidbodyFlags = flags; }

	void addConstraintRef(kxTypedConstraint* c);
	void removeConstraintRef(kxTypedConstraint* c);
	int getNumConstraintRefs() const { return m_constraintRefs.size(); }
	kxTypedConstraint* getConstraintRef(int index) { return m_constraintRefs[index]; }
	bool hasConstraintRef(const kxTypedConstraint* c) const;

	int getDebugBodyId() const { return m_debugBodyId; }
};

#endif
