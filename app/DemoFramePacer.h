#ifndef DEMO_FRAME_PACER_H
#define DEMO_FRAME_PACER_H

// Holds frames to a real-time schedule: frame k may start no earlier than
// k periods after the first one. A frame that comes early waits for its
// slot; one that comes late starts at once, and the frames after it catch up
// with the schedule (start without waiting until they are on time again), as
// long as they are behind by no more than the catch-up limit; further behind,
// the schedule starts afresh from now, so a long stall is not followed by a
// long burst of quick frames. Over any stretch of time T at most
// (T + limit) / period + 2 frames start, and T / period when frames are quick.
//
// Times are seconds on a monotonic clock; the pacer never reads a clock
// itself.

class DemoFramePacer
{
public:
	DemoFramePacer(double period, double catchUpLimit);

	// Books the next frame, which is ready to start at time now, and returns
	// how long it has to wait for its slot (0 when it may start at once).
	double delayBeforeFrame(double now);

	double getPeriod() const { return m_period; }

private:
	double m_period;
	double m_catchUpLimit;
	double m_nextSlot;  // start time of the next frame's slot
	bool m_started;
};

#endif
