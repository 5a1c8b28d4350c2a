/*
 * Turns a six-coordinate joint between two bodies (three offsets, three angles) into solver rows.
 * calculateTransforms places both joint frames in the world and derives the offsets, angles and
 * row axes that the other methods read. In a solve getInfo1 must run first: it refreshes that
 * state, tests the limits and counts rows. getInfo2 then fills those rows from the stored state
 * without refreshing it, passing each active coordinate through get_limit_motor_info2. Axis
 * numbers 0 to 2 mean the offsets and 3 to 5 the angles, in setLimit, isLimited, the parameter
 * calls and the per-axis bits of m_flags.
 */
#include "dynamics/kxGeneric6DofConstraint.h"

#include "dynamics/kxRigidBody.h"
#include "foundation/kxIDebugDraw.h"
#include "foundation/kxSerializer.h"
#include "foundation/kxSerializerRecords.h"

// Share of the sphere-patch radius in the drawn limits, relative to the draw size.
static const kxScalar LIMIT_PATCH_RADIUS_FACTOR = kxScalar(0.9);

// The frames are given in each body's own space. m_flags starts at zero, meaning that no axis has
// its own CFM or ERP yet and all follow the world's values.
kxGeneric6DofConstraint::kxGeneric6DofConstraint(kxRigidBody& rbA, kxRigidBody& rbB, const kxTransform& frameInA,
												 const kxTransform& frameInB, bool useLinearReferenceFrameA)
	: kxTypedConstraint(D6_CONSTRAINT_TYPE, rbA, rbB),
	  m_frameInA(frameInA),
	  m_frameInB(frameInB),
	  m_timeStep(kxScalar(0)),
	  m_factA(kxScalar(0.5)),
	  m_factB(kxScalar(0.5)),
	  m_hasStaticBody(false),
	  m_useLinearReferenceFrameA(useLinearReferenceFrameA),
	  m_useOffsetForConstraintFrame(true),
	  m_flags(0),
	  m_useSolveConstraintObsolete(false)
{
	// Gives debugDraw and the limit state valid values before the first solve. It also replaces
	// the two 0.5 factors above with ones taken from the bodies' masses.
	calculateTransforms();
}

// Attaches B to the fixed body, using the present world pose of B's joint frame as frame A. With
// the fixed body at the identity pose the two frames coincide, so the joint starts with zero
// offset and zero angles.
kxGeneric6DofConstraint::kxGeneric6DofConstraint(kxRigidBody& rbB, const kxTransform& frameInB,
												 bool useLinearReferenceFrameB)
	: kxGeneric6DofConstraint(getFixedBody(), rbB, rbB.getCenterOfMassTransform() * frameInB, frameInB,
							  useLinearReferenceFrameB)
{
}

void kxGeneric6DofConstraint::calculateLinearInfo()
{
	// B's origin as seen from frame A, so limits turn with body A. Example: A's frame is turned 90
	// degrees about z and B lies 2 along world y from it; A's x axis points along world y, so the
	// result is (2, 0, 0) and axis 0 carries the whole offset.
	m_calculatedLinearDiff = m_calculatedTransformA.getBasis().inverse() *
							 (m_calculatedTransformB.getOrigin() - m_calculatedTransformA.getOrigin());
	for (int i = 0; i < 3; i++)
	{
		m_linearLimits.m_currentLinearDiff[i] = m_calculatedLinearDiff[i];
		// The returned value is not needed: the call is made for the limit state it leaves behind,
		// which needApplyForce and setLinearLimits read later.
		m_linearLimits.testLimitValue(i, m_calculatedLinearDiff[i]);
	}
}

