/*
 * Resolves one contact immediately with a single impulse along the normal, combining penetration
 * correction and bounce. The impulse goes to the first body and its opposite to the second if that
 * is a rigid body; any other collision object counts as motionless and immovable.
 */
#include "dynamics/kxResolveSingleCollision.h"

#include "dynamics/kxContactSolverInfo.h"
#include "dynamics/kxRigidBody.h"

// Effective inverse mass of a body along normal at relPos (from its centre):
// m^-1 + n . ((I^-1 (r x n)) x r).
static kxScalar impulseDenominator(const kxRigidBody& body, const kxVector3& relPos, const kxVector3& normal)
{
	// The lever arm of the normal: zero when the contact lies on the line through the centre along
	// the normal, leaving only the linear term.
	const kxVector3 c0 = relPos.cross(normal);
	const kxVector3 vec = (body.getInvInertiaTensorWorld() * c0).cross(relPos);
	return body.getInvMass() + normal.dot(vec);
}

kxScalar resolveSingleCollision(kxRigidBody* body1, kxCollisionObject* colObj2, const kxVector3& contactPositionWorld,
								const kxVector3& contactNormalOnB, const kxContactSolverInfo& solverInfo,
								kxScalar distance)
{
	kxRigidBody* body2 = kxRigidBody::upcast(colObj2);

	const kxVector3& normal = contactNormalOnB;
	const kxVector3 rel_pos1 = contactPositionWorld - body1->getWorldTransform().getOrigin();
	const kxVector3 rel_pos2 = contactPositionWorld - colObj2->getWorldTransform().getOrigin();

	const kxVector3 vel1 = body1->getVelocityInLocalPoint(rel_pos1);
	const kxVector3 vel2 =
		body2 ? body2->getVelocityInLocalPoint(rel_pos2) : kxVector3(kxScalar(0), kxScalar(0), kxScalar(0));
	// Negative while the bodies approach, as the normal points towards body1.
	const kxScalar rel_vel = normal.dot(vel1 - vel2);

	// Restitution scaled by the approach speed, as the contact callback expects.
	const kxScalar restitution = body1->getRestitution() * colObj2->getRestitution() * -rel_vel;

	// Penetration is a negative distance: ERP 0.2, distance -0.01 and a step of 1/60 give 0.12.
	// The time step must not be zero.
	const kxScalar positionalError = solverInfo.m_erp * -distance / solverInfo.m_timeStep;
	const kxScalar velocityError = -(kxScalar(1) + restitution) * rel_vel;

	kxScalar denom = impulseDenominator(*body1, rel_pos1, normal);
	if (body2)
		denom += impulseDenominator(*body2, rel_pos2, normal);

	// Clamped at zero so the contact can push but never pull. At least one body needs a nonzero
	// inverse mass or inertia term, otherwise denom is zero.
	const kxScalar impulse = kxMax((positionalError + velocityError) / denom, kxScalar(0));

	const kxVector3 impulseVector = normal * impulse;
	body1->applyImpulse(impulseVector, rel_pos1);
	if (body2)
		body2->applyImpulse(-impulseVector, rel_pos2);
	return impulse;
}
