// Writing a snapshot file never leaves a torn or half-replaced file under the
// target's name and never writes anywhere but the target: the bytes go to an
// exclusively created file of its own beside the target and are renamed over
// it only when complete. A write that cannot happen prints one line on
// standard error and changes nothing on disk.
//
// Every case runs in a directory of its own, so that the listing of that
// directory shows whatever a write left behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <ftw.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "foundation/kxDefaultSerializer.h"
#include "foundation/kxSnapshotFile.h"

namespace
{
const int kBufferSize = 1 << 16;
// Header and catalogue of an empty snapshot: 12 + 20 + 8340 bytes.
const size_t kEmptySnapshotSize = 8372;

std::string readFile(const std::string& path)
{
	std::string bytes;
	FILE* file = std::fopen(path.c_str(), "rb");
	if (!file)
		return bytes;
	char block[4096];
	size_t n;
	while ((n = std::fread(block, 1, sizeof(block), file)) > 0)
		bytes.append(block, n);
	std::fclose(file);
	return bytes;
}

void writeFile(const std::string& path, const std::string& text)
{
	FILE* file = std::fopen(path.c_str(), "wb");
	ASSERT_NE(file, nullptr) << path;
	std::fwrite(text.data(), 1, text.size(), file);
	std::fclose(file);
}

int countLines(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

mode_t fileType(const std::string& path)
{
	struct stat status;
	return lstat(path.c_str(), &status) == 0 ? (status.st_mode & S_IFMT) : 0;
}

mode_t permissions(const std::string& path)
{
	struct stat status;
	return stat(path.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0;
}

std::string linkText(const std::string& path)
{
	char text[4096];
	const ssize_t n = readlink(path.c_str(), text, sizeof(text));
	return n < 0 ? std::string() : std::string(text, size_t(n));
}

// What a write printed and returned.
struct Outcome
{
	bool written;
	std::string out;
	std::string err;
};

Outcome writeSnapshot(const std::string& path, const std::string& bytes)
{
	Outcome outcome;
	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	outcome.written = kxSnapshotFile::write(path.c_str(), bytes.data(), bytes.size());
	outcome.err = testing::internal::GetCapturedStderr();
	outcome.out = testing::internal::GetCapturedStdout();
	return outcome;
}

Outcome writeSerializer(const kxDefaultSerializer& serializer, const std::string& path)
{
	Outcome outcome;
	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	outcome.written = serializer.writeToFile(path.c_str());
	outcome.err = testing::internal::GetCapturedStderr();
	outcome.out = testing::internal::GetCapturedStdout();
	return outcome;
}

// A refused or failed write: one line on standard error, nothing on standard output.
void expectOneFailureLine(const Outcome& outcome, const char* reason)
{
	EXPECT_FALSE(outcome.written);
	EXPECT_EQ(outcome.out, "");
	EXPECT_EQ(countLines(outcome.err), 1) << outcome.err;
	EXPECT_EQ(outcome.err.rfind("Snapshot not written: ", 0), 0u) << outcome.err;
	EXPECT_NE(outcome.err.find(reason), std::string::npos) << outcome.err;
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

class kxSnapshotFileTest : public testing::Test
{
protected:
	void SetUp() override
	{
		std::string pattern = testing::TempDir() + "kxSnapshotFileTest.XXXXXX";
		ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
		m_dir = pattern + "/";
	}
	void TearDown() override
	{
		// Directories made read-only by a case must be writable to be emptied.
		chmod(m_dir.c_str(), 0700);
		nftw(m_dir.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
	}

	std::string path(const std::string& name) const { return m_dir + name; }

	// Entry names of the case's directory (or a subdirectory), sorted.
	std::vector<std::string> listing(const std::string& sub = "") const
	{
		std::vector<std::string> names;
		DIR* dir = opendir((m_dir + sub).c_str());
		if (!dir)
			return names;
		while (const dirent* entry = readdir(dir))
			if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
				names.push_back(entry->d_name);
		closedir(dir);
		std::sort(names.begin(), names.end());
		return names;
	}

	std::string m_dir;
};

typedef std::vector<std::string> Names;
}  // namespace

TEST_F(kxSnapshotFileTest, ReplacesAnOlderFileWholeAndLeavesNothingBeside)
{
	const std::string target = path("t.quokka");
	writeFile(target, "an older, longer file that the snapshot replaces ......................");
	kxDefaultSerializer serializer(kBufferSize);
	serializer.startSerialization();
	serializer.finishSerialization();

	const Outcome outcome = writeSerializer(serializer, target);
	EXPECT_TRUE(outcome.written);
	EXPECT_EQ(outcome.out + outcome.err, "");
	const std::string bytes = readFile(target);
	ASSERT_EQ(bytes.size(), kEmptySnapshotSize);
	EXPECT_EQ(std::memcmp(bytes.data(), serializer.getBufferPointer(), bytes.size()), 0);
	EXPECT_EQ(listing(), Names{"t.quokka"});
}

TEST_F(kxSnapshotFileTest, AFailedSnapshotLeavesTheOlderFileAsItWas)
{
	const std::string target = path("t.quokka");
	const std::string older = "the snapshot written before";
	writeFile(target, older);
	// Too small for even the catalogue: the snapshot is incomplete.
	kxDefaultSerializer serializer(64);
	serializer.startSerialization();
	serializer.finishSerialization();
	ASSERT_TRUE(serializer.hasFailed());

	expectOneFailureLine(writeSerializer(serializer, target), "the buffer holds 64");
	EXPECT_EQ(readFile(target), older);
	EXPECT_EQ(listing(), Names{"t.quokka"});
}

TEST_F(kxSnapshotFileTest, AFullFileSystemKeepsTheOlderFile)
{
	const std::string target = path("t.quokka");
	const std::string older = "the snapshot written before";
	writeFile(target, older);
	const std::string snapshot(kEmptySnapshotSize, 's');

	// A file size limit below the snapshot's size makes the write stop
	// part way, as a full disk would.
	const rlim_t limit = 4096;
	ASSERT_LT(limit, snapshot.size());
	rlimit saved;
	ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
	rlimit small = saved;
	small.rlim_cur = limit;
	void (*previousHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
	const Outcome outcome = writeSnapshot(target, snapshot);
	setrlimit(RLIMIT_FSIZE, &saved);
	std::signal(SIGXFSZ, previousHandler);

	expectOneFailureLine(outcome, strerror(EFBIG));
	EXPECT_EQ(readFile(target), older);
	EXPECT_EQ(listing(), Names{"t.quokka"});
}

TEST_F(kxSnapshotFileTest, AnUnusableDirectoryGivesOneLineAndCreatesNothing)
{
	// A regular file where the directory should be: no process, not even
	// one with every permission, can create a file in it.
	writeFile(path("plain"), "x");
	const struct
	{
		const char* name;
		int error;
	} cases[] = {{"plain/t.quokka", ENOTDIR}, {"missing/t.quokka", ENOENT}, {"", ENOENT}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		if (c.name[0] == '\0')
			expectOneFailureLine(writeSnapshot("", "bytes"), "no file name");
		else
			expectOneFailureLine(writeSnapshot(path(c.name), "bytes"), strerror(c.error));
	}
	EXPECT_EQ(readFile(path("plain")), "x");
	EXPECT_EQ(listing(), Names{"plain"});
}

TEST_F(kxSnapshotFileTest, ALinkPlantedAtATemporaryNameIsNeverFollowed)
{
	// A name beside the target that a writer using a fixed temporary name
	// would have opened and written through.
	const std::string victim = path("victim");
	writeFile(victim, "not to be touched");
	ASSERT_EQ(symlink(victim.c_str(), path("t.quokka.part").c_str()), 0);

	const Outcome outcome = writeSnapshot(path("t.quokka"), "the snapshot");
	EXPECT_TRUE(outcome.written) << outcome.err;
	EXPECT_EQ(readFile(path("t.quokka")), "the snapshot");
	EXPECT_EQ(readFile(victim), "not to be touched");
	EXPECT_EQ(linkText(path("t.quokka.part")), victim);
	EXPECT_EQ(listing(), (Names{"t.quokka", "t.quokka.part", "victim"}));
}

TEST_F(kxSnapshotFileTest, ATargetThatIsNotARegularFileIsRefusedAndLeftAlone)
{
	ASSERT_EQ(mkdir(path("dir").c_str(), 0755), 0);
	writeFile(path("dir/inside"), "kept");
	ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
	const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
	ASSERT_GE(sock, 0);
	sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	ASSERT_LT(path("sock").size(), sizeof(address.sun_path));
	std::memcpy(address.sun_path, path("sock").c_str(), path("sock").size() + 1);
	ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
	ASSERT_EQ(symlink("fifo", path("link-to-fifo").c_str()), 0);
	ASSERT_EQ(symlink(path("dir").c_str(), path("link-to-dir").c_str()), 0);
	// Two links naming each other never lead to a file.
	ASSERT_EQ(symlink("loop-b", path("loop-a").c_str()), 0);
	ASSERT_EQ(symlink("loop-a", path("loop-b").c_str()), 0);
	const Names before = listing();

	const struct
	{
		const char* name;
		const char* reason;
		mode_t typeAfter;
	} cases[] = {
		{"dir", "is a directory, not a regular file", S_IFDIR},
		{"dir/", "names no file", S_IFDIR},
		{"fifo", "is a FIFO, not a regular file", S_IFIFO},
		{"sock", "is a socket, not a regular file", S_IFSOCK},
		{"link-to-fifo", "is a FIFO, not a regular file", S_IFLNK},
		{"link-to-dir", "is a directory, not a regular file", S_IFLNK},
		{"loop-a", strerror(ELOOP), S_IFLNK},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		expectOneFailureLine(writeSnapshot(path(c.name), "the snapshot"), c.reason);
		EXPECT_EQ(fileType(path(c.name)), c.typeAfter);
	}
	close(sock);
	EXPECT_EQ(listing(), before);
	EXPECT_EQ(listing("dir"), Names{"inside"});
	EXPECT_EQ(readFile(path("dir/inside")), "kept");
	EXPECT_EQ(fileType(path("fifo")), mode_t(S_IFIFO));
}

TEST_F(kxSnapshotFileTest, ALinkedTargetIsWrittenThroughAndTheLinkStays)
{
	ASSERT_EQ(mkdir(path("sub").c_str(), 0755), 0);
	writeFile(path("sub/file"), "older");
	writeFile(path("plain"), "older");
	const struct
	{
		const char* link;
		std::string linkTo;
		const char* named;  // the file that receives the snapshot
	} cases[] = {
		{"absolute", path("plain"), "plain"},
		// Relative links are read from the link's directory, not the caller's.
		{"relative", "sub/file", "sub/file"},
		{"sub/up", "../plain", "plain"},
		{"chain", "relative", "sub/file"},
		// A link to a name not yet taken creates the file it names.
		{"dangling", "sub/new", "sub/new"},
	};
	for (const auto& c : cases)
		ASSERT_EQ(symlink(c.linkTo.c_str(), path(c.link).c_str()), 0) << c.link;
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.link);
		const std::string snapshot = std::string("snapshot through ") + c.link;
		const Outcome outcome = writeSnapshot(path(c.link), snapshot);
		EXPECT_TRUE(outcome.written) << outcome.err;
		EXPECT_EQ(outcome.out + outcome.err, "");
		EXPECT_EQ(readFile(path(c.named)), snapshot);
		EXPECT_EQ(fileType(path(c.link)), mode_t(S_IFLNK));
		EXPECT_EQ(linkText(path(c.link)), c.linkTo);
	}
	EXPECT_EQ(listing(), (Names{"absolute", "chain", "dangling", "plain", "relative", "sub"}));
	EXPECT_EQ(listing("sub"), (Names{"file", "new", "up"}));
}

TEST_F(kxSnapshotFileTest, AnExistingTargetKeepsItsModeAndANewOneFollowsTheUmask)
{
	const mode_t savedMask = umask(027);
	const struct
	{
		const char* name;
		mode_t before;  // 0: no file yet
		mode_t after;
	} cases[] = {
		{"private", 0600, 0600}, {"read-only", 0444, 0444},       {"group", 0640, 0640},
		{"wide", 0666, 0666},    {"new", 0, 0666 & ~mode_t(027)},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		if (c.before)
		{
			writeFile(path(c.name), "older");
			ASSERT_EQ(chmod(path(c.name).c_str(), c.before), 0);
		}
		const Outcome outcome = writeSnapshot(path(c.name), "the snapshot");
		EXPECT_TRUE(outcome.written) << outcome.err;
		EXPECT_EQ(readFile(path(c.name)), "the snapshot");
		EXPECT_EQ(permissions(path(c.name)), c.after);
	}
	umask(savedMask);
	EXPECT_EQ(listing().size(), 5u);
}

TEST_F(kxSnapshotFileTest, ConcurrentWritersEachSucceedAndLeaveOneWholeSnapshot)
{
	const int kWriters = 4;
	const int kRounds = 25;
	const std::string target = path("t.quokka");
	// Large enough that the writes overlap in time.
	std::vector<std::string> snapshots;
	snapshots.reserve(kWriters);
	for (int w = 0; w < kWriters; w++)
		snapshots.push_back(std::string(1 << 20, char('a' + w)));

	// The writers start together when the pipe closes.
	int start[2];
	ASSERT_EQ(pipe(start), 0);
	std::vector<pid_t> writers;
	for (int w = 0; w < kWriters; w++)
	{
		const pid_t pid = fork();
		ASSERT_GE(pid, 0);
		if (pid == 0)
		{
			close(start[1]);
			char ignored;
			while (read(start[0], &ignored, 1) > 0)
			{
			}
			int failures = 0;
			for (int r = 0; r < kRounds; r++)
				if (!kxSnapshotFile::write(target.c_str(), snapshots[w].data(), snapshots[w].size()))
					failures++;
			// Each writer reports its outcome through its exit status.
			_exit(failures == 0 ? 0 : 1);
		}
		writers.push_back(pid);
	}
	close(start[0]);
	close(start[1]);
	for (pid_t pid : writers)
	{
		int status = 0;
		ASSERT_EQ(waitpid(pid, &status, 0), pid);
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer " << pid << " status " << status;
	}
	const std::string bytes = readFile(target);
	EXPECT_NE(std::find(snapshots.begin(), snapshots.end(), bytes), snapshots.end())
		<< "the file is no writer's whole snapshot (" << bytes.size() << " bytes)";
	EXPECT_EQ(listing(), Names{"t.quokka"});
}