void kxGeneric6DofConstraint::calculateAngleInfo()
{
	// B's orientation relative to A, so turning both bodies together leaves the three angles
	// unchanged.
	const kxMatrix3x3 relativeFrame = m_calculatedTransformA.getBasis().inverse() * m_calculatedTransformB.getBasis();
	matrixToEulerXYZ(relativeFrame, m_calculatedAxisAngleDiff);

	// Row axes of the X-Y-Z decomposition: the middle axis is perpendicular to
	// A's z and B's x; the outer two complete it within each frame.
	const kxVector3 axis0 = m_calculatedTransformB.getBasis().getColumn(0);
	const kxVector3 axis2 = m_calculatedTransformA.getBasis().getColumn(2);
	// With both frames aligned to the world this is z cross x, which is y; the two products
	// further down then give x and z. Once the middle angle leaves zero, the outer row axes are no
	// longer B's x and A's z themselves, but the directions perpendicular to the other two axes.
	m_calculatedAxis[1] = axis2.cross(axis0);
	// At a middle angle of +-90 degrees the two are parallel and any axis
	// perpendicular to them serves (the outer angles turn about one axis
	// there); normalising their vanishing cross product would give NaNs.
	if (m_calculatedAxis[1].length2() < KX_EPSILON2)
	{
		kxVector3 unused;
		// Any unit vector perpendicular to B's x will do. The second vector the helper produces
		// has no use here.
		kxPlaneSpace1(axis0, m_calculatedAxis[1], unused);
	}
	// Both outer axes are built from the middle one, so the fallback above has to be settled
	// first. Normalising comes last because the cross products shrink as the middle angle nears 90
	// degrees.
	m_calculatedAxis[0] = m_calculatedAxis[1].cross(axis2);
	m_calculatedAxis[2] = axis0.cross(m_calculatedAxis[1]);
	m_calculatedAxis[0].normalize();
	m_calculatedAxis[1].normalize();
	m_calculatedAxis[2].normalize();
}

void kxGeneric6DofConstraint::calculateTransforms()
{
	calculateTransforms(m_rbA.getCenterOfMassTransform(), m_rbB.getCenterOfMassTransform());
}

// Works from the given poses instead of the bodies' own, though the masses still come from the
// bodies. The two world frames must be set before the linear and angular steps, which read them.
void kxGeneric6DofConstraint::calculateTransforms(const kxTransform& transA, const kxTransform& transB)
{
	m_calculatedTransformA = transA * m_frameInA;
	m_calculatedTransformB = transB * m_frameInB;
	calculateLinearInfo();
	calculateAngleInfo();
	if (m_useOffsetForConstraintFrame)
	{
		const kxScalar miA = m_rbA.getInvMass();
		const kxScalar miB = m_rbB.getInvMass();
		// An inverse mass near zero marks a body the solver cannot move.
		m_hasStaticBody = (miA < KX_EPSILON) || (miB < KX_EPSILON);
		const kxScalar miS = miA + miB;
		// Each body's factor grows with the other's inverse mass. Inverse masses of 1 for A and
		// 0.25 for B give 0.25 / 1.25 = 0.2 for A and 0.8 for B. If B is static, A gets 0 and B
		// gets 1. Two immovable bodies would divide zero by zero, hence the even split.
		m_factA = miS > kxScalar(0) ? miB / miS : kxScalar(0.5);
		m_factB = kxScalar(1) - m_factA;
	}
}

// Needs the angles from calculateTransforms. The linear limits are tested during that refresh, but
// the angular ones are tested here, and the state left in the motor is what setAngularLimits reads
// afterwards.
bool kxGeneric6DofConstraint::testAngularLimitMotor(int axisIndex)
{
	m_angularLimits[axisIndex].testLimitValue(m_calculatedAxisAngleDiff[axisIndex]);
	return m_angularLimits[axisIndex].needApplyTorques();
}

void kxGeneric6DofConstraint::buildJacobian()
{
	// The row path needs no preparation; the legacy path only refreshes the
	// frames and the anchor and restarts the accumulated impulses.
	if (!m_useSolveConstraintObsolete)
		return;
	m_linearLimits.m_accumulatedImpulse.setValue(kxScalar(0), kxScalar(0), kxScalar(0));
	for (int i = 0; i < 3; i++)
		m_angularLimits[i].m_accumulatedImpulse = kxScalar(0);
	calculateTransforms();
	// Blends the frame origins refreshed by the call above, so it must follow it.
	calcAnchorPos();
}

