/*
 * Carries one rigid body through a simulation step: forces build up, become velocities, are
 * damped, and the velocities give a predicted pose that is then committed. Impulses from the
 * constraint solver collect in separate delta velocities and reach the real velocities only at
 * write-back. Mass, gravity force, per-axis inverse mass and world inverse inertia are cached
 * values derived from one another, so a setter that changes one input must refresh what depends on
 * it. Kinematic bodies run the other way, deriving velocity from two successive poses. Sleep
 * timing, joint links that suppress collision and serialization work on the same state.
 */
#include "dynamics/kxRigidBody.h"

#include "collision/shapes/kxCollisionShape.h"
#include "dynamics/kxMotionState.h"
#include "dynamics/kxTypedConstraint.h"
#include "foundation/kxSerializer.h"
#include "foundation/kxSerializerRecords.h"
#include "foundation/kxTransformUtil.h"

kxScalar gDeactivationTime = kxScalar(2.0);
bool gDisableDeactivation = false;

// Process-wide counter handing out m_debugBodyId.
static int uniqueId = 0;

// Below this speed (m/s or rad/s) the additional damping stops a body; above
// it the speed is reduced by the same amount per call.
static const kxScalar ADDITIONAL_DAMPING_SPEED_STEP = kxScalar(0.005);

kxRigidBodyConstructionInfo::kxRigidBodyConstructionInfo(kxScalar mass, kxMotionState* motionState,
														 kxCollisionShape* collisionShape,
														 const kxVector3& localInertia)
	: m_mass(mass),
	  m_motionState(motionState),
	  m_collisionShape(collisionShape),
	  m_localInertia(localInertia),
	  m_linearDamping(kxScalar(0)),
	  m_angularDamping(kxScalar(0)),
	  m_friction(kxScalar(0.5)),
	  m_restitution(kxScalar(0)),
	  m_linearSleepingThreshold(kxScalar(0.8)),
	  m_angularSleepingThreshold(kxScalar(1.0)),
	  m_additionalDamping(false),
	  m_additionalDampingFactor(kxScalar(0.005)),
	  m_additionalLinearDampingThresholdSqr(kxScalar(0.01)),
	  m_additionalAngularDampingThresholdSqr(kxScalar(0.01)),
	  m_additionalAngularDampingFactor(kxScalar(0.01))
{
	// Used as the start pose only when there is no motion state; a caller may overwrite it before
	// building the body.
	m_startWorldTransform.setIdentity();
}

kxRigidBody::kxRigidBody(const kxRigidBodyConstructionInfo& constructionInfo) { setupRigidBody(constructionInfo); }

kxRigidBody::kxRigidBody(kxScalar mass, kxMotionState* motionState, kxCollisionShape* collisionShape,
						 const kxVector3& localInertia)
{
	// Goes through a construction info so that both constructors share one set of defaults and one
	// setup path.
	kxRigidBodyConstructionInfo cinfo(mass, motionState, collisionShape, localInertia);
	setupRigidBody(cinfo);
}

// The motion state and the joints in m_constraintRefs are plain pointers that are not deleted
// here; their owners must release them.
kxRigidBody::~kxRigidBody() {}

