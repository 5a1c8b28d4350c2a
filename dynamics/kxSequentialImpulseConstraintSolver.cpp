#include "dynamics/kxSequentialImpulseConstraintSolver.h"

#include <limits>

#include "collision/narrowphase/kxPersistentManifold.h"
#include "dynamics/kxContactSolverInfo.h"
#include "dynamics/kxRigidBody.h"
#include "foundation/kxQuickprof.h"

int gNumSplitImpulseRecoveries = 0;

namespace
{
// Upper bound of contact and (before the iterations replace it) friction rows.
const kxScalar kUnboundedImpulse = kxScalar(1e10);
// No upper clamp at all: contact rows only keep their impulse from going negative.
const kxScalar kNoUpperLimit = std::numeric_limits<kxScalar>::infinity();

// Multiplier and increment of the row-order random sequence.
const unsigned int kRandMultiplier = 1664525u;
const unsigned int kRandIncrement = 1013904223u;

// Scales a direction by an object's per-axis friction in its local frame
// (without renormalising), when the object has anisotropic friction.
void applyAnisotropicFriction(const kxCollisionObject* colObj, kxVector3& frictionDirection)
{
	if (!colObj || !colObj->hasAnisotropicFriction())
		return;
	const kxMatrix3x3& basis = colObj->getWorldTransform().getBasis();
	kxVector3 loc_lateral = frictionDirection * basis;  // B^T d
	loc_lateral *= colObj->getAnisotropicFriction();
	frictionDirection = basis * loc_lateral;
}

// World inverse inertia x angular Jacobian x angular factor: the angular
// velocity change of a body per unit row impulse. Zero for an object that is
// not a rigid body.
kxVector3 rowAngularComponent(const kxRigidBody* body, const kxVector3& angularJacobian)
{
	if (!body)
		return kxVector3(kxScalar(0), kxScalar(0), kxScalar(0));
	return body->getInvInertiaTensorWorld() * angularJacobian * body->getAngularFactor();
}

// Effective inverse mass of a contact or friction row along axis, given the
// row's angular components: m^-1 + axis . ((I^-1 (r x axis)) x r) for each
// rigid body of the pair (an object that is not one adds nothing).
kxScalar contactRowInverseMass(const kxSolverConstraint& row, const kxVector3& axis, const kxRigidBody* rb0,
                               const kxRigidBody* rb1, const kxVector3& rel_pos1, const kxVector3& rel_pos2)
{
	kxScalar denom0 = kxScalar(0);
	kxScalar denom1 = kxScalar(0);
	if (rb0)
		denom0 = rb0->getInvMass() + axis.dot(row.m_angularComponentA.cross(rel_pos1));
	if (rb1)
		denom1 = rb1->getInvMass() + axis.dot((-row.m_angularComponentB).cross(rel_pos2));
	return denom0 + denom1;
}

// Applies a contact or friction row's starting impulse at once: along the
// row's axis on A, against it on B.
void applyStartingImpulse(const kxSolverConstraint& row, kxRigidBody* rb0, kxRigidBody* rb1)
{
	if (rb0)
		rb0->internalApplyImpulse(row.m_contactNormal * rb0->internalGetInvMass(), row.m_angularComponentA,
		                          row.m_appliedImpulse);
	if (rb1)
		rb1->internalApplyImpulse(row.m_contactNormal * rb1->internalGetInvMass(), -row.m_angularComponentB,
		                          -row.m_appliedImpulse);
}

// Unclamped impulse change of one projected Gauss-Seidel update: the row's
// target less the mixing of what it has accumulated, less what the bodies'
// velocity changes (linA, angA on A; linB, angB on B) already achieve along
// the row, scaled by the row's effective mass.
kxScalar rowImpulseChange(const kxSolverConstraint& c, kxScalar target, kxScalar accumulated, const kxVector3& linA,
                          const kxVector3& angA, const kxVector3& linB, const kxVector3& angB)
{
	kxScalar deltaImpulse = target - accumulated * c.m_cfm;
	const kxScalar deltaVel1Dotn = c.m_contactNormal.dot(linA) + c.m_relpos1CrossNormal.dot(angA);
	const kxScalar deltaVel2Dotn = -c.m_contactNormal.dot(linB) + c.m_relpos2CrossNormal.dot(angB);
	deltaImpulse -= deltaVel1Dotn * c.m_jacDiagABInv;
	deltaImpulse -= deltaVel2Dotn * c.m_jacDiagABInv;
	return deltaImpulse;
}

// Adds deltaImpulse to the accumulated impulse, keeping the sum within
// [lower, upper]; returns the change actually made.
kxScalar accumulateClamped(kxScalar& accumulated, kxScalar deltaImpulse, kxScalar lower, kxScalar upper)
{
	const kxScalar sum = accumulated + deltaImpulse;
	if (sum < lower)
	{
		deltaImpulse = lower - accumulated;
		accumulated = lower;
	}
	else if (sum > upper)
	{
		deltaImpulse = upper - accumulated;
		accumulated = upper;
	}
	else
	{
		accumulated = sum;
	}
	return deltaImpulse;
}

// One velocity update of a row with the given bounds on its impulse.
void resolveVelocityRow(kxRigidBody& bodyA, kxRigidBody& bodyB, kxSolverConstraint& c, kxScalar upperLimit)
{
	const kxScalar change =
		rowImpulseChange(c, c.m_rhs, c.m_appliedImpulse, bodyA.internalGetDeltaLinearVelocity(),
		                 bodyA.internalGetDeltaAngularVelocity(), bodyB.internalGetDeltaLinearVelocity(),
		                 bodyB.internalGetDeltaAngularVelocity());
	const kxScalar deltaImpulse = accumulateClamped(c.m_appliedImpulse, change, c.m_lowerLimit, upperLimit);
	bodyA.internalApplyImpulse(c.m_contactNormal * bodyA.internalGetInvMass(), c.m_angularComponentA, deltaImpulse);
	bodyB.internalApplyImpulse(-c.m_contactNormal * bodyB.internalGetInvMass(), c.m_angularComponentB, deltaImpulse);
}

// Position-correction counterpart of internalApplyImpulse: the change goes
// into the push and turn velocities.
void applyPushImpulse(kxRigidBody& body, const kxVector3& linearComponent, const kxVector3& angularComponent,
                      kxScalar impulseMagnitude)
{
	if (body.getInvMass() == kxScalar(0))
		return;
	body.internalGetPushVelocity() += linearComponent * impulseMagnitude;
	body.internalGetTurnVelocity() += angularComponent * (impulseMagnitude * body.getAngularFactor());
}

// Row velocity J . v of the current (not delta) velocities; null bodies move not.
kxScalar rowVelocity(const kxSolverConstraint& row, const kxRigidBody* rbA, const kxRigidBody* rbB)
{
	kxScalar vrel = kxScalar(0);
	if (rbA)
		vrel += row.m_contactNormal.dot(rbA->getLinearVelocity()) +
		        row.m_relpos1CrossNormal.dot(rbA->getAngularVelocity());
	if (rbB)
		vrel += -row.m_contactNormal.dot(rbB->getLinearVelocity()) +
		        row.m_relpos2CrossNormal.dot(rbB->getAngularVelocity());
	return vrel;
}

// Fisher-Yates style reorder of an index array with the solver's generator.
void shuffleOrder(kxAlignedObjectArray<int>& order, kxSequentialImpulseConstraintSolver& solver)
{
	for (int k = 0; k < order.size(); k++)
	{
		const int swapi = solver.kxRandInt2(k + 1);
		order.swap(k, swapi);
	}
}

// Friction rows of one contact, from its m_frictionIndex: with two directions
// the second direction's row comes first and the first direction's second,
// otherwise there is only the first direction's row. Returns the offset of
// the row along the contact's friction direction 1 or 2, which is where that
// direction's stored impulse is read from and written back to.
int frictionRowOffset(int direction, bool twoDirections)
{
	return twoDirections && direction == 1 ? 1 : 0;
}

void identityOrder(kxAlignedObjectArray<int>& order, int count)
{
	order.resize(count);
	for (int i = 0; i < count; i++)
		order[i] = i;
}
}  // namespace

