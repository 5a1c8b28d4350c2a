/*
 * Registration calls fill one ordered list of options, and parse() looks up the arguments in it
 * and runs the callback of the option found. Flags and passed-on options are stored as callbacks
 * too, so the parsing loop has a single path; an empty value name is what marks a flag.
 */
#include "app/DemoCommandLine.h"

#include <cstring>
#include <utility>

namespace
{
// Help texts start in this column of the usage.
const size_t kHelpColumn = 26;
}  // namespace

DemoCommandLine::DemoCommandLine(const char* program, const char* usageLine)
	: m_program(program), m_usageLine(usageLine)
{
}

void DemoCommandLine::addFlag(const char* name, const char* help, bool* flag)
{
	// The pointer is written only when parse() meets the option, so the bool has to outlive that
	// call.
	m_options.push_back({name, "", help,
						 [flag](const char*)
						 {
							 *flag = true;
							 // Must stay true: on false, parse() builds its message from the
							 // value, which is null for a flag.
							 return true;
						 }});
}

void DemoCommandLine::addValue(const char* name, const char* valueName, const char* help, Apply apply)
{
	m_options.push_back({name, valueName, help, std::move(apply)});
}

void DemoCommandLine::addPassedOn(const char* name, const char* valueName, const char* help)
{
	addValue(name, valueName, help, [](const char*) { return true; });
}

const DemoCommandLine::Option* DemoCommandLine::find(const char* name) const
{
	// Whole names are compared and the first registered wins. The pointer returned leads into
	// m_options, so adding an option may invalidate it.
	for (const Option& option : m_options)
		if (option.name == name)
			return &option;
	return nullptr;
}

DemoCommandLine::Outcome DemoCommandLine::usageError(const std::string& message) const
{
	fprintf(stderr, "%s: %s\n", m_program.c_str(), message.c_str());
	printUsage(stderr);
	return EXIT_USAGE;
}

DemoCommandLine::Outcome DemoCommandLine::parse(int argc, const char* const* argv) const
{
	for (int i = 1; i < argc; ++i)
	{
		const char* arg = argv[i];
		if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0)
		{
			printUsage(stdout);
			return EXIT_HELP;
		}
		const Option* option = find(arg);
		if (!option)
			return usageError(std::string("unknown option '") + arg + "'");
		const char* value = nullptr;
		if (!option->valueName.empty())
		{
			if (i + 1 >= argc)
				return usageError(option->name + " needs a value (" + option->valueName + ")");
			// The next argument is taken whatever it looks like: in "--scene --help" the value is
			// "--help".
			value = argv[++i];
		}
		if (!option->apply(value))
			return usageError(std::string("bad value '") + value + "' for " + option->name + " " + option->valueName);
	}
	return RUN;
}

void DemoCommandLine::printUsage(FILE* out) const
{
	fprintf(out, "usage: %s %s\n", m_program.c_str(), m_usageLine.c_str());
	for (const Option& option : m_options)
	{
		std::string head = "  " + option.name;
		if (!option.valueName.empty())
			head += " " + option.valueName;
		// Long heads get their help on the next line.
		if (head.size() + 1 >= kHelpColumn)
			head += "\n" + std::string(kHelpColumn, ' ');
		else
			head.resize(kHelpColumn, ' ');
		// Help texts of several lines keep to their column.
		std::string help = option.help;
		// Searching on from at + 1 steps past the newline just handled; from at, the loop would
		// never end.
		for (size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1))
			help.insert(at + 1, kHelpColumn, ' ');
		fprintf(out, "%s%s\n", head.c_str(), help.c_str());
	}
	// The 8 is the length of "  --help".
	fprintf(out, "  --help%s%s\n", std::string(kHelpColumn - 8, ' ').c_str(), "this text");
}