void kxRigidBody::setupRigidBody(const kxRigidBodyConstructionInfo& constructionInfo)
{
	m_internalType = CO_RIGID_BODY;

	const kxVector3 zero(kxScalar(0), kxScalar(0), kxScalar(0));
	const kxVector3 one(kxScalar(1), kxScalar(1), kxScalar(1));
	// The factors and the gravity acceleration must be in place before setMassProps below, which
	// multiplies by them.
	m_linearVelocity = zero;
	m_angularVelocity = zero;
	m_angularFactor = one;
	m_linearFactor = one;
	m_gravity = zero;
	m_gravity_acceleration = zero;
	m_totalForce = zero;
	m_totalTorque = zero;

	setDamping(constructionInfo.m_linearDamping, constructionInfo.m_angularDamping);
	m_linearSleepingThreshold = constructionInfo.m_linearSleepingThreshold;
	m_angularSleepingThreshold = constructionInfo.m_angularSleepingThreshold;
	m_optionalMotionState = constructionInfo.m_motionState;
	m_additionalDamping = constructionInfo.m_additionalDamping;
	m_additionalDampingFactor = constructionInfo.m_additionalDampingFactor;
	m_additionalLinearDampingThresholdSqr = constructionInfo.m_additionalLinearDampingThresholdSqr;
	m_additionalAngularDampingThresholdSqr = constructionInfo.m_additionalAngularDampingThresholdSqr;
	m_additionalAngularDampingFactor = constructionInfo.m_additionalAngularDampingFactor;

	// The pose must be known before updateInertiaTensor runs, since that rotates the local inertia
	// by this basis.
	if (m_optionalMotionState)
		m_optionalMotionState->getWorldTransform(m_worldTransform);
	else
		m_worldTransform = constructionInfo.m_startWorldTransform;
	// Starting both poses equal means a kinematic body that has not moved yet derives zero
	// velocity in its first saveKinematicState.
	m_interpolationWorldTransform = m_worldTransform;
	m_interpolationLinearVelocity = zero;
	m_interpolationAngularVelocity = zero;

	m_friction = constructionInfo.m_friction;
	m_restitution = constructionInfo.m_restitution;
	setCollisionShape(constructionInfo.m_collisionShape);

	// Ids follow construction order from 0 and are not handed out again when a body is destroyed.
	m_debugBodyId = uniqueId++;

	setMassProps(constructionInfo.m_mass, constructionInfo.m_localInertia);
	updateInertiaTensor();

	m_rigidbodyFlags = 0;
	m_deltaLinearVelocity = zero;
	m_deltaAngularVelocity = zero;
	m_pushVelocity = zero;
	m_turnVelocity = zero;
	m_invMass = m_inverseMass * m_linearFactor;
}

void kxRigidBody::setMassProps(kxScalar mass, const kxVector3& inertia)
{
	// An inverse mass of exactly 0 is the mark of an immovable body that the impulse and
	// write-back methods test for, so it is stored directly and not reached by division.
	if (mass == kxScalar(0))
	{
		m_collisionFlags |= STATIC_OBJECT;
		m_inverseMass = kxScalar(0);
	}
	else
	{
		m_collisionFlags &= ~STATIC_OBJECT;
		m_inverseMass = kxScalar(1) / mass;
	}
	// The force depends on mass, so it is rebuilt from the stored acceleration; a body made static
	// gets zero force.
	m_gravity = mass * m_gravity_acceleration;

	// A zero component stays zero instead of becoming infinite: inertia (2, 4, 0) gives (0.5,
	// 0.25, 0).
	m_invInertiaLocal.setValue(inertia.x() != kxScalar(0) ? kxScalar(1) / inertia.x() : kxScalar(0),
							   inertia.y() != kxScalar(0) ? kxScalar(1) / inertia.y() : kxScalar(0),
							   inertia.z() != kxScalar(0) ? kxScalar(1) / inertia.z() : kxScalar(0));
	// Mass 4 with linear factor (1, 0, 1) gives (0.25, 0, 0.25), so solver impulses cannot move
	// the body along the locked axis.
	m_invMass = m_linearFactor * m_inverseMass;
}

// Has to run after each change of the pose's rotation or of m_invInertiaLocal; until then torques
// and impulses use the old orientation or inertia.
void kxRigidBody::updateInertiaTensor()
{
	const kxMatrix3x3& basis = m_worldTransform.getBasis();
	m_invInertiaTensorWorld = basis.scaled(m_invInertiaLocal) * basis.transpose();
}

void kxRigidBody::setDamping(kxScalar linearDamping, kxScalar angularDamping)
{
	// Above 1 the base 1 - d in applyDamping would be negative, and a fractional power of it is
	// not a number.
	m_linearDamping = kxClamped(linearDamping, kxScalar(0), kxScalar(1));
	m_angularDamping = kxClamped(angularDamping, kxScalar(0), kxScalar(1));
}

// Removes one speed step from v along its direction, or stops it when it is
// slower than the step.
static void reduceSpeedByStep(kxVector3& v)
{
	const kxScalar speed = v.length();
	// The direction is taken only above the step, so a zero vector is never normalized and the
	// subtraction cannot reverse the motion.
	if (speed > ADDITIONAL_DAMPING_SPEED_STEP)
		v -= v.normalized() * ADDITIONAL_DAMPING_SPEED_STEP;
	else
		v.setValue(kxScalar(0), kxScalar(0), kxScalar(0));
}

