// The headless scene runner (tools/hffluid-headless) run as a program: its
// argument errors, its output and its results across processes.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/kxSerializer.h"
#include "foundation/kxSnapshotReader.h"
#include "support/ToolRunner.h"

namespace
{
std::string runnerPath() { return kxtest::toolPath("hffluid-headless"); }

typedef kxtest::ToolResult Result;

// Standard output and standard error together.
Result run(const std::string& arguments) { return kxtest::runTool(runnerPath(), arguments); }

int countLines(const std::string& text, const std::string& prefix)
{
	int count = 0;
	size_t start = 0;
	while (start < text.size())
	{
		size_t end = text.find('\n', start);
		if (end == std::string::npos)
			end = text.size();
		if (text.compare(start, prefix.size(), prefix) == 0)
			count++;
		start = end + 1;
	}
	return count;
}

// The value printed after "state hash: ".
std::string stateHash(const std::string& output)
{
	const size_t at = output.find("state hash: ");
	return at == std::string::npos ? "" : output.substr(at + 12, 8);
}

class kxHfFluidHeadlessTest : public testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_EQ(access(runnerPath().c_str(), X_OK), 0)
			<< "the runner is not built at " << runnerPath() << " (build the hffluid-headless target)";
	}
};
}  // namespace

TEST_F(kxHfFluidHeadlessTest, BadArgumentsGiveUsageAndStatusTwo)
{
	struct Case
	{
		const char* arguments;
		const char* message;
	};
	const Case cases[] = {
		{"", "--scene is required"},
		{"--frames 10", "--scene is required"},
		{"--scene 0", "--frames is required"},
		{"--scene 12 --frames 1", "unknown scene '12'"},
		{"--scene -1 --frames 1", "unknown scene '-1'"},
		{"--scene 2x --frames 1", "unknown scene '2x'"},
		{"--scene 0 --frames -5", "bad frame count '-5'"},
		{"--scene 0 --frames many", "bad frame count 'many'"},
		{"--scene", "--scene needs a value"},
		{"--scene 0 --frames", "--frames needs a value"},
		{"--scene 0 --frames 1 --snapshot", "--snapshot needs a value"},
		{"--scene 0 --frames 1 --fast", "unknown argument '--fast'"},
		{"--scene 0 --frames 2147483648", "bad frame count '2147483648'"},
		{"--scene 0 --frames 1 --cycle 0", "bad number of rounds '0' (a whole number from 1 to 1000)"},
		{"--scene 0 --frames 1 --cycle 1001", "bad number of rounds '1001' (a whole number from 1 to 1000)"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.arguments);
		const Result result = run(c.arguments);
		EXPECT_EQ(result.status, 2);
		EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
		EXPECT_NE(result.output.find("usage: hffluid-headless --scene K --frames N"), std::string::npos);
		// Nothing is run.
		EXPECT_EQ(result.output.find("current_demo"), std::string::npos);
	}
}

TEST_F(kxHfFluidHeadlessTest, PrintsWhatTheDemoPrints)
{
	const Result loud = run("--scene 0 --frames 3");
	ASSERT_EQ(loud.status, 0) << loud.output;
	EXPECT_EQ(countLines(loud.output, "current_demo = 0"), 1);
	// Buffer report of the 100 x 100 fluid: 40000 bytes per buffer.
	EXPECT_EQ(countLines(loud.output, "[HfFluid] Fluid buffer size 40000 bytes"), 1);
	EXPECT_EQ(countLines(loud.output, "[HfFluid] Total 351 KB"), 1);
	// One volume line per step: 100 x 100 cells of 0.25^2 m^2, 5 deep.
	EXPECT_EQ(countLines(loud.output, "volume = "), 3);
	EXPECT_EQ(countLines(loud.output, "volume = 3125.000000 volume delta = 3125.000000"), 1);
	EXPECT_EQ(countLines(loud.output, "physics time per frame: median "), 1);
	EXPECT_EQ(countLines(loud.output, "rigid bodies: 11 (ground included), fluids: 1"), 1);

	const Result quiet = run("--scene 0 --frames 3 --quiet");
	ASSERT_EQ(quiet.status, 0) << quiet.output;
	EXPECT_EQ(countLines(quiet.output, "volume = "), 0);
	EXPECT_EQ(countLines(quiet.output, "current_demo = 0"), 1);
	EXPECT_EQ(countLines(quiet.output, "[HfFluid] Fluid buffer size 40000 bytes"), 1);
	EXPECT_EQ(countLines(quiet.output, "rigid bodies: 11 (ground included), fluids: 1"), 1);
}

TEST_F(kxHfFluidHeadlessTest, EveryRunOfAScriptedSceneEndsInTheSameState)
{
	// Random drops (rand(), never seeded) at frames 31 and 62, and a pour
	// that moves every frame: separate processes give the same bits.
	for (const char* scene : {"5", "11"})
	{
		SCOPED_TRACE(scene);
		const std::string arguments = std::string("--scene ") + scene + " --frames 70 --quiet --check-finite --hash";
		const Result first = run(arguments);
		const Result second = run(arguments);
		ASSERT_EQ(first.status, 0) << first.output;
		ASSERT_EQ(second.status, 0) << second.output;
		EXPECT_EQ(stateHash(first.output).size(), 8u);
		EXPECT_EQ(stateHash(first.output), stateHash(second.output));
		EXPECT_NE(stateHash(first.output),
				  stateHash(run(std::string("--scene ") + scene + " --frames 69 --quiet --hash").output));
	}
}

