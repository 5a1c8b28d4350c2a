/*
 * Keeps one list of frames, from which both the live figures and the report are computed.
 * addFrame() trims the list unless all frames are kept, and windowStart() marks the recent part
 * for the trimming as well as for the live figures. Frames have to be added in order of their end
 * times.
 */
#include "app/DemoFrameStats.h"

#include <algorithm>

namespace
{
// Takes a copy, because nth_element reorders the values.
double median(std::vector<double> values)
{
	if (values.empty())
		return 0;
	const size_t mid = values.size() / 2;
	std::nth_element(values.begin(), values.begin() + mid, values.end());
	if (values.size() % 2)
		return values[mid];
	// Even count: the mean of the two middle values.
	const double upper = values[mid];
	// Everything before mid is now no larger than upper, so its maximum is the lower middle: 4, 1,
	// 3, 2 gives (2 + 3) / 2 = 2.5.
	return (*std::max_element(values.begin(), values.begin() + mid) + upper) / 2;
}
}  // namespace

DemoFrameStats::DemoFrameStats() : m_keepAll(false) {}

void DemoFrameStats::addFrame(double endTime, double physicsSeconds, double busySeconds)
{
	m_frames.push_back({endTime, physicsSeconds, busySeconds});
	if (m_keepAll)
		return;
	// Drop what has left the status window, keeping the frame just before
	// it as the start of the first interval.
	const int start = windowStart();
	// With start at 3, frames 0 and 1 go and frame 2 stays.
	if (start > 1)
		m_frames.erase(m_frames.begin(), m_frames.begin() + (start - 1));
}

int DemoFrameStats::windowStart() const
{
	int start = int(m_frames.size());
	if (start == 0)
		return 0;
	const double from = m_frames.back().end - kStatusWindow;
	// Walks back from the newest frame: ends at 0, 0.5, 1.2 and 1.6 give from = 0.6 and start = 2.
	while (start > 0 && m_frames[start - 1].end >= from)
		--start;
	return start;
}

double DemoFrameStats::getFramesPerSecond() const
{
	// Frames that ended in the window, over the time since the frame before
	// the first of them ended.
	const int start = windowStart();
	const int first = start > 0 ? start - 1 : 0;
	const int last = int(m_frames.size()) - 1;
	if (last <= first)
		return 0;
	const double span = m_frames[last].end - m_frames[first].end;
	// For those four ends, first is 1 and last is 3: 2 frames over 1.1 s, about 1.8 per second.
	return span > 0 ? double(last - first) / span : 0;
}

template <typename Value>
double DemoFrameStats::meanMsOverWindow(Value value) const
{
	if (m_frames.size() < 2)
		return 0;
	const int start = windowStart();
	double sum = 0;
	for (size_t i = size_t(start); i < m_frames.size(); ++i)
		sum += value(m_frames[i]);
	// The divisor is at least 1, since the window holds the last frame.
	return sum / double(m_frames.size() - size_t(start)) * 1000.0;
}

double DemoFrameStats::getPhysicsMs() const
{
	return meanMsOverWindow([](const Frame& f) { return f.physics; });
}

double DemoFrameStats::getDrawingMs() const
{
	return meanMsOverWindow([](const Frame& f) { return f.busy - f.physics; });
}

DemoFrameStats::Report DemoFrameStats::getReport() const
{
	Report report = {int(m_frames.size()), 0, 0, 0, 0, 0};
	std::vector<double> intervals, physics, drawing;
	for (size_t i = 0; i < m_frames.size(); ++i)
	{
		if (i > 0)
			intervals.push_back((m_frames[i].end - m_frames[i - 1].end) * 1000.0);
		physics.push_back(m_frames[i].physics * 1000.0);
		drawing.push_back((m_frames[i].busy - m_frames[i].physics) * 1000.0);
	}
	report.medianIntervalMs = median(intervals);
	report.medianFps = report.medianIntervalMs > 0 ? 1000.0 / report.medianIntervalMs : 0;
	report.slowestIntervalMs = intervals.empty() ? 0 : *std::max_element(intervals.begin(), intervals.end());
	report.medianPhysicsMs = median(physics);
	report.medianDrawingMs = median(drawing);
	return report;
}
