/*
 * Common base state for a joint between two rigid bodies, with the limit scaling for its motors
 * and the writing of its saved record. A joint given one body is tied to a shared zero-mass body,
 * so the rest of the code can use two body references without a null case. Saving fills a buffer
 * supplied by the caller, turning pointers into the serializer's unique ones.
 */
#include "dynamics/kxTypedConstraint.h"

#include "dynamics/kxRigidBody.h"
#include "foundation/kxSerializer.h"
#include "foundation/kxSerializerRecords.h"

// Default size of the drawn joint frames.
static const kxScalar DEFAULT_DEBUG_DRAW_SIZE = kxScalar(0.3);

kxTypedConstraint::kxTypedConstraint(kxTypedConstraintType type, kxRigidBody& rbA)
	: kxTypedConstraint(type, rbA, getFixedBody())
{
}

kxTypedConstraint::kxTypedConstraint(kxTypedConstraintType type, kxRigidBody& rbA, kxRigidBody& rbB)
	: m_objectType(type),
	  m_userConstraintType(-1),
	  m_userConstraintId(-1),
	  m_breakingImpulseThreshold(KX_INFINITY),
	  m_isEnabled(true),
	  m_needsFeedback(false),
	  m_overrideNumSolverIterations(-1),
	  m_rbA(rbA),
	  m_rbB(rbB),
	  m_appliedImpulse(kxScalar(0)),
	  m_dbgDrawSize(DEFAULT_DEBUG_DRAW_SIZE)
{
}

kxRigidBody& kxTypedConstraint::getFixedBody()
{
	static kxRigidBody fixedBody(kxScalar(0), nullptr, nullptr);
	// The one static body is handed out by mutable reference, so each call sets its mass and
	// inertia back to zero.
	fixedBody.setMassProps(kxScalar(0), kxVector3(kxScalar(0), kxScalar(0), kxScalar(0)));
	return fixedBody;
}

// Returns the share of the motor speed, 0 to 1, that keeps one step within the limits. With pos
// 0.9, uppLim 1, vel 12 and timeFact 60, d is 0.2 and the factor 0.5.
kxScalar kxTypedConstraint::getMotorFactor(kxScalar pos, kxScalar lowLim, kxScalar uppLim, kxScalar vel,
										   kxScalar timeFact) const
{
	if (lowLim > uppLim)
		return kxScalar(1);
	if (lowLim == uppLim)
		return kxScalar(0);
	// d is how far the coordinate would move in one correction step.
	const kxScalar d = vel / timeFact;
	if (d < kxScalar(0))
	{
		// Both differences are negative or zero here, so the quotient is not negative.
		if (pos >= lowLim && pos < lowLim - d)
			return (lowLim - pos) / d;
		return pos < lowLim ? kxScalar(0) : kxScalar(1);
	}
	if (d > kxScalar(0))
	{
		if (pos <= uppLim && pos > uppLim - d)
			return (uppLim - pos) / d;
		return pos > uppLim ? kxScalar(0) : kxScalar(1);
	}
	return kxScalar(0);
}

int kxTypedConstraint::calculateSerializeBufferSize() const { return int(sizeof(kxTypedConstraintData)); }

const char* kxTypedConstraint::serialize(void* dataBuffer, kxSerializer* serializer) const
{
	kxTypedConstraintData* tcd = static_cast<kxTypedConstraintData*>(dataBuffer);

	tcd->m_rbA = serializer->getUniquePointer(&m_rbA);
	tcd->m_rbB = serializer->getUniquePointer(&m_rbB);
	const char* name = serializer->findNameForPointer(this);
	tcd->m_name = serializer->getUniquePointer(name);
	if (tcd->m_name)
		serializer->serializeName(name);

	tcd->m_objectType = m_objectType;
	tcd->m_userConstraintType = m_userConstraintType;
	tcd->m_userConstraintId = m_userConstraintId;
	tcd->m_needsFeedback = m_needsFeedback ? 1 : 0;
	tcd->m_appliedImpulse = m_appliedImpulse;
	tcd->m_dbgDrawSize = m_dbgDrawSize;
	// Not a stored member: derived from whether either body holds a reference to this joint.
	tcd->m_disableCollisionsBetweenLinkedBodies =
		(m_rbA.hasConstraintRef(this) || m_rbB.hasConstraintRef(this)) ? 1 : 0;
	tcd->m_overrideNumSolverIterations = m_overrideNumSolverIterations;
	tcd->m_breakingImpulseThreshold = m_breakingImpulseThreshold;
	tcd->m_isEnabled = m_isEnabled ? 1 : 0;
	return "kxTypedConstraintData";
}
