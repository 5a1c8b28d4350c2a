// The snapshot decoder (tools/kxSnapshotDump) run as a program: what it
// refuses before reading anything, its usage, and its exit status when the
// listing cannot be written.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/kxDefaultSerializer.h"
#include "support/ToolRunner.h"

namespace
{
std::string dumpPath() { return kxtest::toolPath("kxSnapshotDump"); }

// Gives each test a directory of its own with a valid snapshot in it, empty.quokka, whose bytes
// also stay in m_snapshot for making damaged copies.
class kxSnapshotDumpTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// toolPath only puts a path together without looking for the program, so a missing build
		// is reported here.
		ASSERT_EQ(access(dumpPath().c_str(), X_OK), 0) << "the decoder is not built at " << dumpPath();
		m_dir = testing::TempDir() + "kxSnapshotDumpTest-" + std::to_string(getpid()) + "/";
		// The process id keeps concurrent test processes apart. Tests within one process reuse the
		// same name, so mkdir succeeds only if the previous TearDown removed the directory.
		ASSERT_EQ(mkdir(m_dir.c_str(), 0700), 0);
		// An empty world's snapshot: header and catalogue.
		kxDefaultSerializer serializer(1 << 16);
		serializer.startSerialization();
		serializer.finishSerialization();
		ASSERT_TRUE(serializer.writeToFile(path("empty.quokka").c_str()));
		FILE* file = std::fopen(path("empty.quokka").c_str(), "rb");
		ASSERT_NE(file, nullptr);
		m_snapshot.resize(size_t(serializer.getCurrentBufferSize()));
		ASSERT_EQ(std::fread(&m_snapshot[0], 1, m_snapshot.size(), file), m_snapshot.size());
		std::fclose(file);
	}
	void TearDown() override { EXPECT_EQ(std::system(("rm -rf '" + m_dir + "'").c_str()), 0); }

	std::string path(const std::string& name) const { return m_dir + name; }
	// A failed open ends only this helper, since ASSERT_NE returns from the function it stands in;
	// the calling test runs on.
	void write(const std::string& name, const std::string& bytes) const
	{
		FILE* file = std::fopen(path(name).c_str(), "wb");
		ASSERT_NE(file, nullptr);
		std::fwrite(bytes.data(), 1, bytes.size(), file);
		std::fclose(file);
	}
	// The shell splits the arguments, so callers put quotes around paths. When the time runs out,
	// timeout exits with 124, a status none of the tests expects.
	kxtest::ToolResult dump(const std::string& arguments, const std::string& redirections = "2>&1") const
	{
		// Bounded, so that a decoder that blocked on a FIFO fails the test
		// instead of hanging it.
		return kxtest::runTool("timeout 20 " + dumpPath(), arguments, redirections);
	}

	std::string m_dir;
	std::string m_snapshot;
};
}  // namespace

TEST_F(kxSnapshotDumpTest, DecodesASnapshotAndNamesEachChunk)
{
	const kxtest::ToolResult result = dump("'" + path("empty.quokka") + "'");
	EXPECT_EQ(result.status, 0) << result.output;
	EXPECT_NE(result.output.find(": 8372 bytes, format version 280"), std::string::npos) << result.output;
	// The figures are exact, so a catalogue that grows or shrinks needs new ones here and in the
	// total above. This one ends at 12 + 8340 = 8352 of the 8372 bytes.
	EXPECT_NE(result.output.find("catalogue at 12: 8340 bytes, 300 names, 72 types, 61 structures"), std::string::npos);
	EXPECT_NE(result.output.find("structure and chunk lengths consistent"), std::string::npos);
}

