#ifndef KX_COMMAND_LINE_H
#define KX_COMMAND_LINE_H

// Argument and output helpers shared by the project's command-line programs
// (the headless scene runner, the snapshot decoder and the benchmark
// program). All use the same exit codes.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const int kxExitFailure = 1;
const int kxExitUsage = 2;

// Parses a whole decimal number within [minimum, maximum]; false on anything else
// (empty text, trailing characters, overflow, out of range).
inline bool kxParseLong(const char* text, long minimum, long maximum, long& value)
{
	if (*text == '\0')
		return false;
	char* end = nullptr;
	errno = 0;
	value = strtol(text, &end, 10);
	return errno == 0 && *end == '\0' && value >= minimum && value <= maximum;
}

// Prints "program: <message>" (message = format with one %s filled by what) and
// the usage text to standard error; returns the usage exit code.
inline int kxUsageError(const char* program, void (*printUsage)(FILE*), const char* format, const char* what)
{
	fprintf(stderr, "%s: ", program);
	fprintf(stderr, format, what);
	fprintf(stderr, "\n");
	printUsage(stderr);
	return kxExitUsage;
}

// Flushes standard output. When that or any earlier write to it failed (a
// full disk, a closed terminal), says so on standard error and returns
// kxExitFailure in place of a zero status; otherwise returns status. Every
// exit of a program that printed goes through here, so a report that did
// not reach its reader never passes for a success.
inline int kxFinishOutput(const char* program, int status)
{
	errno = 0;
	if (fflush(stdout) == 0 && !ferror(stdout))
		return status;
	// The cause is known only when the final flush failed; an earlier
	// failed write leaves nothing but the stream's error flag.
	if (errno)
		fprintf(stderr, "%s: writing standard output failed (%s)\n", program, strerror(errno));
	else
		fprintf(stderr, "%s: writing standard output failed\n", program);
	return status == 0 ? kxExitFailure : status;
}

#endif