// Asks for one row per coordinate that needs a force or torque, with nub as the remainder of six.
// Three locked offsets and one angle at its stop give 4 rows and nub 2. getInfo2 repeats the same
// tests on the same state, so the limits must not change between the two calls or the row counts
// would disagree.
void kxGeneric6DofConstraint::getInfo1(kxConstraintInfo1* info)
{
	if (m_useSolveConstraintObsolete)
	{
		// The legacy path takes no part in the row solve, so it asks for no rows.
		info->m_numConstraintRows = 0;
		info->nub = 0;
		return;
	}
	calculateTransforms();
	info->m_numConstraintRows = 0;
	info->nub = 6;
	for (int i = 0; i < 3; i++)
	{
		if (m_linearLimits.needApplyForce(i))
		{
			info->m_numConstraintRows++;
			info->nub--;
		}
	}
	for (int i = 0; i < 3; i++)
	{
		if (testAngularLimitMotor(i))
		{
			info->m_numConstraintRows++;
			info->nub--;
		}
	}
}

void kxGeneric6DofConstraint::getInfo2(kxConstraintInfo2* info)
{
	const kxTransform& transA = m_rbA.getCenterOfMassTransform();
	const kxTransform& transB = m_rbB.getCenterOfMassTransform();
	const kxVector3& linVelA = m_rbA.getLinearVelocity();
	const kxVector3& linVelB = m_rbB.getLinearVelocity();
	const kxVector3& angVelA = m_rbA.getAngularVelocity();
	const kxVector3& angVelB = m_rbB.getAngularVelocity();

	// The world's mixing as the solver handed it in the first row, read
	// before this joint overwrites that row.
	const kxScalar worldCfm = info->cfm[0];
	if (m_useOffsetForConstraintFrame)
	{
		// The linear rows' lever arms depend on which rotations are held, so
		// the angular rows come first.
		const int row = setAngularLimits(info, 0, worldCfm, transA, transB, linVelA, linVelB, angVelA, angVelB);
		// Continues at the row index the angular part returned, which keeps the joint's rows
		// contiguous: after two angular rows the first linear one is row 2.
		setLinearLimits(info, row, worldCfm, transA, transB, linVelA, linVelB, angVelA, angVelB);
	}
	else
	{
		const int row = setLinearLimits(info, 0, worldCfm, transA, transB, linVelA, linVelB, angVelA, angVelB);
		setAngularLimits(info, row, worldCfm, transA, transB, linVelA, linVelB, angVelA, angVelB);
	}
}

