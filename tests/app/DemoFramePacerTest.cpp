// The real-time frame schedule, driven by a simulated clock: each frame asks
// for its delay, waits it out, then works for a given time.

#include <gtest/gtest.h>

#include <vector>

#include "app/DemoFramePacer.h"

namespace
{
const double kPeriod = 1.0 / 60.0;
const double kCatchUp = 0.1;
// Just short of 5 s, so that a slot summed up to 5 s, give or take its
// rounding, falls outside.
const double kFiveSeconds = 4.99;

// Start times of the frames that start before `until`, frame k working for
// work(k) seconds.
template <typename Work>
std::vector<double> frameStarts(double until, Work work)
{
	DemoFramePacer pacer(kPeriod, kCatchUp);
	std::vector<double> starts;
	double now = 0;
	for (int k = 0;; ++k)
	{
		now += pacer.delayBeforeFrame(now);
		if (now >= until)
			return starts;
		starts.push_back(now);
		now += work(k);
	}
}
}  // namespace

TEST(DemoFramePacer, QuickFramesRunSixtyPerSecondOnTheSchedule)
{
	const std::vector<double> starts = frameStarts(kFiveSeconds, [](int) { return 0.002; });
	ASSERT_EQ(starts.size(), 300u);
	for (size_t k = 0; k < starts.size(); ++k)
		EXPECT_NEAR(starts[k], double(k) * kPeriod, 1e-9) << "frame " << k;
}

TEST(DemoFramePacer, SlowFramesNeverWait)
{
	// Frames of 1/30 s: the demo slows down to 30 frames per second.
	DemoFramePacer pacer(kPeriod, kCatchUp);
	double now = 0;
	for (int k = 0; k < 150; ++k, now += 1.0 / 30.0)
		EXPECT_EQ(pacer.delayBeforeFrame(now), 0) << "frame " << k;
}

TEST(DemoFramePacer, ShortStallIsCaughtUpLongOneRestartsTheSchedule)
{
	struct Case
	{
		double hiccup;  // work of frame 10, seconds
		size_t framesIn5s;
		double startOfFrame20;
	};
	// 80 ms is late by less than the catch-up limit: frames 11 to 15 start
	// at once and the schedule holds (frame 20 at 20/60 s, 300 frames in
	// 5 s). 250 ms is late by more: frame 11 starts when 10 ends
	// (10/60 + 0.25) and the slots count on from there, with no burst of
	// frames to make up for the lost time.
	const Case cases[] = {{0.08, 300, 20 * kPeriod}, {0.25, 286, 10 * kPeriod + 0.25 + 9 * kPeriod}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.hiccup);
		const std::vector<double> starts = frameStarts(kFiveSeconds, [&](int k) { return k == 10 ? c.hiccup : 0.001; });
		EXPECT_EQ(starts.size(), c.framesIn5s);
		ASSERT_GT(starts.size(), 20u);
		EXPECT_NEAR(starts[20], c.startOfFrame20, 1e-9);
	}
}

TEST(DemoFramePacer, NoStretchOfTimeHoldsMoreThanItsShareOfFrames)
{
	// Work times spread from nothing to three periods (a fixed linear
	// congruential sequence): in every window of one second at most
	// (1 + 0.1) * 60 + 2 frames start.
	unsigned state = 12345;
	const std::vector<double> starts = frameStarts(30.0,
												   [&](int)
												   {
													   state = state * 1103515245u + 12345u;
													   return double((state >> 8) % 1000) / 1000.0 * 3 * kPeriod;
												   });
	const double window = 1.0;
	size_t last = 0;
	for (size_t first = 0; first < starts.size(); ++first)
	{
		while (last < starts.size() && starts[last] < starts[first] + window)
			++last;
		EXPECT_LE(last - first, size_t((window + kCatchUp) / kPeriod) + 2) << "from " << starts[first] << " s";
	}
}