kxSequentialImpulseConstraintSolver::kxSequentialImpulseConstraintSolver()
	: m_maxOverrideNumSolverIterations(0), m_randomState(0)
{
}

kxSequentialImpulseConstraintSolver::~kxSequentialImpulseConstraintSolver() {}

kxRigidBody& kxSequentialImpulseConstraintSolver::getFixedBody()
{
	return kxTypedConstraint::getFixedBody();
}

unsigned int kxSequentialImpulseConstraintSolver::kxRand2()
{
	m_randomState = kRandMultiplier * m_randomState + kRandIncrement;
	return m_randomState;
}

int kxSequentialImpulseConstraintSolver::kxRandInt2(int n)
{
	// Folding the high bits down gives small ranges the better-mixed high
	// bits of the generator.
	const unsigned int un = static_cast<unsigned int>(n);
	unsigned int r = kxRand2();
	if (un <= 0x00010000u)
	{
		r ^= (r >> 16);
		if (un <= 0x00000100u)
		{
			r ^= (r >> 8);
			if (un <= 0x00000010u)
			{
				r ^= (r >> 4);
				if (un <= 0x00000004u)
				{
					r ^= (r >> 2);
					if (un <= 0x00000002u)
						r ^= (r >> 1);
				}
			}
		}
	}
	return int(r % un);
}

kxScalar kxSequentialImpulseConstraintSolver::restitutionCurve(kxScalar rel_vel, kxScalar restitution)
{
	return -rel_vel * restitution;
}

void kxSequentialImpulseConstraintSolver::resolveSingleConstraintRowGeneric(kxRigidBody& bodyA, kxRigidBody& bodyB,
                                                                            kxSolverConstraint& c)
{
	resolveVelocityRow(bodyA, bodyB, c, c.m_upperLimit);
}

void kxSequentialImpulseConstraintSolver::resolveSingleConstraintRowLowerLimit(kxRigidBody& bodyA,
                                                                               kxRigidBody& bodyB,
                                                                               kxSolverConstraint& c)
{
	resolveVelocityRow(bodyA, bodyB, c, kNoUpperLimit);
}

