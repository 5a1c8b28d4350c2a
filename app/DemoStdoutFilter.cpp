/*
 * Replaces stdout with a custom stream whose write callback splits the output into lines and
 * writes those without the dropped prefix to descriptor 1. install creates the LineFilter and the
 * stream, and filterWrite collects text until a newline arrives. uninstall closes the stream,
 * which hands over buffered text, then runs filterClose, which frees the filter.
 */
#include "app/DemoStdoutFilter.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
struct LineFilter
{
	std::string droppedPrefix;
	std::string pending;  // text after the last newline handed over
};

FILE* sFilterStream = nullptr;
FILE* sOriginalStdout = nullptr;
bool sUninstallAtExit = false;

void writeAll(const char* data, size_t size)
{
	while (size > 0)
	{
		// write may take only part of the data, so the loop goes on with the remainder; an error
		// gives up the rest.
		const ssize_t n = write(STDOUT_FILENO, data, size);
		if (n <= 0)
			return;
		data += n;
		size -= size_t(n);
	}
}

void passLine(const LineFilter& filter, const std::string& line)
{
	if (line.compare(0, filter.droppedPrefix.size(), filter.droppedPrefix) != 0)
		writeAll(line.data(), line.size());
}

ssize_t filterWrite(void* cookie, const char* data, size_t size)
{
	LineFilter* filter = static_cast<LineFilter*>(cookie);
	filter->pending.append(data, size);
	size_t lineStart = 0;
	for (size_t newline = filter->pending.find('\n'); newline != std::string::npos;
		 newline = filter->pending.find('\n', lineStart))
	{
		passLine(*filter, filter->pending.substr(lineStart, newline + 1 - lineStart));
		lineStart = newline + 1;
	}
	// Keeps the unfinished tail: "ab\ncd" passes on "ab\n" and leaves "cd" for the next call.
	filter->pending.erase(0, lineStart);
	// Dropped lines count as written too, since a smaller count would signal a write error to
	// stdio.
	return ssize_t(size);
}

int filterClose(void* cookie)
{
	LineFilter* filter = static_cast<LineFilter*>(cookie);
	if (!filter->pending.empty())
		passLine(*filter, filter->pending);
	delete filter;
	return 0;
}
}  // namespace

bool DemoStdoutFilter::install(const char* droppedPrefix)
{
	if (sFilterStream)
		return false;
	// Text still buffered in the old stream must go out before any filtered text.
	fflush(stdout);
	LineFilter* filter = new LineFilter{droppedPrefix, std::string()};
	cookie_io_functions_t functions = {nullptr, filterWrite, nullptr, filterClose};
	FILE* stream = fopencookie(filter, "w", functions);
	if (!stream)
	{
		delete filter;
		return false;
	}
	setvbuf(stream, nullptr, _IOLBF, 0);
	sFilterStream = stream;
	sOriginalStdout = stdout;
	// The C library lets a program point stdout at another stream.
	stdout = stream;
	// At exit the C library flushes streams without closing them: a last
	// unfinished line would be lost.
	if (!sUninstallAtExit)
		sUninstallAtExit = atexit(DemoStdoutFilter::uninstall) == 0;
	return true;
}

void DemoStdoutFilter::uninstall()
{
	if (!sFilterStream)
		return;
	// Switched back before the close, so that stdout never points at a closed stream.
	stdout = sOriginalStdout;
	fclose(sFilterStream);
	sFilterStream = nullptr;
	sOriginalStdout = nullptr;
}
