#ifndef KX_COMMAND_LINE_H
#define KX_COMMAND_LINE_H

// Argument helpers shared by the project's command-line programs (the headless
// scene runner and the benchmark program). Both use the same exit codes.

#include <cerrno>
#include <cstdio>
#include <cstdlib>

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

#endif