void kxSequentialImpulseConstraintSolver::resolveSplitPenetrationImpulseCacheFriendly(
	kxRigidBody& bodyA, kxRigidBody& bodyB, const kxSolverConstraint& constContact)
{
	if (constContact.m_rhsPenetration == kxScalar(0))
		return;
	gNumSplitImpulseRecoveries++;
	// The push impulse accumulates in the row; the row itself is otherwise unchanged.
	kxSolverConstraint& c = const_cast<kxSolverConstraint&>(constContact);

	const kxScalar change =
		rowImpulseChange(c, c.m_rhsPenetration, c.m_appliedPushImpulse, bodyA.internalGetPushVelocity(),
		                 bodyA.internalGetTurnVelocity(), bodyB.internalGetPushVelocity(), bodyB.internalGetTurnVelocity());
	const kxScalar deltaImpulse = accumulateClamped(c.m_appliedPushImpulse, change, c.m_lowerLimit, kNoUpperLimit);
	applyPushImpulse(bodyA, c.m_contactNormal * bodyA.internalGetInvMass(), c.m_angularComponentA, deltaImpulse);
	applyPushImpulse(bodyB, -c.m_contactNormal * bodyB.internalGetInvMass(), c.m_angularComponentB, deltaImpulse);
}

void kxSequentialImpulseConstraintSolver::setupFrictionConstraint(
	kxSolverConstraint& solverConstraint, const kxVector3& normalAxis, kxRigidBody* solverBodyA,
	kxRigidBody* solverBodyB, kxManifoldPoint& cp, const kxVector3& rel_pos1, const kxVector3& rel_pos2,
	kxCollisionObject* colObj0, kxCollisionObject* colObj1, kxScalar relaxation, kxScalar desiredVelocity,
	kxScalar cfmSlip)
{
	const kxRigidBody* rb0 = kxRigidBody::upcast(colObj0);
	const kxRigidBody* rb1 = kxRigidBody::upcast(colObj1);

	solverConstraint.m_contactNormal = normalAxis;
	solverConstraint.m_solverBodyA = solverBodyA;
	solverConstraint.m_solverBodyB = solverBodyB;
	solverConstraint.m_friction = cp.m_combinedFriction;
	solverConstraint.m_originalContactPoint = nullptr;
	solverConstraint.m_appliedImpulse = kxScalar(0);
	solverConstraint.m_appliedPushImpulse = kxScalar(0);

	solverConstraint.m_relpos1CrossNormal = rel_pos1.cross(normalAxis);
	solverConstraint.m_angularComponentA = rowAngularComponent(rb0, solverConstraint.m_relpos1CrossNormal);
	solverConstraint.m_relpos2CrossNormal = rel_pos2.cross(-normalAxis);
	solverConstraint.m_angularComponentB = rowAngularComponent(rb1, solverConstraint.m_relpos2CrossNormal);
	solverConstraint.m_jacDiagABInv =
		relaxation / contactRowInverseMass(solverConstraint, normalAxis, rb0, rb1, rel_pos1, rel_pos2);

	const kxScalar vrel = rowVelocity(solverConstraint, rb0, rb1);
	solverConstraint.m_rhs = (desiredVelocity - vrel) * solverConstraint.m_jacDiagABInv;
	solverConstraint.m_cfm = cfmSlip;
	solverConstraint.m_lowerLimit = kxScalar(0);
	solverConstraint.m_upperLimit = kUnboundedImpulse;
}

kxSolverConstraint& kxSequentialImpulseConstraintSolver::addFrictionConstraint(
	const kxVector3& normalAxis, kxRigidBody* solverBodyA, kxRigidBody* solverBodyB, int frictionIndex,
	kxManifoldPoint& cp, const kxVector3& rel_pos1, const kxVector3& rel_pos2, kxCollisionObject* colObj0,
	kxCollisionObject* colObj1, kxScalar relaxation, kxScalar desiredVelocity, kxScalar cfmSlip)
{
	kxSolverConstraint& solverConstraint = m_tmpSolverContactFrictionConstraintPool.expand();
	solverConstraint.m_frictionIndex = frictionIndex;
	setupFrictionConstraint(solverConstraint, normalAxis, solverBodyA, solverBodyB, cp, rel_pos1, rel_pos2, colObj0,
	                        colObj1, relaxation, desiredVelocity, cfmSlip);
	return solverConstraint;
}

