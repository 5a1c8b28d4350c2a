#include "dynamics/kxTranslationalLimitMotor.h"

int kxTranslationalLimitMotor::testLimitValue(int limitIndex, kxScalar value)
{
	const kxScalar lo = m_lowerLimit[limitIndex];
	const kxScalar hi = m_upperLimit[limitIndex];
	int limit = 0;
	kxScalar error = kxScalar(0);
	// A locked axis is always at its limit, so it keeps its row even while it
	// sits exactly on its value.
	if (lo > hi)
	{
		limit = 0;
	}
	else if (value < lo || (lo == hi && value == lo))
	{
		limit = 2;
		error = value - lo;
	}
	else if (value > hi)
	{
		limit = 1;
		error = value - hi;
	}
	m_currentLimit[limitIndex] = limit;
	m_currentLimitError[limitIndex] = error;
	return limit;
}
