#ifndef KX_ROTATIONAL_LIMIT_MOTOR_H
#define KX_ROTATIONAL_LIMIT_MOTOR_H

// Limit and motor of one angular coordinate of the six-degree-of-freedom
// joint (radians). lo > hi means free, lo == hi locked, lo < hi a range.

#include "foundation/kxScalar.h"

class kxRotationalLimitMotor
{
public:
	kxScalar m_loLimit;
	kxScalar m_hiLimit;
	kxScalar m_targetVelocity;  // rad/s
	kxScalar m_maxMotorForce;   // bound of the motor row's impulse
	kxScalar m_maxLimitForce;
	kxScalar m_damping;
	kxScalar m_limitSoftness;
	kxScalar m_normalCFM;  // mixing of a motor row
	kxScalar m_stopERP;    // error reduction at a limit
	kxScalar m_stopCFM;    // mixing at a limit
	kxScalar m_bounce;     // restitution at a limit
	bool m_enableMotor;

	// Signed violation of the limit in (-pi, pi].
	kxScalar m_currentLimitError;
	// Current angle after unwrapping towards the nearer limit.
	kxScalar m_currentPosition;
	// 0 inside or free, 1 below the lower limit, 2 above the upper limit.
	int m_currentLimit;
	kxScalar m_accumulatedImpulse;

	kxRotationalLimitMotor()
		: m_loLimit(kxScalar(1.0)),
		  m_hiLimit(kxScalar(-1.0)),
		  m_targetVelocity(kxScalar(0)),
		  m_maxMotorForce(kxScalar(0.1)),
		  m_maxLimitForce(kxScalar(300.0)),
		  m_damping(kxScalar(1.0)),
		  m_limitSoftness(kxScalar(0.5)),
		  m_normalCFM(kxScalar(0)),
		  m_stopERP(kxScalar(0.2)),
		  m_stopCFM(kxScalar(0)),
		  m_bounce(kxScalar(0)),
		  m_enableMotor(false),
		  m_currentLimitError(kxScalar(0)),
		  m_currentPosition(kxScalar(0)),
		  m_currentLimit(0),
		  m_accumulatedImpulse(kxScalar(0))
	{
	}

	// Limited to a range (lo < hi).
	bool isLimited() const { return m_loLimit < m_hiLimit; }
	// The coordinate needs a solver row: at a limit or motorised.
	bool needApplyTorques() const { return m_currentLimit != 0 || m_enableMotor; }

	// Classifies the angle against the limits, filling m_currentPosition,
	// m_currentLimit and m_currentLimitError; returns m_currentLimit.
	int testLimitValue(kxScalar angle);
};

#endif
