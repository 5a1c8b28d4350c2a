#ifndef DEMO_STDOUT_FILTER_H
#define DEMO_STDOUT_FILTER_H

// Leaves chosen lines out of the program's standard output: while installed,
// stdout is a line-buffered stream that hands every complete line to file
// descriptor 1 unless it starts with the dropped prefix. A last line without
// a newline is judged when the stream is closed (at exit or uninstall).
// Everything printed through stdout goes through the filter, whoever prints
// it; writes straight to descriptor 1 bypass it.

class DemoStdoutFilter
{
public:
	// Installs the filter (once; false if it is already installed or the
	// stream cannot be made). The prefix is copied.
	static bool install(const char* droppedPrefix);
	// Flushes and closes the filtering stream and gives stdout back.
	static void uninstall();
};

#endif