int kxGeneric6DofConstraint::setLinearLimits(kxConstraintInfo2* info, int rowOffset, kxScalar worldCfm,
											 const kxTransform& transA, const kxTransform& transB,
											 const kxVector3& linVelA, const kxVector3& linVelB,
											 const kxVector3& angVelA, const kxVector3& angVelB)
{
	int row = rowOffset;
	// The translational data is presented to the row rule as a one-axis motor.
	kxRotationalLimitMotor limot;
	for (int i = 0; i < 3; i++)
	{
		if (!m_linearLimits.needApplyForce(i))
			continue;
		// One local motor serves all three axes, so every field that the row rule reads is written
		// again for each axis. Zero bounce keeps linear limits out of the restitution branch.
		limot.m_bounce = kxScalar(0);
		limot.m_currentLimit = m_linearLimits.m_currentLimit[i];
		limot.m_currentPosition = m_linearLimits.m_currentLinearDiff[i];
		limot.m_currentLimitError = m_linearLimits.m_currentLimitError[i];
		limot.m_damping = m_linearLimits.m_damping;
		limot.m_enableMotor = m_linearLimits.m_enableMotor[i];
		limot.m_hiLimit = m_linearLimits.m_upperLimit[i];
		limot.m_loLimit = m_linearLimits.m_lowerLimit[i];
		limot.m_maxLimitForce = kxScalar(0);
		limot.m_maxMotorForce = m_linearLimits.m_maxMotorForce[i];
		limot.m_targetVelocity = m_linearLimits.m_targetVelocity[i];
		limot.m_limitSoftness = m_linearLimits.m_limitSoftness;
		// Picks out this axis's bits. Where a bit is clear the world's value goes into the local
		// motor alone, and m_linearLimits keeps what was stored in it.
		const int flags = m_flags >> (i * KX_6DOF_FLAGS_AXIS_SHIFT);
		limot.m_normalCFM = (flags & CFM_NORM) ? m_linearLimits.m_normalCFM[i] : worldCfm;
		limot.m_stopCFM = (flags & CFM_STOP) ? m_linearLimits.m_stopCFM[i] : worldCfm;
		limot.m_stopERP = (flags & ERP_STOP) ? m_linearLimits.m_stopERP[i] : info->erp;

		// Frame A's axis in world space, matching the frame in which the offset was measured.
		const kxVector3 axis = m_calculatedTransformA.getBasis().getColumn(i);
		if (m_useOffsetForConstraintFrame)
		{
			// The body may still turn about this row unless both other angular
			// coordinates are held at their limits.
			const int indx1 = (i + 1) % 3;
			const int indx2 = (i + 2) % 3;
			// The flag has an effect when one of the bodies is static: get_limit_motor_info2 then
			// scales the lever arms if rotation is held.
			const bool rotAllowed = !(m_angularLimits[indx1].m_currentLimit && m_angularLimits[indx2].m_currentLimit);
			row += get_limit_motor_info2(&limot, transA, transB, linVelA, linVelB, angVelA, angVelB, info, row, axis,
										 false, rotAllowed);
		}
		else
		{
			row += get_limit_motor_info2(&limot, transA, transB, linVelA, linVelB, angVelA, angVelB, info, row, axis,
										 false);
		}
	}
	return row;
}

int kxGeneric6DofConstraint::setAngularLimits(kxConstraintInfo2* info, int rowOffset, kxScalar worldCfm,
											  const kxTransform& transA, const kxTransform& transB,
											  const kxVector3& linVelA, const kxVector3& linVelB,
											  const kxVector3& angVelA, const kxVector3& angVelB)
{
	int row = rowOffset;
	for (int i = 0; i < 3; i++)
	{
		// This is a reference to the joint's own motor, so the world values filled in below stay
		// there. getParam then reports them for an angular axis that was never set.
		kxRotationalLimitMotor& motor = m_angularLimits[i];
		if (!motor.needApplyTorques())
			continue;
		// Values the application did not set follow the world's.
		const int flags = m_flags >> ((i + 3) * KX_6DOF_FLAGS_AXIS_SHIFT);
		if (!(flags & CFM_NORM))
			motor.m_normalCFM = worldCfm;
		if (!(flags & CFM_STOP))
			motor.m_stopCFM = worldCfm;
		if (!(flags & ERP_STOP))
			motor.m_stopERP = info->erp;
		row += get_limit_motor_info2(&motor, transA, transB, linVelA, linVelB, angVelA, angVelB, info, row,
									 m_calculatedAxis[i], true);
	}
	return row;
}

