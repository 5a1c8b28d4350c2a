// Filtering standard output: the dropped lines never reach descriptor 1,
// everything else does, in order, however the text is split into writes.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/DemoStdoutFilter.h"

TEST(DemoStdoutFilter, DropsLinesWithThePrefixAndPassesTheRest)
{
	char path[] = "/tmp/demo-stdout-filter-XXXXXX";
	const int file = mkstemp(path);
	ASSERT_GE(file, 0);
	fflush(stdout);
	const int savedStdout = dup(STDOUT_FILENO);
	dup2(file, STDOUT_FILENO);

	const bool installed = DemoStdoutFilter::install("volume = ");
	const bool installedTwice = DemoStdoutFilter::install("other");
	printf("volume = 1.0 volume delta = 0.0\n");
	printf("current_demo = 3\n");
	// A line in pieces, two lines in one write, a dropped line in pieces,
	// and a prefix that only matches at the start of a line.
	printf("vol");
	printf("ume = 2\nkept ");
	printf("line\nvolume");
	printf(" = 3\n  volume = indented\n");
	printf("last line without a newline");
	DemoStdoutFilter::uninstall();
	printf("after\n");
	fflush(stdout);

	dup2(savedStdout, STDOUT_FILENO);
	close(savedStdout);
	close(file);
	std::ifstream in(path);
	std::stringstream written;
	written << in.rdbuf();
	unlink(path);

	EXPECT_TRUE(installed);
	EXPECT_FALSE(installedTwice);
	EXPECT_EQ(written.str(),
			  "current_demo = 3\nkept line\n  volume = indented\nlast line without a newline"
			  "after\n");
}