void kxSequentialImpulseConstraintSolver::setupContactConstraint(kxSolverConstraint& solverConstraint,
                                                                 kxCollisionObject* colObj0,
                                                                 kxCollisionObject* colObj1, kxManifoldPoint& cp,
                                                                 const kxContactSolverInfo& infoGlobal,
                                                                 kxVector3& vel, kxScalar& rel_vel,
                                                                 kxScalar& relaxation, kxVector3& rel_pos1,
                                                                 kxVector3& rel_pos2)
{
	kxRigidBody* rb0 = kxRigidBody::upcast(colObj0);
	kxRigidBody* rb1 = kxRigidBody::upcast(colObj1);
	const kxVector3 zero(kxScalar(0), kxScalar(0), kxScalar(0));
	const kxVector3& normal = cp.m_normalWorldOnB;

	rel_pos1 = cp.getPositionWorldOnA() - colObj0->getWorldTransform().getOrigin();
	rel_pos2 = cp.getPositionWorldOnB() - colObj1->getWorldTransform().getOrigin();
	relaxation = kxScalar(1);

	const kxVector3 torqueAxis0 = rel_pos1.cross(normal);
	solverConstraint.m_angularComponentA = rowAngularComponent(rb0, torqueAxis0);
	const kxVector3 torqueAxis1 = rel_pos2.cross(normal);
	solverConstraint.m_angularComponentB = rowAngularComponent(rb1, -torqueAxis1);
	solverConstraint.m_jacDiagABInv =
		relaxation / contactRowInverseMass(solverConstraint, normal, rb0, rb1, rel_pos1, rel_pos2);

	solverConstraint.m_contactNormal = normal;
	solverConstraint.m_relpos1CrossNormal = torqueAxis0;
	solverConstraint.m_relpos2CrossNormal = -torqueAxis1;

	const kxVector3 vel1 = rb0 ? rb0->getVelocityInLocalPoint(rel_pos1) : zero;
	const kxVector3 vel2 = rb1 ? rb1->getVelocityInLocalPoint(rel_pos2) : zero;
	vel = vel1 - vel2;
	rel_vel = normal.dot(vel);

	const kxScalar penetration = cp.getDistance() + infoGlobal.m_linearSlop;
	solverConstraint.m_friction = cp.m_combinedFriction;

	// Only fresh contacts bounce; a resting stack would otherwise jitter.
	kxScalar restitution = kxScalar(0);
	if (cp.m_lifeTime <= infoGlobal.m_restingContactRestitutionThreshold)
	{
		restitution = restitutionCurve(rel_vel, cp.m_combinedRestitution);
		if (restitution <= kxScalar(0))
			restitution = kxScalar(0);
	}

	if (infoGlobal.m_solverMode & USE_WARMSTARTING)
	{
		solverConstraint.m_appliedImpulse = cp.m_appliedImpulse * infoGlobal.m_warmstartingFactor;
		applyStartingImpulse(solverConstraint, rb0, rb1);
	}
	else
	{
		solverConstraint.m_appliedImpulse = kxScalar(0);
	}
	solverConstraint.m_appliedPushImpulse = kxScalar(0);

	const kxScalar vrel = rowVelocity(solverConstraint, rb0, rb1);
	kxScalar velocityError = restitution - vrel;
	kxScalar positionalError;
	if (penetration > kxScalar(0))
	{
		// Still apart: remove only the approach speed that would close the
		// gap within this step.
		positionalError = kxScalar(0);
		velocityError -= penetration / infoGlobal.m_timeStep;
	}
	else
	{
		positionalError = -penetration * infoGlobal.m_erp / infoGlobal.m_timeStep;
	}

	const kxScalar penetrationImpulse = positionalError * solverConstraint.m_jacDiagABInv;
	const kxScalar velocityImpulse = velocityError * solverConstraint.m_jacDiagABInv;
	if (!infoGlobal.m_splitImpulse || penetration > infoGlobal.m_splitImpulsePenetrationThreshold)
	{
		solverConstraint.m_rhs = penetrationImpulse + velocityImpulse;
		solverConstraint.m_rhsPenetration = kxScalar(0);
	}
	else
	{
		// Deep penetration is pushed out by position-correction velocities,
		// which do not stay in the bodies' momentum.
		solverConstraint.m_rhs = velocityImpulse;
		solverConstraint.m_rhsPenetration = penetrationImpulse;
	}
	solverConstraint.m_cfm = kxScalar(0);
	solverConstraint.m_lowerLimit = kxScalar(0);
	solverConstraint.m_upperLimit = kUnboundedImpulse;
}

void kxSequentialImpulseConstraintSolver::setFrictionConstraintImpulse(kxSolverConstraint& solverConstraint,
                                                                       kxRigidBody* rb0, kxRigidBody* rb1,
                                                                       kxManifoldPoint& cp,
                                                                       const kxContactSolverInfo& infoGlobal)
{
	const bool twoDirections = (infoGlobal.m_solverMode & USE_2_FRICTION_DIRECTIONS) != 0;
	const int numDirections = twoDirections ? 2 : 1;
	for (int direction = 1; direction <= numDirections; direction++)
	{
		kxSolverConstraint& frictionConstraint =
			m_tmpSolverContactFrictionConstraintPool[solverConstraint.m_frictionIndex +
			                                         frictionRowOffset(direction, twoDirections)];
		if (!(infoGlobal.m_solverMode & USE_FRICTION_WARMSTARTING) ||
		    !(infoGlobal.m_solverMode & USE_WARMSTARTING))
		{
			frictionConstraint.m_appliedImpulse = kxScalar(0);
			continue;
		}
		const kxScalar stored = direction == 1 ? cp.m_appliedImpulseLateral1 : cp.m_appliedImpulseLateral2;
		frictionConstraint.m_appliedImpulse = stored * infoGlobal.m_warmstartingFactor;
		applyStartingImpulse(frictionConstraint, rb0, rb1);
	}
}

