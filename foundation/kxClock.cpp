/*
 * Measures elapsed time by keeping a start pair of seconds and microseconds and subtracting it
 * from a fresh reading; the arithmetic sits in static functions that take both pairs, so it
 * depends on no clock.
 */
#include "foundation/kxClock.h"

#include <sys/time.h>

#include <cstdint>

namespace
{
void timeOfDay(long& seconds, long& microseconds)
{
	timeval now;
	gettimeofday(&now, nullptr);
	seconds = long(now.tv_sec);
	microseconds = long(now.tv_usec);
}
}  // namespace

kxClock::kxClock() { reset(); }

void kxClock::reset() { timeOfDay(m_startSeconds, m_startMicroseconds); }

unsigned int kxClock::millisecondsBetween(long startSeconds, long startMicroseconds, long nowSeconds,
										  long nowMicroseconds)
{
	// Signed 64-bit intermediate; the result is taken modulo 2^32.
	const int64_t ms = int64_t(nowSeconds - startSeconds) * 1000 + int64_t(nowMicroseconds - startMicroseconds) / 1000;
	// The unsigned casts keep the low 32 bits, so a system clock set back by 1 ms reads as
	// 4294967295.
	return static_cast<unsigned int>(static_cast<uint64_t>(ms));
}

unsigned int kxClock::microsecondsBetween(long startSeconds, long startMicroseconds, long nowSeconds,
										  long nowMicroseconds)
{
	// From 10 s 900000 us to 12 s 100000 us this gives 2000000 - 800000 = 1200000.
	const int64_t us = int64_t(nowSeconds - startSeconds) * 1000000 + int64_t(nowMicroseconds - startMicroseconds);
	return static_cast<unsigned int>(static_cast<uint64_t>(us));
}

unsigned int kxClock::getTimeMilliseconds() const
{
	long seconds, microseconds;
	timeOfDay(seconds, microseconds);
	return millisecondsBetween(m_startSeconds, m_startMicroseconds, seconds, microseconds);
}

unsigned int kxClock::getTimeMicroseconds() const
{
	long seconds, microseconds;
	timeOfDay(seconds, microseconds);
	return microsecondsBetween(m_startSeconds, m_startMicroseconds, seconds, microseconds);
}