void kxRigidBody::applyDamping(kxScalar timeStep)
{
	// The coefficients are the fraction of velocity lost per second, so the
	// per-step factor is (1 - d)^dt whatever the step length.
	m_linearVelocity *= kxPow(kxScalar(1) - m_linearDamping, timeStep);
	// With d = 0.5, one step of 1 s keeps 0.5 of the speed, and two steps of 0.5 s keep about
	// 0.707 each, again 0.5 in total. With d = 1 any positive step stops the body.
	m_angularVelocity *= kxPow(kxScalar(1) - m_angularDamping, timeStep);

	if (!m_additionalDamping)
		return;

	// Thresholds are squared speeds, so the default 0.01 means 0.1 m/s and 0.1 rad/s. Both speeds
	// must be below, otherwise a body spinning in place would lose its spin here.
	if (m_angularVelocity.length2() < m_additionalAngularDampingThresholdSqr &&
		m_linearVelocity.length2() < m_additionalLinearDampingThresholdSqr)
	{
		m_angularVelocity *= m_additionalDampingFactor;
		m_linearVelocity *= m_additionalDampingFactor;
	}

	// The damping coefficient doubles as the speed below which a body is
	// braked by a fixed amount per call.
	if (m_linearVelocity.length() < m_linearDamping)
		reduceSpeedByStep(m_linearVelocity);
	// With damping 0.05, a spin of 0.02 rad/s drops to 0.015 in this call, and one of 0.004
	// becomes zero. With damping 0 the test cannot succeed.
	if (m_angularVelocity.length() < m_angularDamping)
		reduceSpeedByStep(m_angularVelocity);
}

void kxRigidBody::updateDeactivation(kxScalar timeStep)
{
	// A sleeping body keeps its timer as it is, and a body that may not sleep does not collect
	// time.
	if (getActivationState() == ISLAND_SLEEPING || getActivationState() == DISABLE_DEACTIVATION)
		return;

	// Both speeds must be strictly below their thresholds, so a threshold of 0 keeps the timer
	// from ever advancing.
	if (m_linearVelocity.length2() < m_linearSleepingThreshold * m_linearSleepingThreshold &&
		m_angularVelocity.length2() < m_angularSleepingThreshold * m_angularSleepingThreshold)
	{
		m_deactivationTime += timeStep;
	}
	else
	{
		// One fast step discards all the quiet time collected so far; the wait must be
		// uninterrupted.
		m_deactivationTime = kxScalar(0);
		// Transient: the world replaces it at once.
		setActivationState(0);
	}
}

bool kxRigidBody::wantsSleeping()
{
	if (getActivationState() == DISABLE_DEACTIVATION)
		return false;
	// Tested before the activation state, so these global switches also make a body that is
	// already asleep answer false.
	if (gDisableDeactivation || gDeactivationTime == kxScalar(0))
		return false;
	if (getActivationState() == ISLAND_SLEEPING || getActivationState() == WANTS_DEACTIVATION)
		return true;
	// Strictly greater: with the default of 2 s, a timer at exactly 2 is not yet enough.
	return m_deactivationTime > gDeactivationTime;
}

void kxRigidBody::setGravity(const kxVector3& acceleration)
{
	// Mass is recovered from its inverse: inverse mass 0.5 and acceleration -10 give a force of
	// -20. An immovable body still records the acceleration, so a later setMassProps can turn it
	// into a force.
	if (m_inverseMass != kxScalar(0))
		m_gravity = acceleration * (kxScalar(1) / m_inverseMass);
	m_gravity_acceleration = acceleration;
}

void kxRigidBody::applyGravity()
{
	if (isStaticOrKinematicObject())
		return;
	// Adds to the accumulated force, so calling it twice before clearForces doubles gravity. The
	// linear factor is applied on the way in, which removes the pull along locked axes.
	applyCentralForce(m_gravity);
}

