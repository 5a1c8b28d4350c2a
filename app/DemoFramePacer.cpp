/*
 * Books frame slots one period apart: with a period of 0.1, calls at 0 and 0.03 return 0 and 0.07.
 */
#include "app/DemoFramePacer.h"

DemoFramePacer::DemoFramePacer(double period, double catchUpLimit)
	: m_period(period), m_catchUpLimit(catchUpLimit), m_nextSlot(0), m_started(false)
{
}

double DemoFramePacer::delayBeforeFrame(double now)
{
	if (!m_started || now > m_nextSlot + m_catchUpLimit)
		m_nextSlot = now;
	m_started = true;
	const double delay = m_nextSlot > now ? m_nextSlot - now : 0;
	m_nextSlot += m_period;
	return delay;
}