// Writes one row for a limited or powered coordinate and returns the number of rows used, 0 or 1,
// which callers add to their row index. The row's speed is A's velocity minus B's along the axis,
// and the signs below follow from that.
int kxGeneric6DofConstraint::get_limit_motor_info2(kxRotationalLimitMotor* limot, const kxTransform& transA,
												   const kxTransform& transB, const kxVector3& linVelA,
												   const kxVector3& linVelB, const kxVector3& angVelA,
												   const kxVector3& angVelB, kxConstraintInfo2* info, int row,
												   const kxVector3& axis, bool rotational, bool rotAllowed)
{
	// Rows are rowskip scalars apart in the solver's arrays, so this is the index of the row's
	// first element.
	const int srow = row * info->rowskip;
	const bool powered = limot->m_enableMotor;
	const int limit = limot->m_currentLimit;
	if (!powered && !limit)
		return 0;

	if (rotational)
	{
		for (int c = 0; c < 3; c++)
		{
			// Equal and opposite axes make the torque on one body the reaction of that on the
			// other. The linear part is left as the caller prepared it.
			info->m_J1angularAxis[srow + c] = axis[c];
			info->m_J2angularAxis[srow + c] = -axis[c];
		}
	}
	else
	{
		for (int c = 0; c < 3; c++)
			info->m_J1linearAxis[srow + c] = axis[c];

		kxVector3 tmpA, tmpB;
		if (m_useOffsetForConstraintFrame)
		{
			// Split the lever arms so that the part of the frame separation
			// along the axis is shared between the bodies by mass, keeping the
			// linear row from turning the lighter body around the heavier one.
			kxVector3 relB = m_calculatedTransformB.getOrigin() - transB.getOrigin();
			const kxVector3 projB = axis * relB.dot(axis);
			const kxVector3 orthoB = relB - projB;
			kxVector3 relA = m_calculatedTransformA.getOrigin() - transA.getOrigin();
			const kxVector3 projA = axis * relA.dot(axis);
			const kxVector3 orthoA = relA - projA;
			// The position the coordinate would have with its limit error removed: at 1.2 with an
			// error of 0.2 this is 1.0.
			const kxScalar desiredOffs = limot->m_currentPosition - limot->m_currentLimitError;
			const kxVector3 totalDist = projA + axis * desiredOffs - projB;
			relA = orthoA + totalDist * m_factA;
			relB = orthoB - totalDist * m_factB;
			tmpA = relA.cross(axis);
			tmpB = relB.cross(axis);
			if (m_hasStaticBody && !rotAllowed)
			{
				// With rotation held by the angular rows, the static body's partner loses its
				// lever arm. If B is static the factors are 0 and 1, so A's arm vanishes and the
				// linear row no longer applies a torque to A.
				tmpA *= m_factA;
				tmpB *= m_factB;
			}
		}
		else
		{
			// Both arms reach to frame B's origin, so the two opposite forces act at one point and
			// add no net torque to the pair.
			tmpA = (m_calculatedTransformB.getOrigin() - transA.getOrigin()).cross(axis);
			tmpB = (m_calculatedTransformB.getOrigin() - transB.getOrigin()).cross(axis);
		}
		for (int c = 0; c < 3; c++)
		{
			info->m_J1angularAxis[srow + c] = tmpA[c];
			info->m_J2angularAxis[srow + c] = -tmpB[c];
		}
	}

	// A locked coordinate at its limit ignores its motor.
	const bool motorActive = powered && !(limit && limot->m_loLimit == limot->m_hiLimit);
	// Starts from zero because the motor and limit parts below add to it.
	info->m_constraintError[srow] = kxScalar(0);
	if (motorActive)
	{
		info->cfm[srow] = limot->m_normalCFM;
		if (!limit)
		{
			// The linear position is B's offset from A, which shrinks when the row speed is
			// positive. The sign is flipped so that getMotorFactor sees the direction in which the
			// position really moves.
			const kxScalar tagVel = rotational ? limot->m_targetVelocity : -limot->m_targetVelocity;
			const kxScalar motFact = getMotorFactor(limot->m_currentPosition, limot->m_loLimit, limot->m_hiLimit,
													tagVel, info->fps * limot->m_stopERP);
			info->m_constraintError[srow] += motFact * limot->m_targetVelocity;
		}
		// A motor may push or brake with the same strength. If the coordinate is also at a limit,
		// the limit part replaces these bounds and the CFM, and the target velocity is not added.
		info->m_lowerLimit[srow] = -limot->m_maxMotorForce;
		info->m_upperLimit[srow] = limot->m_maxMotorForce;
	}
	if (limit)
	{
		// Turns the limit error into a correcting speed. At 60 steps per second and an ERP of 0.2,
		// k is 12, so an error of 0.05 asks for 0.6 per second: +0.6 for an offset, which shrinks
		// as A moves towards B, and -0.6 for an angle, which is taken to grow with the row speed.
		const kxScalar k = info->fps * limot->m_stopERP;
		if (rotational)
			info->m_constraintError[srow] += -k * limot->m_currentLimitError;
		else
			info->m_constraintError[srow] += k * limot->m_currentLimitError;
		info->cfm[srow] = limot->m_stopCFM;
		if (limot->m_loLimit == limot->m_hiLimit)
		{
			// Equal limits hold the coordinate from both sides, and bounce is not considered.
			info->m_lowerLimit[srow] = -KX_INFINITY;
			info->m_upperLimit[srow] = KX_INFINITY;
		}
		else
		{
			// Limit 1 may only push one way and limit 2 only the other.
			if (limit == 1)
			{
				info->m_lowerLimit[srow] = kxScalar(0);
				info->m_upperLimit[srow] = KX_INFINITY;
			}
			else
			{
				info->m_lowerLimit[srow] = -KX_INFINITY;
				info->m_upperLimit[srow] = kxScalar(0);
			}
			if (limot->m_bounce > kxScalar(0))
			{
				// Relative speed along the row; bounce reverses part of an approach.
				const kxScalar vel =
					rotational ? angVelA.dot(axis) - angVelB.dot(axis) : linVelA.dot(axis) - linVelB.dot(axis);
				// Bounce replaces the correction only when it is the stronger of the two; they are
				// not summed. At limit 1 with bounce 0.5 and speed -2, newc is 1 and wins over a
				// correction of 0.6. At limit 2 the signs are mirrored.
				const kxScalar newc = -limot->m_bounce * vel;
				if (limit == 1)
				{
					if (vel < kxScalar(0) && newc > info->m_constraintError[srow])
						info->m_constraintError[srow] = newc;
				}
				else
				{
					if (vel > kxScalar(0) && newc < info->m_constraintError[srow])
						info->m_constraintError[srow] = newc;
				}
			}
		}
	}
	return 1;
}