void kxRigidBody::internalApplyImpulse(const kxVector3& linearComponent, const kxVector3& angularComponent,
									   kxScalar impulseMagnitude)
{
	if (m_inverseMass != kxScalar(0))
	{
		m_deltaLinearVelocity += linearComponent * impulseMagnitude;
		// The angular factor is applied here, while the linear one is already contained in
		// linearComponent through m_invMass.
		m_deltaAngularVelocity += angularComponent * (impulseMagnitude * m_angularFactor);
	}
}

void kxRigidBody::internalWritebackVelocity(kxScalar timeStep)
{
	if (m_inverseMass == kxScalar(0))
		return;
	m_linearVelocity += m_deltaLinearVelocity;
	m_angularVelocity += m_deltaAngularVelocity;
	kxTransform newTransform;
	// Only the push and turn velocities move the pose here. They are not added to the body's
	// velocities, so correcting penetration leaves no momentum behind.
	kxTransformUtil::integrate(m_worldTransform, m_pushVelocity, m_turnVelocity, timeStep, newTransform);
	setWorldTransform(newTransform);
}

void kxRigidBody::integrateVelocities(kxScalar timeStep)
{
	if (isStaticOrKinematicObject())
		return;

	// The linear and angular factors were applied when the force and torque were accumulated, so
	// they are not repeated. The accumulators are left as they are; clearForces empties them.
	m_linearVelocity += m_totalForce * (m_inverseMass * timeStep);
	m_angularVelocity += (m_invInertiaTensorWorld * m_totalTorque) * timeStep;

	// No step may turn the body more than a quarter turn.
	const kxScalar angvel = m_angularVelocity.length();
	// At 0.02 s per step, 100 rad/s would turn 2 rad, so it is scaled to about 78.5 rad/s, which
	// turns pi/2. The axis of rotation is kept.
	if (angvel * timeStep > KX_HALF_PI)
		m_angularVelocity *= (KX_HALF_PI / timeStep) / angvel;
}

void kxRigidBody::predictIntegratedTransform(kxScalar timeStep, kxTransform& predictedTransform)
{
	// The body itself is unchanged; the caller can inspect or shorten the motion and then commit a
	// pose with proceedToTransform.
	kxTransformUtil::integrate(m_worldTransform, m_linearVelocity, m_angularVelocity, timeStep, predictedTransform);
}

void kxRigidBody::setCenterOfMassTransform(const kxTransform& xform)
{
	// A kinematic body's previous pose stays the base of its velocity derivation.
	if (isKinematicObject())
		m_interpolationWorldTransform = m_worldTransform;
	else
		m_interpolationWorldTransform = xform;
	m_interpolationLinearVelocity = m_linearVelocity;
	m_interpolationAngularVelocity = m_angularVelocity;
	m_worldTransform = xform;
	// Must follow the pose assignment, because it reads the new basis.
	updateInertiaTensor();
}

void kxRigidBody::saveKinematicState(kxScalar timeStep)
{
	// The velocity is displacement divided by time, so a zero step has no answer and the old
	// velocities stay.
	if (timeStep == kxScalar(0))
		return;
	// Without a motion state, the current pose is whatever setCenterOfMassTransform last stored,
	// with the pose before it kept as the starting point.
	if (m_optionalMotionState)
		m_optionalMotionState->getWorldTransform(m_worldTransform);
	// A body moved 0.1 m in 0.02 s gets 5 m/s.
	kxTransformUtil::calculateVelocity(m_interpolationWorldTransform, m_worldTransform, timeStep, m_linearVelocity,
									   m_angularVelocity);
	m_interpolationLinearVelocity = m_linearVelocity;
	m_interpolationAngularVelocity = m_angularVelocity;
	// Done last: this pose is the start of the next displacement, and storing it before the
	// velocity calculation would always yield zero.
	m_interpolationWorldTransform = m_worldTransform;
}

void kxRigidBody::getAabb(kxVector3& aabbMin, kxVector3& aabbMax) const
{
	getCollisionShape()->getAabb(m_worldTransform, aabbMin, aabbMax);
}

kxQuaternion kxRigidBody::getOrientation() const
{
	kxQuaternion orn;
	m_worldTransform.getBasis().getRotation(orn);
	return orn;
}

