#ifndef TOOL_RUNNER_H
#define TOOL_RUNNER_H

// Runs the project's command-line programs from tests: finds a program built
// next to the tests (<build>/tools/NAME beside <build>/tests/) and runs it
// through the shell, collecting its exit status and output.

#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

namespace kxtest
{
// Path of the program NAME in the build's tools directory.
inline std::string toolPath(const std::string& name)
{
	char self[PATH_MAX];
	const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
	if (n <= 0)
		return "";
	self[n] = '\0';
	std::string dir(self);
	dir.erase(dir.rfind('/'));
	return dir + "/../tools/" + name;
}

struct ToolResult
{
	int status;          // exit status, or -1 when the program died of a signal
	std::string output;  // what reached the pipe
};

// Runs "program arguments redirections" through the shell; the pipe reads
// whatever the redirections leave on standard output (by default "2>&1":
// both streams).
inline ToolResult runTool(const std::string& program, const std::string& arguments,
						  const std::string& redirections = "2>&1")
{
	const std::string command = program + " " + arguments + " " + redirections;
	FILE* pipe = popen(command.c_str(), "r");
	ToolResult result{-1, ""};
	if (!pipe)
		return result;
	char buffer[4096];
	size_t got;
	while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
		result.output.append(buffer, got);
	const int status = pclose(pipe);
	result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	return result;
}
}  // namespace kxtest

#endif