void kxGeneric6DofConstraint::setAngularLowerLimit(const kxVector3& angularLower)
{
	// Each bound is normalised by itself, so the lower one can end up above the upper one.
	// debugDraw draws such a pair as a full circle.
	for (int i = 0; i < 3; i++)
		m_angularLimits[i].m_loLimit = kxNormalizeAngle(angularLower[i]);
}

void kxGeneric6DofConstraint::setAngularUpperLimit(const kxVector3& angularUpper)
{
	for (int i = 0; i < 3; i++)
		m_angularLimits[i].m_hiLimit = kxNormalizeAngle(angularUpper[i]);
}

// The axis must be from 0 to 5, as it is used directly as an index. Offsets are stored as given,
// angles are normalised. The new bounds reach the rows at the next getInfo1, which tests the
// limits again.
void kxGeneric6DofConstraint::setLimit(int axis, kxScalar lo, kxScalar hi)
{
	if (axis < 3)
	{
		m_linearLimits.m_lowerLimit[axis] = lo;
		m_linearLimits.m_upperLimit[axis] = hi;
	}
	else
	{
		m_angularLimits[axis - 3].m_loLimit = kxNormalizeAngle(lo);
		m_angularLimits[axis - 3].m_hiLimit = kxNormalizeAngle(hi);
	}
}

bool kxGeneric6DofConstraint::isLimited(int limitIndex) const
{
	if (limitIndex < 3)
		return m_linearLimits.isLimited(limitIndex);
	return m_angularLimits[limitIndex - 3].isLimited();
}

void kxGeneric6DofConstraint::setFrames(const kxTransform& frameA, const kxTransform& frameB)
{
	m_frameInA = frameA;
	m_frameInB = frameB;
	buildJacobian();
	// Needed on the row path, where buildJacobian returns at once and would leave the world
	// frames, offsets and angles at their old values.
	calculateTransforms();
}