void kxSequentialImpulseConstraintSolver::convertContact(kxPersistentManifold* manifold,
                                                         const kxContactSolverInfo& infoGlobal)
{
	// The manifold keeps its bodies read-only; the solver is the one place
	// that writes velocities and impulses through it.
	kxCollisionObject* colObj0 = const_cast<kxCollisionObject*>(manifold->getBody0());
	kxCollisionObject* colObj1 = const_cast<kxCollisionObject*>(manifold->getBody1());
	kxRigidBody* rb0 = kxRigidBody::upcast(colObj0);
	kxRigidBody* rb1 = kxRigidBody::upcast(colObj1);

	// Nothing in this pair can move.
	if ((!rb0 || rb0->getInvMass() == kxScalar(0)) && (!rb1 || rb1->getInvMass() == kxScalar(0)))
		return;

	kxRigidBody* solverBodyA = rb0 ? rb0 : &getFixedBody();
	kxRigidBody* solverBodyB = rb1 ? rb1 : &getFixedBody();
	const int mode = infoGlobal.m_solverMode;
	const bool twoDirections = (mode & USE_2_FRICTION_DIRECTIONS) != 0;

	for (int j = 0; j < manifold->getNumContacts(); j++)
	{
		kxManifoldPoint& cp = manifold->getContactPoint(j);
		if (cp.getDistance() > manifold->getContactProcessingThreshold())
			continue;

		const int contactIndex = m_tmpSolverContactConstraintPool.size();
		kxSolverConstraint& solverConstraint = m_tmpSolverContactConstraintPool.expand();
		solverConstraint.m_solverBodyA = solverBodyA;
		solverConstraint.m_solverBodyB = solverBodyB;
		solverConstraint.m_originalContactPoint = &cp;

		kxVector3 vel, rel_pos1, rel_pos2;
		kxScalar rel_vel, relaxation;
		setupContactConstraint(solverConstraint, colObj0, colObj1, cp, infoGlobal, vel, rel_vel, relaxation, rel_pos1,
		                       rel_pos2);

		solverConstraint.m_frictionIndex = m_tmpSolverContactFrictionConstraintPool.size();

		if (!(mode & ENABLE_FRICTION_DIRECTION_CACHING) || !cp.m_lateralFrictionInitialized)
		{
			// Friction opposes the tangential slip when there is some;
			// otherwise any basis of the tangent plane will do.
			cp.m_lateralFrictionDir1 = vel - cp.m_normalWorldOnB * rel_vel;
			const kxScalar lat_rel_vel = cp.m_lateralFrictionDir1.length2();
			if (!(mode & DISABLE_VELOCITY_DEPENDENT_FRICTION_DIRECTION) && lat_rel_vel > KX_EPSILON)
			{
				cp.m_lateralFrictionDir1 *= kxScalar(1) / kxSqrt(lat_rel_vel);
				if (twoDirections)
				{
					cp.m_lateralFrictionDir2 = cp.m_lateralFrictionDir1.cross(cp.m_normalWorldOnB);
					cp.m_lateralFrictionDir2.normalize();
				}
			}
			else
			{
				kxPlaneSpace1(cp.m_normalWorldOnB, cp.m_lateralFrictionDir1, cp.m_lateralFrictionDir2);
			}
			if (twoDirections)
			{
				applyAnisotropicFriction(colObj0, cp.m_lateralFrictionDir2);
				applyAnisotropicFriction(colObj1, cp.m_lateralFrictionDir2);
				addFrictionConstraint(cp.m_lateralFrictionDir2, solverBodyA, solverBodyB, contactIndex, cp, rel_pos1,
				                      rel_pos2, colObj0, colObj1, relaxation);
			}
			applyAnisotropicFriction(colObj0, cp.m_lateralFrictionDir1);
			applyAnisotropicFriction(colObj1, cp.m_lateralFrictionDir1);
			addFrictionConstraint(cp.m_lateralFrictionDir1, solverBodyA, solverBodyB, contactIndex, cp, rel_pos1,
			                      rel_pos2, colObj0, colObj1, relaxation);
			cp.m_lateralFrictionInitialized = true;
		}
		else
		{
			// The same row order as for fresh directions, so that each stored
			// impulse goes back onto its own direction.
			if (twoDirections)
				addFrictionConstraint(cp.m_lateralFrictionDir2, solverBodyA, solverBodyB, contactIndex, cp,
				                      rel_pos1, rel_pos2, colObj0, colObj1, relaxation, cp.m_contactMotion2,
				                      cp.m_contactCFM2);
			addFrictionConstraint(cp.m_lateralFrictionDir1, solverBodyA, solverBodyB, contactIndex, cp, rel_pos1,
			                      rel_pos2, colObj0, colObj1, relaxation, cp.m_contactMotion1, cp.m_contactCFM1);
		}

		setFrictionConstraintImpulse(solverConstraint, rb0, rb1, cp, infoGlobal);
	}
}

