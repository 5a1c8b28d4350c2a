#ifndef KX_TRANSLATIONAL_LIMIT_MOTOR_H
#define KX_TRANSLATIONAL_LIMIT_MOTOR_H

// Limits and motors of the three translations of the six-degree-of-freedom
// joint, along frame A's axes (metres). Per axis: lower > upper means free,
// lower == upper locked, lower < upper a range.

#include "foundation/kxVector3.h"

class kxTranslationalLimitMotor
{
public:
	kxVector3 m_lowerLimit;
	kxVector3 m_upperLimit;
	kxVector3 m_accumulatedImpulse;
	kxScalar m_limitSoftness;
	kxScalar m_damping;
	kxScalar m_restitution;
	kxVector3 m_normalCFM;  // mixing of a motor row
	kxVector3 m_stopERP;    // error reduction at a limit
	kxVector3 m_stopCFM;    // mixing at a limit
	bool m_enableMotor[3];
	kxVector3 m_targetVelocity;  // m/s
	kxVector3 m_maxMotorForce;
	kxVector3 m_currentLimitError;
	kxVector3 m_currentLinearDiff;
	// Per axis: 0 inside or free, 2 below the lower limit, 1 above the upper
	// limit (the reverse of the angular codes).
	int m_currentLimit[3];

	kxTranslationalLimitMotor()
		: m_limitSoftness(kxScalar(0.7)),
		  m_damping(kxScalar(1.0)),
		  m_restitution(kxScalar(0.5)),
		  m_stopERP(kxScalar(0.2), kxScalar(0.2), kxScalar(0.2))
	{
		for (int i = 0; i < 3; i++)
		{
			m_enableMotor[i] = false;
			m_currentLimit[i] = 0;
		}
	}

	// Axis limitIndex is limited to a range (lower < upper).
	bool isLimited(int limitIndex) const { return m_lowerLimit[limitIndex] < m_upperLimit[limitIndex]; }
	// Axis limitIndex needs a solver row: at a limit or motorised.
	bool needApplyForce(int limitIndex) const { return m_currentLimit[limitIndex] != 0 || m_enableMotor[limitIndex]; }

	// Classifies the value of axis limitIndex against its limits, filling
	// m_currentLimit and m_currentLimitError; returns the limit code.
	int testLimitValue(int limitIndex, kxScalar value);
};

#endif
