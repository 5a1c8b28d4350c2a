#ifndef DEMO_FRAME_STATS_H
#define DEMO_FRAME_STATS_H

// Timing of the demo's frames: for the on-screen status, the frame rate and
// the mean physics and drawing time of the frames that ended during the last
// second; for a benchmark run, the report over every frame recorded so far.
//
// A frame is recorded when it ends: the time it ended (seconds on a
// monotonic clock), the time it spent stepping the world and the time it
// spent in all (stepping, drawing and showing), both in seconds; drawing is
// the difference. Frame intervals are measured from one frame's end to the
// next one's, so the rate includes whatever happens between frames (event
// handling, waiting for the frame's slot).

#include <vector>

class DemoFrameStats
{
public:
	// The figures of a report; times in milliseconds.
	struct Report
	{
		int frames;               // frames recorded
		double medianFps;         // 1000 / medianIntervalMs
		double medianIntervalMs;  // from one frame's end to the next one's
		double slowestIntervalMs;
		double medianPhysicsMs;
		double medianDrawingMs;
	};

	// Over which trailing time the status figures are taken, seconds.
	static constexpr double kStatusWindow = 1.0;

	DemoFrameStats();

	// Off (the default), frames older than the status window are dropped;
	// on, every frame is kept for the report.
	void setKeepAllFrames(bool keep) { m_keepAll = keep; }

	void addFrame(double endTime, double physicsSeconds, double busySeconds);

	// Status figures over the frames that ended within kStatusWindow of the
	// last one; all 0 before two frames have ended.
	double getFramesPerSecond() const;
	double getPhysicsMs() const;
	double getDrawingMs() const;

	// Medians over every frame kept (the first frame counts for its
	// physics and drawing times but has no interval); all 0 without frames.
	Report getReport() const;

private:
	struct Frame
	{
		double end;
		double physics;
		double busy;
	};

	// Index of the oldest frame in the status window (the last frame is
	// always in it).
	int windowStart() const;
	// Mean of value(frame) over the frames in the status window, in ms.
	template <typename Value>
	double meanMsOverWindow(Value value) const;

	std::vector<Frame> m_frames;
	bool m_keepAll;
};

#endif