kxScalar kxSequentialImpulseConstraintSolver::solveGroupCacheFriendlySetup(
	kxCollisionObject** bodies, int numBodies, kxPersistentManifold** manifoldPtr, int numManifolds,
	kxTypedConstraint** constraints, int numConstraints, const kxContactSolverInfo& infoGlobal,
	kxIDebugDraw* /*debugDrawer*/, kxStackAlloc* /*stackAlloc*/)
{
	KX_PROFILE("solveGroupCacheFriendlySetup");
	m_maxOverrideNumSolverIterations = 0;
	if (numConstraints + numManifolds == 0)
		return kxScalar(0);

	for (int i = 0; i < numBodies; i++)
	{
		kxRigidBody* rb = kxRigidBody::upcast(bodies[i]);
		if (!rb)
			continue;
		rb->internalGetDeltaLinearVelocity().setZero();
		rb->internalGetDeltaAngularVelocity().setZero();
		if (infoGlobal.m_splitImpulse)
		{
			rb->internalGetPushVelocity().setZero();
			rb->internalGetTurnVelocity().setZero();
		}
	}

	for (int j = 0; j < numConstraints; j++)
	{
		constraints[j]->buildJacobian();
		constraints[j]->internalSetAppliedImpulse(kxScalar(0));
	}

	int totalNumRows = 0;
	m_tmpConstraintSizesPool.resize(numConstraints);
	for (int i = 0; i < numConstraints; i++)
	{
		kxConstraintInfo1& info1 = m_tmpConstraintSizesPool[i];
		if (constraints[i]->isEnabled())
		{
			constraints[i]->getInfo1(&info1);
		}
		else
		{
			info1.m_numConstraintRows = 0;
			info1.nub = 0;
		}
		totalNumRows += info1.m_numConstraintRows;
	}
	m_tmpSolverNonContactConstraintPool.resize(totalNumRows);

	int currentRow = 0;
	for (int i = 0; i < numConstraints; i++)
	{
		const int numRows = m_tmpConstraintSizesPool[i].m_numConstraintRows;
		if (numRows == 0)
			continue;
		kxTypedConstraint* constraint = constraints[i];
		kxSolverConstraint* currentConstraintRow = &m_tmpSolverNonContactConstraintPool[currentRow];
		kxRigidBody& rbA = constraint->getRigidBodyA();
		kxRigidBody& rbB = constraint->getRigidBodyB();

		const int overrideNumSolverIterations = constraint->getOverrideNumSolverIterations() > 0
		                                            ? constraint->getOverrideNumSolverIterations()
		                                            : infoGlobal.m_numIterations;
		if (overrideNumSolverIterations > m_maxOverrideNumSolverIterations)
			m_maxOverrideNumSolverIterations = overrideNumSolverIterations;

		for (int j = 0; j < numRows; j++)
		{
			kxSolverConstraint& row = currentConstraintRow[j];
			row = kxSolverConstraint();
			row.m_lowerLimit = -KX_INFINITY;
			row.m_upperLimit = KX_INFINITY;
			row.m_solverBodyA = &rbA;
			row.m_solverBodyB = &rbB;
			row.m_overrideNumSolverIterations = overrideNumSolverIterations;
		}

		rbA.internalGetDeltaLinearVelocity().setZero();
		rbA.internalGetDeltaAngularVelocity().setZero();
		rbB.internalGetDeltaLinearVelocity().setZero();
		rbB.internalGetDeltaAngularVelocity().setZero();

		kxConstraintInfo2 info2;
		info2.fps = kxScalar(1) / infoGlobal.m_timeStep;
		info2.erp = infoGlobal.m_erp;
		info2.m_J1linearAxis = currentConstraintRow->m_contactNormal.getFloatPtr();
		info2.m_J1angularAxis = currentConstraintRow->m_relpos1CrossNormal.getFloatPtr();
		info2.m_J2linearAxis = nullptr;
		info2.m_J2angularAxis = currentConstraintRow->m_relpos2CrossNormal.getFloatPtr();
		info2.rowskip = kxSolverConstraintRowSkip;
		info2.m_constraintError = &currentConstraintRow->m_rhs;
		currentConstraintRow->m_cfm = infoGlobal.m_globalCfm;
		info2.cfm = &currentConstraintRow->m_cfm;
		info2.m_lowerLimit = &currentConstraintRow->m_lowerLimit;
		info2.m_upperLimit = &currentConstraintRow->m_upperLimit;
		info2.findex = nullptr;
		info2.m_numIterations = infoGlobal.m_numIterations;
		info2.m_damping = infoGlobal.m_damping;
		constraint->getInfo2(&info2);

		const kxScalar threshold = constraint->getBreakingImpulseThreshold();
		for (int j = 0; j < numRows; j++)
		{
			kxSolverConstraint& row = currentConstraintRow[j];
			if (row.m_upperLimit >= threshold)
				row.m_upperLimit = threshold;
			if (row.m_lowerLimit <= -threshold)
				row.m_lowerLimit = -threshold;
			row.m_originalContactPoint = constraint;

			row.m_angularComponentA = rowAngularComponent(&rbA, row.m_relpos1CrossNormal);
			row.m_angularComponentB = rowAngularComponent(&rbB, row.m_relpos2CrossNormal);

			const kxScalar nn = row.m_contactNormal.dot(row.m_contactNormal);
			const kxScalar sum = rbA.getInvMass() * nn + rbA.computeAngularImpulseDenominator(row.m_relpos1CrossNormal) +
			                     rbB.getInvMass() * nn + rbB.computeAngularImpulseDenominator(row.m_relpos2CrossNormal);
			row.m_jacDiagABInv = kxScalar(1) / sum;

			// The joint left its position error in m_rhs; the row removes a
			// damped share of the current joint velocity on top of it.
			const kxScalar vrel = rowVelocity(row, &rbA, &rbB);
			const kxScalar positionalError = row.m_rhs;
			const kxScalar velocityError = -vrel * info2.m_damping;
			row.m_rhs = positionalError * row.m_jacDiagABInv + velocityError * row.m_jacDiagABInv;
			row.m_appliedImpulse = kxScalar(0);
		}
		currentRow += numRows;
	}

	for (int i = 0; i < numManifolds; i++)
		convertContact(manifoldPtr[i], infoGlobal);

	identityOrder(m_orderNonContactConstraintPool, m_tmpSolverNonContactConstraintPool.size());
	identityOrder(m_orderTmpConstraintPool, m_tmpSolverContactConstraintPool.size());
	identityOrder(m_orderFrictionConstraintPool, m_tmpSolverContactFrictionConstraintPool.size());
	return kxScalar(0);
}

