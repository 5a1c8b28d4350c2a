#ifndef DEMO_COMMAND_LINE_H
#define DEMO_COMMAND_LINE_H

// The options of a demo program, declared as a table: each option is a name
// ("--scene"), an optional value name ("N"), a help line and what it does.
// parse() walks the arguments once, applies every option in the order
// given and either lets the program run or tells it to end:
//   --help (or -h)  the usage on standard output, exit status 0;
//   anything wrong  "program: what is wrong" and the usage on standard
//                   error, exit status 2.
// Options given twice apply twice (the last value wins). The arguments are
// not changed: options meant for the window system (declared as such) are
// accepted here and left for it to read.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class DemoCommandLine
{
public:
	// Applies an option's value (null for a flag); false when the value is
	// not acceptable.
	typedef std::function<bool(const char* value)> Apply;

	enum Outcome
	{
		RUN = -1,       // go on with the program
		EXIT_HELP = 0,  // exit statuses
		EXIT_USAGE = 2
	};

	// usageLine: the synopsis after "usage: program ".
	DemoCommandLine(const char* program, const char* usageLine);

	// An option without a value that sets *flag.
	void addFlag(const char* name, const char* help, bool* flag);
	// An option with a value, handed to apply.
	void addValue(const char* name, const char* valueName, const char* help, Apply apply);
	// An option (with a value) that the window system reads itself.
	void addPassedOn(const char* name, const char* valueName, const char* help);

	Outcome parse(int argc, const char* const* argv) const;

	void printUsage(FILE* out) const;

private:
	struct Option
	{
		std::string name;
		std::string valueName;  // empty for a flag
		std::string help;
		Apply apply;
	};

	const Option* find(const char* name) const;
	Outcome usageError(const std::string& message) const;

	std::string m_program;
	std::string m_usageLine;
	std::vector<Option> m_options;
};

#endif
