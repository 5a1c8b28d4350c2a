// Writing a snapshot file never leaves a torn or half-replaced file under the
// target's name: the bytes go to a file beside it and are renamed over it
// only when complete. A write that cannot happen prints one line and changes
// nothing on disk.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <string>
#include <vector>

#include "foundation/kxDefaultSerializer.h"

namespace
{
const int kBufferSize = 1 << 16;
// Header and catalogue of an empty snapshot: 12 + 20 + 8340 bytes.
const size_t kEmptySnapshotSize = 8372;

std::vector<unsigned char> readFile(const std::string& path)
{
	std::vector<unsigned char> bytes;
	FILE* file = std::fopen(path.c_str(), "rb");
	if (!file)
		return bytes;
	unsigned char block[4096];
	size_t n;
	while ((n = std::fread(block, 1, sizeof(block), file)) > 0)
		bytes.insert(bytes.end(), block, block + n);
	std::fclose(file);
	return bytes;
}

void writeFile(const std::string& path, const std::string& text)
{
	FILE* file = std::fopen(path.c_str(), "wb");
	ASSERT_NE(file, nullptr);
	std::fwrite(text.data(), 1, text.size(), file);
	std::fclose(file);
}

bool exists(const std::string& path)
{
	FILE* file = std::fopen(path.c_str(), "rb");
	if (file)
		std::fclose(file);
	return file != nullptr;
}

int countLines(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

// Runs writeToFile and returns what it printed.
std::string write(const kxDefaultSerializer& serializer, const std::string& path, bool* written)
{
	testing::internal::CaptureStdout();
	*written = serializer.writeToFile(path.c_str());
	return testing::internal::GetCapturedStdout();
}
}  // namespace

TEST(kxSnapshotFile, ReplacesAnOlderFileWholeAndLeavesNothingBeside)
{
	const std::string path = testing::TempDir() + "kxSnapshotFileTest_replace.quokka";
	writeFile(path, "an older, longer file that the snapshot replaces ......................");
	kxDefaultSerializer serializer(kBufferSize);
	serializer.startSerialization();
	serializer.finishSerialization();

	bool written = false;
	EXPECT_EQ(write(serializer, path, &written), "");
	EXPECT_TRUE(written);
	const std::vector<unsigned char> bytes = readFile(path);
	ASSERT_EQ(bytes.size(), kEmptySnapshotSize);
	EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), serializer.getBufferPointer()));
	EXPECT_FALSE(exists(path + ".part"));
	std::remove(path.c_str());
}

TEST(kxSnapshotFile, AFailedSnapshotLeavesTheOlderFileAsItWas)
{
	const std::string path = testing::TempDir() + "kxSnapshotFileTest_keep.quokka";
	const std::string older = "the snapshot written before";
	writeFile(path, older);
	// Too small for even the catalogue: the snapshot is incomplete.
	kxDefaultSerializer serializer(64);
	serializer.startSerialization();
	serializer.finishSerialization();
	ASSERT_TRUE(serializer.hasFailed());

	bool written = true;
	EXPECT_EQ(countLines(write(serializer, path, &written)), 1);
	EXPECT_FALSE(written);
	const std::vector<unsigned char> bytes = readFile(path);
	EXPECT_EQ(std::string(bytes.begin(), bytes.end()), older);
	EXPECT_FALSE(exists(path + ".part"));
	std::remove(path.c_str());
}

TEST(kxSnapshotFile, AWriteThatStopsHalfwayKeepsTheOlderFile)
{
	const std::string path = testing::TempDir() + "kxSnapshotFileTest_short.quokka";
	const std::string older = "the snapshot written before";
	writeFile(path, older);
	kxDefaultSerializer serializer(kBufferSize);
	serializer.startSerialization();
	serializer.finishSerialization();

	// A file size limit below the snapshot's size makes the write stop
	// part way, as a full disk would.
	const rlim_t limit = 4096;
	ASSERT_LT(limit, kEmptySnapshotSize);
	rlimit saved;
	ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
	rlimit small = saved;
	small.rlim_cur = limit;
	void (*previousHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
	bool written = true;
	const std::string printed = write(serializer, path, &written);
	setrlimit(RLIMIT_FSIZE, &saved);
	std::signal(SIGXFSZ, previousHandler);

	EXPECT_FALSE(written);
	EXPECT_EQ(countLines(printed), 1) << printed;
	const std::vector<unsigned char> bytes = readFile(path);
	EXPECT_EQ(std::string(bytes.begin(), bytes.end()), older);
	EXPECT_FALSE(exists(path + ".part"));
	std::remove(path.c_str());
}

TEST(kxSnapshotFile, AnUnwritableDirectoryGivesOneLineAndCreatesNothing)
{
	// A regular file where the directory should be: no process, not even
	// one with every permission, can create a file in it.
	const std::string notADirectory = testing::TempDir() + "kxSnapshotFileTest_plain";
	writeFile(notADirectory, "x");
	const std::string paths[] = {notADirectory + "/testFile.quokka",
								 testing::TempDir() + "kxSnapshotFileTest_missing/testFile.quokka"};
	kxDefaultSerializer serializer(kBufferSize);
	serializer.startSerialization();
	serializer.finishSerialization();
	for (const std::string& path : paths)
	{
		bool written = true;
		const std::string printed = write(serializer, path, &written);
		EXPECT_FALSE(written) << path;
		EXPECT_EQ(countLines(printed), 1) << printed;
		EXPECT_NE(printed.find("Snapshot not written"), std::string::npos) << printed;
		EXPECT_FALSE(exists(path));
	}
	EXPECT_EQ(readFile(notADirectory).size(), 1u);
	std::remove(notADirectory.c_str());
}
