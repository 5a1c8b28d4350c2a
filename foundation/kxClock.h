#ifndef KX_CLOCK_H
#define KX_CLOCK_H

// Wall-clock stopwatch on the system's time of day (microsecond resolution).
// Elapsed values are unsigned 32-bit: microseconds wrap after about 71 minutes.

class kxClock
{
	// Start time as the two fields of the time-of-day value.
	long m_startSeconds;
	long m_startMicroseconds;

public:
	// Starts the clock (reset).
	kxClock();

	// Start time = now.
	void reset();

	// Milliseconds since the last reset.
	unsigned int getTimeMilliseconds() const;
	// Microseconds since the last reset.
	unsigned int getTimeMicroseconds() const;

	// The elapsed time between two time-of-day values. The seconds and the
	// microseconds are differenced separately, so a negative microsecond part
	// borrows from the seconds: (s1 - s0)*1000 + (us1 - us0)/1000, the division
	// truncating toward zero.
	static unsigned int millisecondsBetween(long startSeconds, long startMicroseconds, long nowSeconds,
											long nowMicroseconds);
	static unsigned int microsecondsBetween(long startSeconds, long startMicroseconds, long nowSeconds,
											long nowMicroseconds);
};

#endif