kxScalar kxSequentialImpulseConstraintSolver::solveSingleIteration(
	int iteration, kxCollisionObject** /*bodies*/, int /*numBodies*/, kxPersistentManifold** /*manifoldPtr*/,
	int /*numManifolds*/, kxTypedConstraint** constraints, int numConstraints, const kxContactSolverInfo& infoGlobal,
	kxIDebugDraw* /*debugDrawer*/, kxStackAlloc* /*stackAlloc*/)
{
	if ((infoGlobal.m_solverMode & RANDOMIZE_ORDER) && (iteration & 7) == 0)
	{
		shuffleOrder(m_orderNonContactConstraintPool, *this);
		if (iteration < infoGlobal.m_numIterations)
		{
			shuffleOrder(m_orderTmpConstraintPool, *this);
			shuffleOrder(m_orderFrictionConstraintPool, *this);
		}
	}

	for (int j = 0; j < m_orderNonContactConstraintPool.size(); j++)
	{
		kxSolverConstraint& row = m_tmpSolverNonContactConstraintPool[m_orderNonContactConstraintPool[j]];
		if (iteration < row.m_overrideNumSolverIterations)
			resolveSingleConstraintRowGeneric(*row.m_solverBodyA, *row.m_solverBodyB, row);
	}

	if (iteration < infoGlobal.m_numIterations)
	{
		for (int j = 0; j < numConstraints; j++)
			constraints[j]->solveConstraintObsolete(constraints[j]->getRigidBodyA(), constraints[j]->getRigidBodyB(),
			                                        infoGlobal.m_timeStep);

		for (int j = 0; j < m_orderTmpConstraintPool.size(); j++)
		{
			kxSolverConstraint& row = m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[j]];
			resolveSingleConstraintRowLowerLimit(*row.m_solverBodyA, *row.m_solverBodyB, row);
		}

		// Friction is bounded by the normal impulse of this iteration.
		for (int j = 0; j < m_orderFrictionConstraintPool.size(); j++)
		{
			kxSolverConstraint& row = m_tmpSolverContactFrictionConstraintPool[m_orderFrictionConstraintPool[j]];
			const kxScalar totalImpulse = m_tmpSolverContactConstraintPool[row.m_frictionIndex].m_appliedImpulse;
			if (totalImpulse > kxScalar(0))
			{
				row.m_lowerLimit = -(row.m_friction * totalImpulse);
				row.m_upperLimit = row.m_friction * totalImpulse;
				resolveSingleConstraintRowGeneric(*row.m_solverBodyA, *row.m_solverBodyB, row);
			}
		}
	}
	return kxScalar(0);
}

void kxSequentialImpulseConstraintSolver::solveGroupCacheFriendlySplitImpulseIterations(
	kxCollisionObject** /*bodies*/, int /*numBodies*/, kxPersistentManifold** /*manifoldPtr*/, int /*numManifolds*/,
	kxTypedConstraint** /*constraints*/, int /*numConstraints*/, const kxContactSolverInfo& infoGlobal,
	kxIDebugDraw* /*debugDrawer*/, kxStackAlloc* /*stackAlloc*/)
{
	if (!infoGlobal.m_splitImpulse)
		return;
	for (int iteration = 0; iteration < infoGlobal.m_numIterations; iteration++)
	{
		for (int j = 0; j < m_orderTmpConstraintPool.size(); j++)
		{
			const kxSolverConstraint& row = m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[j]];
			resolveSplitPenetrationImpulseCacheFriendly(*row.m_solverBodyA, *row.m_solverBodyB, row);
		}
	}
}

