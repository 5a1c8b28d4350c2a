#ifndef KX_BENCH_STDOUT_TO_NULL_H
#define KX_BENCH_STDOUT_TO_NULL_H

// Sends the process's standard output to /dev/null for the object's lifetime.
// Fluid steps print a volume line each; benchmarks keep paying for the
// formatting but keep their table readable.

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

class StdoutToNull
{
public:
	StdoutToNull()
	{
		fflush(stdout);
		m_saved = dup(STDOUT_FILENO);
		const int sink = open("/dev/null", O_WRONLY);
		dup2(sink, STDOUT_FILENO);
		close(sink);
	}
	~StdoutToNull()
	{
		fflush(stdout);
		dup2(m_saved, STDOUT_FILENO);
		close(m_saved);
	}
	StdoutToNull(const StdoutToNull&) = delete;
	StdoutToNull& operator=(const StdoutToNull&) = delete;

private:
	int m_saved;
};

#endif
