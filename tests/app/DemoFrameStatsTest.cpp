// Frame timing for the status line and the benchmark report, on frames with
// known times.

#include <gtest/gtest.h>

#include "app/DemoFrameStats.h"

namespace
{
// count frames, one every interval seconds after start, each with the given
// physics and busy seconds; returns the end time of the last one.
double addFrames(DemoFrameStats& stats, double start, int count, double interval, double physics, double busy)
{
	double end = start;
	for (int i = 0; i < count; ++i)
	{
		end += interval;
		stats.addFrame(end, physics, busy);
	}
	return end;
}
}  // namespace

TEST(DemoFrameStats, SteadyFramesGiveTheirRateAndTimeSplit)
{
	DemoFrameStats stats;
	EXPECT_EQ(stats.getFramesPerSecond(), 0);
	stats.addFrame(1.0, 0.002, 0.006);
	EXPECT_EQ(stats.getFramesPerSecond(), 0);  // one frame: no interval yet

	addFrames(stats, 1.0, 299, 0.010, 0.002, 0.006);
	EXPECT_NEAR(stats.getFramesPerSecond(), 100, 1e-6);
	EXPECT_NEAR(stats.getPhysicsMs(), 2, 1e-9);
	EXPECT_NEAR(stats.getDrawingMs(), 4, 1e-9);
}

TEST(DemoFrameStats, StatusFollowsTheLastSecondOnly)
{
	// Two seconds at 100 frames per second, then 1.2 s at 25: the status
	// shows the 25 frames of the last second, physics 8 ms, drawing 30 ms.
	DemoFrameStats stats;
	const double end = addFrames(stats, 0, 200, 0.010, 0.001, 0.004);
	addFrames(stats, end, 30, 0.040, 0.008, 0.038);
	EXPECT_NEAR(stats.getFramesPerSecond(), 25, 1e-6);
	EXPECT_NEAR(stats.getPhysicsMs(), 8, 1e-9);
	EXPECT_NEAR(stats.getDrawingMs(), 30, 1e-9);
}

TEST(DemoFrameStats, ReportTakesMediansOverEveryFrameKept)
{
	// 99 intervals of 10 ms and one stall of 1.5 s: the median ignores the
	// stall, the slowest interval shows it. Physics 1 ms in 60 frames and
	// 3 ms in 41: median 1 ms; drawing 4 ms in those 60 and 2 ms in the 41.
	for (bool keepAll : {true, false})
	{
		SCOPED_TRACE(keepAll);
		DemoFrameStats stats;
		stats.setKeepAllFrames(keepAll);
		double end = addFrames(stats, 0, 60, 0.010, 0.001, 0.005);
		end = addFrames(stats, end, 1, 1.5, 0.003, 0.005);
		addFrames(stats, end, 40, 0.010, 0.003, 0.005);
		const DemoFrameStats::Report report = stats.getReport();
		if (!keepAll)
		{
			// Only the last second is kept: the stall and the 40 frames after it.
			EXPECT_EQ(report.frames, 42);
			continue;
		}
		EXPECT_EQ(report.frames, 101);
		EXPECT_NEAR(report.medianIntervalMs, 10, 1e-6);
		EXPECT_NEAR(report.medianFps, 100, 1e-4);
		EXPECT_NEAR(report.slowestIntervalMs, 1500, 1e-6);
		EXPECT_NEAR(report.medianPhysicsMs, 1, 1e-9);
		EXPECT_NEAR(report.medianDrawingMs, 4, 1e-6);
	}
}