// Stores the value and sets the axis's bit, without which the solve would use the world's value
// instead. Bits are only ever set here, so this call cannot return an axis to the world's value.
// An axis outside 0 to 5 or an unknown parameter changes nothing.
void kxGeneric6DofConstraint::setParam(int num, kxScalar value, int axis)
{
	if (axis < 0 || axis > 5)
		return;
	const int shift = axis * KX_6DOF_FLAGS_AXIS_SHIFT;
	if (axis < 3)
	{
		switch (num)
		{
			case STOP_ERP:
				m_linearLimits.m_stopERP[axis] = value;
				m_flags |= ERP_STOP << shift;
				break;
			case CFM:
				m_linearLimits.m_normalCFM[axis] = value;
				m_flags |= CFM_NORM << shift;
				break;
			case STOP_CFM:
				m_linearLimits.m_stopCFM[axis] = value;
				m_flags |= CFM_STOP << shift;
				break;
			default:
				break;
		}
	}
	else
	{
		kxRotationalLimitMotor& motor = m_angularLimits[axis - 3];
		switch (num)
		{
			case STOP_ERP:
				motor.m_stopERP = value;
				m_flags |= ERP_STOP << shift;
				break;
			case CFM:
				motor.m_normalCFM = value;
				m_flags |= CFM_NORM << shift;
				break;
			case STOP_CFM:
				motor.m_stopCFM = value;
				m_flags |= CFM_STOP << shift;
				break;
			default:
				break;
		}
	}
}

// Yields 0 for an unknown axis or parameter, which a caller cannot tell from a stored zero.
kxScalar kxGeneric6DofConstraint::getParam(int num, int axis) const
{
	if (axis < 0 || axis > 5)
		return kxScalar(0);
	if (axis < 3)
	{
		switch (num)
		{
			case STOP_ERP:
				return m_linearLimits.m_stopERP[axis];
			case CFM:
				return m_linearLimits.m_normalCFM[axis];
			case STOP_CFM:
				return m_linearLimits.m_stopCFM[axis];
			default:
				return kxScalar(0);
		}
	}
	const kxRotationalLimitMotor& motor = m_angularLimits[axis - 3];
	switch (num)
	{
		case STOP_ERP:
			return motor.m_stopERP;
		case CFM:
			return motor.m_normalCFM;
		case STOP_CFM:
			return motor.m_stopCFM;
		default:
			return kxScalar(0);
	}
}

void kxGeneric6DofConstraint::calcAnchorPos()
{
	const kxScalar imA = m_rbA.getInvMass();
	const kxScalar imB = m_rbB.getInvMass();
	// Inverse masses of 1 for A and 3 for B give a weight of 0.25, placing the anchor three
	// quarters of the way towards B's frame. An immovable B puts it on A's frame; testing for that
	// first also avoids zero divided by zero when neither body can move.
	const kxScalar weight = imB == kxScalar(0) ? kxScalar(1) : imA / (imA + imB);
	const kxVector3& pA = m_calculatedTransformA.getOrigin();
	const kxVector3& pB = m_calculatedTransformB.getOrigin();
	m_AnchorPos = pA * weight + pB * (kxScalar(1) - weight);
}

// Must match the record that serialize fills, since the caller sizes the buffer from it.
int kxGeneric6DofConstraint::calculateSerializeBufferSize() const { return int(sizeof(kxGeneric6DofConstraintData)); }

// Saves the base joint's data, both frames, the limits and two flags. Motor settings, CFM and ERP
// values and m_flags are not written. The returned string names the record's type and must stay
// equal to the struct's name.
const char* kxGeneric6DofConstraint::serialize(void* dataBuffer, kxSerializer* serializer) const
{
	kxGeneric6DofConstraintData* dof = static_cast<kxGeneric6DofConstraintData*>(dataBuffer);
	kxTypedConstraint::serialize(&dof->m_typeConstraintData, serializer);
	m_frameInA.serializeFloat(dof->m_rbAFrame);
	m_frameInB.serializeFloat(dof->m_rbBFrame);
	m_linearLimits.m_upperLimit.serializeFloat(dof->m_linearUpperLimit.m_floats);
	m_linearLimits.m_lowerLimit.serializeFloat(dof->m_linearLowerLimit.m_floats);
	// Gathers one bound from each of the three motors, so component i belongs to angle i.
	kxVector3(m_angularLimits[0].m_hiLimit, m_angularLimits[1].m_hiLimit, m_angularLimits[2].m_hiLimit)
		.serializeFloat(dof->m_angularUpperLimit.m_floats);
	kxVector3(m_angularLimits[0].m_loLimit, m_angularLimits[1].m_loLimit, m_angularLimits[2].m_loLimit)
		.serializeFloat(dof->m_angularLowerLimit.m_floats);
	dof->m_useLinearReferenceFrameA = m_useLinearReferenceFrameA ? 1 : 0;
	dof->m_useOffsetForConstraintFrame = m_useOffsetForConstraintFrame ? 1 : 0;
	return "kxGeneric6DofConstraintData";
}

