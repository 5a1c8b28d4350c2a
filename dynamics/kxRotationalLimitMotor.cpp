#include "dynamics/kxRotationalLimitMotor.h"

// Brings a limit violation into (-pi, pi] with at most one full turn.
static kxScalar wrapOnce(kxScalar error)
{
	if (error > KX_PI)
		return error - KX_2_PI;
	if (error <= -KX_PI)
		return error + KX_2_PI;
	return error;
}

int kxRotationalLimitMotor::testLimitValue(kxScalar angle)
{
	// Outside a range the angle is taken on the turn where it is nearer to
	// the limit it violates, so that a body just past +pi is seen as past the
	// upper limit and not far below the lower one.
	if (m_loLimit < m_hiLimit)
	{
		if (angle < m_loLimit)
		{
			const kxScalar diffLo = kxFabs(kxNormalizeAngle(m_loLimit - angle));
			const kxScalar diffHi = kxFabs(kxNormalizeAngle(m_hiLimit - angle));
			if (!(diffLo < diffHi))
				angle += KX_2_PI;
		}
		else if (angle > m_hiLimit)
		{
			const kxScalar diffHi = kxFabs(kxNormalizeAngle(angle - m_hiLimit));
			const kxScalar diffLo = kxFabs(kxNormalizeAngle(angle - m_loLimit));
			if (diffLo < diffHi)
				angle -= KX_2_PI;
		}
	}
	m_currentPosition = angle;

	// A locked coordinate is always at its limit, so it keeps its row even
	// while it sits exactly on its value.
	const bool locked = m_loLimit == m_hiLimit;
	if (m_loLimit > m_hiLimit)
	{
		m_currentLimit = 0;
	}
	else if (angle < m_loLimit || (locked && angle == m_loLimit))
	{
		m_currentLimit = 1;
		m_currentLimitError = wrapOnce(angle - m_loLimit);
	}
	else if (angle > m_hiLimit)
	{
		m_currentLimit = 2;
		m_currentLimitError = wrapOnce(angle - m_hiLimit);
	}
	else
	{
		m_currentLimit = 0;
	}
	return m_currentLimit;
}