TEST_F(kxSnapshotDumpTest, RefusesWhatIsNoSnapshotFileBeforeReadingIt)
{
	// Nothing ever writes to this FIFO, so an ordinary blocking open for reading would wait until
	// the timeout.
	ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
	// Sparse files: only their sizes are on disk, and reading them would
	// cost every byte of those sizes.
	write("huge", "");
	ASSERT_EQ(truncate(path("huge").c_str(), off_t(1) << 30), 0);
	write("just-over", "");
	// One byte over the limit: 64 << 20 is 67108864, so the file has 67108865. off_t is applied
	// before the shift so that the arithmetic is done in the file size type.
	ASSERT_EQ(truncate(path("just-over").c_str(), (off_t(64) << 20) + 1), 0);
	const struct
	{
		std::string file;
		std::string message;
	} cases[] = {
		{"/dev/zero", "\"/dev/zero\" is a character device, not a snapshot file"},
		{path("fifo"), "is a FIFO, not a snapshot file"},
		{m_dir, "is a directory, not a snapshot file"},
		{path("huge"), "holds 1073741824 bytes, more than the 67108864 a snapshot may have"},
		{path("just-over"), "holds 67108865 bytes, more than the 67108864 a snapshot may have"},
		{path("missing"), std::string("cannot open \"") + path("missing") + "\" (" + strerror(ENOENT) + ")"},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.file);
		const kxtest::ToolResult result = dump("'" + c.file + "'");
		// Status 2 stands for a file that was refused or could not be opened; content that turns
		// out malformed gives 1, as the next test expects.
		EXPECT_EQ(result.status, 2);
		EXPECT_NE(result.output.find("kxSnapshotDump: "), std::string::npos) << result.output;
		EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
	}
}

TEST_F(kxSnapshotDumpTest, MalformedSnapshotsAreReportedWithTheReason)
{
	write("empty", "");
	// Half of the 8372 bytes is 4186, which cuts the file inside the catalogue that runs from 12
	// to 8352.
	write("torn", m_snapshot.substr(0, m_snapshot.size() / 2));
	for (const char* name : {"empty", "torn"})
	{
		SCOPED_TRACE(name);
		const kxtest::ToolResult result = dump("'" + path(name) + "'");
		EXPECT_EQ(result.status, 1);
		// Only the program name and path in front of the reason are compared, so the wording of
		// the reason may change freely.
		EXPECT_NE(result.output.find(std::string("kxSnapshotDump: ") + path(name) + ": "), std::string::npos)
			<< result.output;
	}
}

TEST_F(kxSnapshotDumpTest, UsageAndOptions)
{
	const struct
	{
		std::string arguments;
		int status;
		std::string message;
	} cases[] = {
		{"--help", 0, "usage: kxSnapshotDump [--catalogue] [--] snapshot-file"},
		{"-h", 0, "usage: kxSnapshotDump [--catalogue] [--] snapshot-file"},
		{"", 2, "kxSnapshotDump: no snapshot file given"},
		{"a b", 2, "kxSnapshotDump: more than one file given"},
		{"--bogus x", 2, "kxSnapshotDump: unknown option '--bogus'"},
		// After "--" a name starting with '-' is a file.
		{"-- --help", 2, "cannot open \"--help\""},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.arguments);
		// Both streams arrive merged here, so which of them a message went to is left to the
		// separate runs after the loop.
		const kxtest::ToolResult result = dump(c.arguments);
		EXPECT_EQ(result.status, c.status);
		EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
	}
	// Help goes to standard output, usage errors to standard error.
	EXPECT_NE(dump("--help", "2>/dev/null").output.find("usage:"), std::string::npos);
	EXPECT_EQ(dump("--bogus", "2>/dev/null").output, "");
}

TEST_F(kxSnapshotDumpTest, AFailedWriteToStandardOutputFailsTheRun)
{
	// Both elements have to be std::string for the list's type to be deduced, hence the explicit
	// conversion of the second.
	for (const std::string& arguments : {"'" + path("empty.quokka") + "'", std::string("--help")})
	{
		SCOPED_TRACE(arguments);
		// The order of the redirections matters: standard error is first pointed at the pipe, then
		// standard output alone moves to /dev/full, where every write fails for lack of space. The
		// other way round, the error message would be lost there too.
		const kxtest::ToolResult result = dump(arguments, "2>&1 >/dev/full");
		// This holds for --help as well, which ends with 0 when its text can be written.
		EXPECT_EQ(result.status, 1);
		EXPECT_NE(result.output.find("kxSnapshotDump: writing standard output failed"), std::string::npos)
			<< result.output;
	}
}