// Draws the state of the last calculateTransforms and computes no frames of its own. A draw size
// of zero or less turns drawing off for this joint.
void kxGeneric6DofConstraint::debugDraw(kxIDebugDraw* debugDrawer) const
{
	const kxScalar dbgDrawSize = getDbgDrawSize();
	if (dbgDrawSize <= kxScalar(0))
		return;
	const int mode = debugDrawer->getDebugMode();
	const bool drawFrames = (mode & kxIDebugDraw::DRAW_CONSTRAINTS) != 0;
	const bool drawLimits = (mode & kxIDebugDraw::DRAW_CONSTRAINT_LIMITS) != 0;
	const kxVector3 black(kxScalar(0), kxScalar(0), kxScalar(0));

	if (drawFrames)
	{
		debugDrawer->drawTransform(m_calculatedTransformA, dbgDrawSize);
		debugDrawer->drawTransform(m_calculatedTransformB, dbgDrawSize);
	}
	if (!drawLimits)
		return;

	// Angles 1 and 2 as a patch of the sphere around frame B's origin.
	const kxVector3& center = m_calculatedTransformB.getOrigin();
	const kxMatrix3x3& basisA = m_calculatedTransformA.getBasis();
	const kxVector3 up = basisA.getColumn(2);
	kxVector3 axis = basisA.getColumn(0);
	debugDrawer->drawSpherePatch(center, up, axis, dbgDrawSize * LIMIT_PATCH_RADIUS_FACTOR,
								 m_angularLimits[1].m_loLimit, m_angularLimits[1].m_hiLimit,
								 m_angularLimits[2].m_loLimit, m_angularLimits[2].m_hiLimit, black,
								 kxIDebugDraw::kDefaultStepDegrees);

	// Angle 0 as an arc about frame B's x axis, starting from frame A's y axis
	// turned by the current angles 1 and 2.
	axis = basisA.getColumn(1);
	const kxScalar ay = getAngle(1);
	const kxScalar az = getAngle(2);
	const kxScalar cy = kxCos(ay);
	const kxScalar sy = kxSin(ay);
	const kxScalar cz = kxCos(az);
	const kxScalar sz = kxSin(az);
	// With both angles at zero the cosines are 1 and the sines 0, so this gives the starting axis
	// unchanged.
	const kxVector3 ref(cy * cz * axis.x() + cy * sz * axis.y() - sy * axis.z(), -sz * axis.x() + cz * axis.y(),
						cz * sy * axis.x() + sz * sy * axis.y() + cy * axis.z());
	const kxVector3 normal = -m_calculatedTransformB.getBasis().getColumn(0);
	const kxScalar minFi = m_angularLimits[0].m_loLimit;
	const kxScalar maxFi = m_angularLimits[0].m_hiLimit;
	// Crossed limits mean a free angle and give a full circle. Equal limits draw nothing, as the
	// arc would have no length.
	if (minFi > maxFi)
		debugDrawer->drawArc(center, normal, ref, dbgDrawSize, dbgDrawSize, -KX_PI, KX_PI, black, false,
							 kxIDebugDraw::kDefaultStepDegrees);
	else if (minFi < maxFi)
		debugDrawer->drawArc(center, normal, ref, dbgDrawSize, dbgDrawSize, minFi, maxFi, black, true,
							 kxIDebugDraw::kDefaultStepDegrees);

	// The box is laid out in frame A because the offsets are measured there: it encloses the
	// positions that B's origin may take.
	debugDrawer->drawBox(m_linearLimits.m_lowerLimit, m_linearLimits.m_upperLimit, m_calculatedTransformA, black);
}