bool kxRigidBody::checkCollideWithOverride(const kxCollisionObject* other) const
{
	const kxRigidBody* otherRb = upcast(other);
	// Objects that are not rigid bodies cannot be joined to this one, so nothing suppresses the
	// collision.
	if (!otherRb)
		return true;
	for (int i = 0; i < m_constraintRefs.size(); ++i)
	{
		const kxTypedConstraint* c = m_constraintRefs[i];
		// The other body may be on either end of the joint. A disabled joint, such as one the
		// solver has broken, no longer blocks collision.
		if (c->isEnabled() && (&c->getRigidBodyA() == otherRb || &c->getRigidBodyB() == otherRb))
			return false;
	}
	return true;
}

void kxRigidBody::addConstraintRef(kxTypedConstraint* c)
{
	// The search returns the array size when nothing is found, so a joint added twice is stored
	// once and one removal is enough.
	if (m_constraintRefs.findLinearSearch(c) == m_constraintRefs.size())
		m_constraintRefs.push_back(c);
	m_checkCollideWith = 1;
}

void kxRigidBody::removeConstraintRef(kxTypedConstraint* c)
{
	// A joint must be removed before it is destroyed, since checkCollideWithOverride dereferences
	// every stored pointer.
	m_constraintRefs.remove(c);
	m_checkCollideWith = m_constraintRefs.size() > 0 ? 1 : 0;
}

bool kxRigidBody::hasConstraintRef(const kxTypedConstraint* c) const
{
	for (int i = 0; i < m_constraintRefs.size(); ++i)
		if (m_constraintRefs[i] == c)
			return true;
	return false;
}

int kxRigidBody::calculateSerializeBufferSize() const { return int(sizeof(kxRigidBodyFloatData)); }

const char* kxRigidBody::serialize(void* dataBuffer, kxSerializer* serializer) const
{
	// The buffer must hold at least calculateSerializeBufferSize() bytes. Motion state, joint
	// links and body flags are not among the values written here.
	kxRigidBodyFloatData* rbd = static_cast<kxRigidBodyFloatData*>(dataBuffer);
	kxCollisionObject::serialize(&rbd->m_collisionObjectData, serializer);

	m_invInertiaTensorWorld.serializeFloat(rbd->m_invInertiaTensorWorld);
	m_linearVelocity.serializeFloat(rbd->m_linearVelocity.m_floats);
	m_angularVelocity.serializeFloat(rbd->m_angularVelocity.m_floats);
	m_angularFactor.serializeFloat(rbd->m_angularFactor.m_floats);
	m_linearFactor.serializeFloat(rbd->m_linearFactor.m_floats);
	m_gravity.serializeFloat(rbd->m_gravity.m_floats);
	m_gravity_acceleration.serializeFloat(rbd->m_gravity_acceleration.m_floats);
	m_invInertiaLocal.serializeFloat(rbd->m_invInertiaLocal.m_floats);
	m_totalForce.serializeFloat(rbd->m_totalForce.m_floats);
	m_totalTorque.serializeFloat(rbd->m_totalTorque.m_floats);
	rbd->m_inverseMass = m_inverseMass;
	rbd->m_linearDamping = m_linearDamping;
	rbd->m_angularDamping = m_angularDamping;
	rbd->m_additionalDampingFactor = m_additionalDampingFactor;
	rbd->m_additionalLinearDampingThresholdSqr = m_additionalLinearDampingThresholdSqr;
	rbd->m_additionalAngularDampingThresholdSqr = m_additionalAngularDampingThresholdSqr;
	rbd->m_additionalAngularDampingFactor = m_additionalAngularDampingFactor;
	rbd->m_linearSleepingThreshold = m_linearSleepingThreshold;
	rbd->m_angularSleepingThreshold = m_angularSleepingThreshold;
	rbd->m_additionalDamping = m_additionalDamping ? 1 : 0;
	return "kxRigidBodyFloatData";
}

void kxRigidBody::serializeSingleObject(kxSerializer* serializer) const
{
	kxChunk* chunk = serializer->allocate(calculateSerializeBufferSize(), 1);
	// The record name returned by serialize tells finalizeChunk the layout of the data, so the
	// chunk can only be closed after it is filled.
	const char* structType = serialize(chunk->getData(), serializer);
	serializer->finalizeChunk(chunk, structType, KX_RIGIDBODY_CODE, this);
}