kxScalar kxSequentialImpulseConstraintSolver::solveGroupCacheFriendlyIterations(
	kxCollisionObject** bodies, int numBodies, kxPersistentManifold** manifoldPtr, int numManifolds,
	kxTypedConstraint** constraints, int numConstraints, const kxContactSolverInfo& infoGlobal,
	kxIDebugDraw* debugDrawer, kxStackAlloc* stackAlloc)
{
	KX_PROFILE("solveGroupCacheFriendlyIterations");
	solveGroupCacheFriendlySplitImpulseIterations(bodies, numBodies, manifoldPtr, numManifolds, constraints,
	                                              numConstraints, infoGlobal, debugDrawer, stackAlloc);
	const int maxIterations = m_maxOverrideNumSolverIterations > infoGlobal.m_numIterations
	                              ? m_maxOverrideNumSolverIterations
	                              : infoGlobal.m_numIterations;
	for (int iteration = 0; iteration < maxIterations; iteration++)
		solveSingleIteration(iteration, bodies, numBodies, manifoldPtr, numManifolds, constraints, numConstraints,
		                     infoGlobal, debugDrawer, stackAlloc);
	return kxScalar(0);
}

kxScalar kxSequentialImpulseConstraintSolver::solveGroupCacheFriendlyFinish(
	kxCollisionObject** bodies, int numBodies, kxPersistentManifold** /*manifoldPtr*/, int /*numManifolds*/,
	kxTypedConstraint** /*constraints*/, int /*numConstraints*/, const kxContactSolverInfo& infoGlobal,
	kxIDebugDraw* /*debugDrawer*/, kxStackAlloc* /*stackAlloc*/)
{
	const bool frictionWarmstarting = (infoGlobal.m_solverMode & USE_FRICTION_WARMSTARTING) != 0;
	const bool twoDirections = (infoGlobal.m_solverMode & USE_2_FRICTION_DIRECTIONS) != 0;

	for (int j = 0; j < m_tmpSolverContactConstraintPool.size(); j++)
	{
		const kxSolverConstraint& row = m_tmpSolverContactConstraintPool[j];
		kxManifoldPoint* pt = static_cast<kxManifoldPoint*>(row.m_originalContactPoint);
		pt->m_appliedImpulse = row.m_appliedImpulse;
		if (frictionWarmstarting)
		{
			pt->m_appliedImpulseLateral1 =
				m_tmpSolverContactFrictionConstraintPool[row.m_frictionIndex + frictionRowOffset(1, twoDirections)]
					.m_appliedImpulse;
			if (twoDirections)
				pt->m_appliedImpulseLateral2 =
					m_tmpSolverContactFrictionConstraintPool[row.m_frictionIndex + frictionRowOffset(2, twoDirections)]
						.m_appliedImpulse;
		}
	}

	for (int j = 0; j < m_tmpSolverNonContactConstraintPool.size(); j++)
	{
		const kxSolverConstraint& row = m_tmpSolverNonContactConstraintPool[j];
		kxTypedConstraint* constraint = static_cast<kxTypedConstraint*>(row.m_originalContactPoint);
		constraint->internalSetAppliedImpulse(row.m_appliedImpulse);
		if (kxFabs(row.m_appliedImpulse) >= constraint->getBreakingImpulseThreshold())
			constraint->setEnabled(false);
	}

	for (int i = 0; i < numBodies; i++)
	{
		kxRigidBody* body = kxRigidBody::upcast(bodies[i]);
		if (!body)
			continue;
		if (infoGlobal.m_splitImpulse)
		{
			body->internalWritebackVelocity(infoGlobal.m_timeStep);
		}
		else if (body->getInvMass() != kxScalar(0))
		{
			body->setLinearVelocity(body->getLinearVelocity() + body->internalGetDeltaLinearVelocity());
			body->setAngularVelocity(body->getAngularVelocity() + body->internalGetDeltaAngularVelocity());
		}
	}

	m_tmpSolverContactConstraintPool.resize(0);
	m_tmpSolverNonContactConstraintPool.resize(0);
	m_tmpSolverContactFrictionConstraintPool.resize(0);
	return kxScalar(0);
}

kxScalar kxSequentialImpulseConstraintSolver::solveGroup(kxCollisionObject** bodies, int numBodies,
                                                         kxPersistentManifold** manifoldPtr, int numManifolds,
                                                         kxTypedConstraint** constraints, int numConstraints,
                                                         const kxContactSolverInfo& infoGlobal,
                                                         kxIDebugDraw* debugDrawer, kxStackAlloc* stackAlloc,
                                                         kxDispatcher* /*dispatcher*/)
{
	KX_PROFILE("solveGroup");
	// Without rows there is nothing to solve and no velocity to write back.
	if (numManifolds + numConstraints == 0)
		return kxScalar(0);
	solveGroupCacheFriendlySetup(bodies, numBodies, manifoldPtr, numManifolds, constraints, numConstraints, infoGlobal,
	                             debugDrawer, stackAlloc);
	solveGroupCacheFriendlyIterations(bodies, numBodies, manifoldPtr, numManifolds, constraints, numConstraints,
	                                  infoGlobal, debugDrawer, stackAlloc);
	solveGroupCacheFriendlyFinish(bodies, numBodies, manifoldPtr, numManifolds, constraints, numConstraints,
	                              infoGlobal, debugDrawer, stackAlloc);
	return kxScalar(0);
}
