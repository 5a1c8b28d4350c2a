// The table-driven command line: what each kind of argument does, and what
// the user is told.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/DemoCommandLine.h"

namespace
{
struct Parsed
{
	DemoCommandLine::Outcome outcome;
	bool flag;
	int number;  // -1 unless given
	std::string out;
	std::string err;
};

// A program with a flag, a whole-number option 0 ... 9 and an option left
// for the window system.
Parsed parse(std::vector<const char*> args)
{
	// The flag's address and the lambda's reference capture both point into p, so p must stay
	// alive until parse has run.
	Parsed p = {DemoCommandLine::RUN, false, -1, "", ""};
	DemoCommandLine commandLine("prog", "[options]");
	commandLine.addFlag("--flag", "sets the flag", &p.flag);
	commandLine.addValue("--number", "N", "a digit\nsecond help line",
						 [&](const char* v)
						 {
							 // An empty value fails on v[0], its terminator, before v[1] is read;
							 // "12" passes the digit test but fails because v[1] is '2'.
							 if (v[0] < '0' || v[0] > '9' || v[1] != '\0')
								 return false;
							 p.number = v[0] - '0';
							 return true;
						 });
	commandLine.addPassedOn("-display", "NAME", "for the window system");
	// Element 0 takes the program name, as in main's argv; args is a by-value copy, so the
	// caller's table keeps its rows unchanged.
	args.insert(args.begin(), "prog");
	::testing::internal::CaptureStdout();
	::testing::internal::CaptureStderr();
	p.outcome = commandLine.parse(int(args.size()), args.data());
	// Fetching the text also ends the capture, so both streams are restored before the caller's
	// expectations print anything.
	p.out = ::testing::internal::GetCapturedStdout();
	p.err = ::testing::internal::GetCapturedStderr();
	return p;
}
}  // namespace

TEST(DemoCommandLine, GoodArgumentsApplyInOrderAndRun)
{
	struct Case
	{
		std::vector<const char*> args;
		bool flag;
		int number;
	};
	const Case cases[] = {
		{{}, false, -1},
		{{"--flag"}, true, -1},
		{{"--number", "7"}, false, 7},
		{{"--number", "7", "--flag", "--number", "3"}, true, 3},  // the last value wins
		{{"-display", ":5", "--number", "0"}, false, 0},
	};
	for (const Case& c : cases)
	{
		const Parsed p = parse(c.args);
		// The rows hold 0, 1, 2, 5 and 4 arguments, so the count alone tells which one failed.
		SCOPED_TRACE(c.args.size());
		EXPECT_EQ(p.outcome, DemoCommandLine::RUN);
		EXPECT_EQ(p.flag, c.flag);
		EXPECT_EQ(p.number, c.number);
		EXPECT_EQ(p.out, "");
		EXPECT_EQ(p.err, "");
	}
}

TEST(DemoCommandLine, BadArgumentsNameTheFaultAndShowTheUsageOnStandardError)
{
	struct Case
	{
		std::vector<const char*> args;
		const char* message;
	};
	const Case cases[] = {
		{{"--nope"}, "prog: unknown option '--nope'\n"},
		{{"--flag", "extra"}, "prog: unknown option 'extra'\n"},
		{{"--number"}, "prog: --number needs a value (N)\n"},
		{{"--number", "12"}, "prog: bad value '12' for --number N\n"},
		{{"-display"}, "prog: -display needs a value (NAME)\n"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.message);
		const Parsed p = parse(c.args);
		EXPECT_EQ(p.outcome, DemoCommandLine::EXIT_USAGE);
		// Pins the numeric value as well as the name, since it serves as an exit status.
		EXPECT_EQ(p.outcome, 2);
		// Compares only the message's length, because the usage text follows it in the same
		// stream.
		EXPECT_EQ(p.err.compare(0, strlen(c.message), c.message), 0) << p.err;
		EXPECT_NE(p.err.find("usage: prog [options]\n"), std::string::npos);
		EXPECT_EQ(p.out, "");
	}
}

TEST(DemoCommandLine, HelpListsEveryOptionOnStandardOutput)
{
	// The unknown --nope after --help must not turn the outcome into EXIT_USAGE.
	const Parsed p = parse({"--flag", "--help", "--nope"});
	EXPECT_EQ(p.outcome, DemoCommandLine::EXIT_HELP);
	EXPECT_EQ(p.outcome, 0);
	EXPECT_EQ(p.err, "");
	// Options appear in the order they were added, with --help last; descriptions and their
	// continuation lines start after 26 characters.
	EXPECT_EQ(p.out,
			  "usage: prog [options]\n"
			  "  --flag                  sets the flag\n"
			  "  --number N              a digit\n"
			  "                          second help line\n"
			  "  -display NAME           for the window system\n"
			  "  --help                  this text\n");
}