// Every scene's state after 600 frames, bit for bit, as recorded from the
// default settings. Work that must not change the default behaviour (new
// switches, faster code paths, refactoring) keeps these; a change that is
// meant to change results updates the table in a commit of its own that
// says why.
TEST_F(kxHfFluidHeadlessTest, EverySceneEndsInItsRecordedState)
{
	static const char* const kRecorded[12] = {"ab655925", "b6217372", "7c3add23", "a1a3e8dc", "66bd1a64", "ba52528a",
											  "eea2be55", "e9ec8866", "11a43294", "dd408805", "6e48c41f", "40f74ded"};
	for (int scene = 0; scene < 12; scene++)
	{
		const Result result = run("--scene " + std::to_string(scene) + " --frames 600 --quiet --hash");
		ASSERT_EQ(result.status, 0) << result.output;
		EXPECT_EQ(stateHash(result.output), kRecorded[scene]) << "scene " << scene;
	}
}
TEST_F(kxHfFluidHeadlessTest, SnapshotHoldsOneRigidBodyChunkPerBody)
{
	const std::string file = testing::TempDir() + "hffluid-headless-snapshot.quokka";
	std::remove(file.c_str());
	const Result result = run("--scene 0 --frames 2 --quiet --snapshot " + file);
	ASSERT_EQ(result.status, 0) << result.output;

	std::ifstream in(file, std::ios::binary);
	const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	kxSnapshotReader reader;
	ASSERT_TRUE(reader.parse(bytes.data(), int(bytes.size()))) << reader.getError();
	int rigidBodies = 0;
	for (int i = 0; i < reader.getNumChunks(); i++)
		if (reader.getChunk(i).m_chunkCode == KX_RIGIDBODY_CODE)
			rigidBodies++;
	// The ground and the ten spheres.
	EXPECT_EQ(rigidBodies, 11);
	std::remove(file.c_str());

	const Result unwritable = run("--scene 3 --frames 1 --quiet --snapshot /nonexistent-directory/snapshot.quokka");
	EXPECT_EQ(unwritable.status, 1);
	EXPECT_NE(unwritable.output.find("Snapshot not written"), std::string::npos) << unwritable.output;
}

namespace
{
#if defined(__SANITIZE_ADDRESS__)
const bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
const bool kAddressSanitizer = true;
#else
const bool kAddressSanitizer = false;
#endif
#else
const bool kAddressSanitizer = false;
#endif

// A field of /proc/PID/status in kB ("VmHWM" peak resident, "VmPeak" peak
// virtual), or -1.
long statusKb(pid_t pid, const std::string& field)
{
	std::ifstream status("/proc/" + std::to_string(pid) + "/status");
	std::string line;
	while (std::getline(status, line))
		if (line.compare(0, field.size() + 1, field + ":") == 0)
			return std::stol(line.substr(field.size() + 1));
	return -1;
}
}  // namespace

TEST_F(kxHfFluidHeadlessTest, TheLargestCountsRunInBoundedMemory)
{
	// The largest frame count, alone and with the most rounds, would run for
	// years: each must get going and stay small (it is stopped here).
	const long kLimitKb = 100 * 1024;
	for (const char* arguments :
		 {"--scene 0 --frames 2147483647 --quiet", "--scene 0 --frames 2147483647 --cycle 1000 --quiet"})
	{
		SCOPED_TRACE(arguments);
		const std::string command = "exec " + runnerPath() + " " + arguments + " >/dev/null 2>&1";
		const pid_t pid = fork();
		ASSERT_GE(pid, 0);
		if (pid == 0)
		{
			execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
			_exit(127);
		}
		// A few dozen frames of scene 0; memory for every frame would be
		// asked for before the first.
		bool running = true;
		for (int wait = 0; wait < 5 && running; wait++)
		{
			usleep(100000);
			int status;
			running = waitpid(pid, &status, WNOHANG) == 0;
		}
		const long residentKb = statusKb(pid, "VmHWM");
		const long virtualKb = statusKb(pid, "VmPeak");
		if (running)
		{
			kill(pid, SIGKILL);
			waitpid(pid, nullptr, 0);
		}
		ASSERT_TRUE(running) << "the run ended by itself";
		EXPECT_GT(residentKb, 0);
		EXPECT_LT(residentKb, kLimitKb);
		// Memory reserved but not yet touched shows only in the virtual size
		// (which the address sanitizer's shadow makes huge).
		if (!kAddressSanitizer)
		{
			EXPECT_LT(virtualKb, 4 * kLimitKb);
		}
	}
}

TEST_F(kxHfFluidHeadlessTest, AFailedWriteToStandardOutputFailsTheRun)
{
	for (const char* arguments : {"--scene 0 --frames 2", "--scene 0 --frames 2 --quiet", "--help"})
	{
		SCOPED_TRACE(arguments);
		const Result result = kxtest::runTool(runnerPath(), arguments, "2>&1 >/dev/full");
		EXPECT_EQ(result.status, 1);
		EXPECT_NE(result.output.find("hffluid-headless: writing standard output failed"), std::string::npos)
			<< result.output;
	}
	EXPECT_EQ(kxtest::runTool(runnerPath(), "--help", ">/dev/null").status, 0);
}
