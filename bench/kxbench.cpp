// Steps one standard scene with the discrete dynamics world and reports the
// time per step and how well the scene holds together:
//
//   kxbench SCENE N [--steps S] [--no-sleep] [--iterations I] [--solver-mode M]
//           [--stable-order] [--friction-warmstart] [--workers W] [--pitch P] [--csv] [--hash]
//
// Exit status: 0 done, 1 the run did not release every aligned block it
// allocated or its report could not be written, 2 bad arguments.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/BenchScene.h"
#include "dynamics/kxContactSolverInfo.h"
#include "foundation/kxAlignedAllocator.h"
#include "foundation/kxAssert.h"
#include "tools/kxCommandLine.h"

namespace
{
const char* const kProgram = "kxbench";
const long kDefaultSteps = 600;
// Enough for a long soak, small enough that the per-step times fit in memory.
const long kMaxSteps = 10000000;
// Steps run before the measured ones; the box positions after them are the
// settled positions the drift figures are measured from.
const int kPyramidSettleSteps = 60;
const int kTowerSettleSteps = 180;
// Half extents are half the edge, so a pyramid or cloud box measures 1 across and a tower box 2.
const kxScalar kPyramidHalfExtent = kxScalar(0.5);
const kxScalar kTowerHalfExtent = kxScalar(1);
const kxScalar kTowerDropGap = kxScalar(0.5);
const long kMaxIterations = 1000;
const long kMaxWorkers = 64;
// Gaps of more than a box would make the pyramid a rain of boxes.
const double kMaxPitch = 2.0;
// Allocations are counted inside every step after this many (the first
// second at 60 Hz grows the engine's arrays to the scene's size).
const long kWarmUpSteps = 60;

// The kind decides which builder run() calls, how many settling steps follow, whether drift is
// reported (not for CLOUD), whether sleeping is possible (not for TOWER) and whether --pitch is
// accepted (PYRAMID only). A new kind needs a decision at each of these places as well as a row in
// kScenes.
enum SceneKind
{
	PYRAMID,
	CLOUD,
	TOWER
};

struct SceneDescription
{
	const char* name;
	SceneKind kind;
	// Works from N alone, so parseArguments can refuse an oversized scene before a world exists.
	long (*boxCount)(long n);
};

const SceneDescription kScenes[] = {
	{"pyramid", PYRAMID, pyramidBoxCount},
	{"cloud", CLOUD, cloudBoxCount},
	{"tower", TOWER, towerBoxCount},
};

const char* const kUsageLine =
	"usage: kxbench SCENE N [--steps S] [--no-sleep] [--iterations I] [--solver-mode M] [--stable-order]\n"
	"               [--friction-warmstart] [--workers W] [--pitch P] [--csv] [--hash]\n";

// Takes the stream as a parameter because --help prints to stdout while usageError hands this
// function on as a callback. The limits and defaults are filled in from the constants, so the
// argument list must keep the order of the conversions in the text.
void printUsage(FILE* out)
{
	fputs(kUsageLine, out);
	fprintf(out,
			"Steps SCENE with the discrete dynamics world at 1/60 s, gravity 10 m/s^2, on a static ground box\n"
			"whose top is y = 0, and prints one line of figures.\n"
			"Scenes (boxes of mass 1, friction 0.5):\n"
			"  pyramid N   2D pyramid of touching boxes of half extent 0.5, N on the bottom row, resting on\n"
			"              the ground; %d settling steps (%.1f s) run before the measured ones\n"
			"  cloud N     N boxes of half extent 0.5 in a loose 3D grid (10 x 10 per layer) falling onto the\n"
			"              ground; measured from the release, no settling steps\n"
			"  tower N     square pyramid of N layers of touching boxes of half extent 1, layer i (0 at the\n"
			"              bottom) holding (N - i)^2 boxes, each layer starting %.1f above its rest, so the\n"
			"              tower drops; %d settling steps (%.1f s) run before the measured ones; never sleeps\n"
			"Options:\n"
			"  --steps S             measured steps, 1 ... %ld (default %ld)\n"
			"  --no-sleep            keep every box awake (pyramid, cloud)\n"
			"  --iterations I        solver iterations, 1 ... %ld (default 10)\n"
			"  --solver-mode M       solver-mode bits as one number (default %d)\n"
			"  --stable-order        add the stable row order (bit %d) to the mode\n"
			"  --friction-warmstart  add friction warm starting (bit %d) to the mode\n"
			"  --workers W           solve on W worker threads, 1 ... %ld (default: the calling thread only)\n"
			"  --pitch P             pyramid only: centres in a row P box sizes apart, 1 ... %.0f (default 1,\n"
			"                        touching; 1.01 leaves gaps of 1 %% of a box)\n"
			"  --csv                 print a header line and one row of comma-separated values\n"
			"  --hash                then a line 'state hash: XXXXXXXX', a fingerprint of every box's final\n"
			"                        pose and velocities (equal runs print equal hashes)\n"
			"Figures: median, worst and mean wall time per measured step (ms); contact points in the world at\n"
			"the end; for pyramid and tower, the largest distance of any box centre from its start position\n"
			"and from its settled position (after the settling steps), the height the top box lost since it\n"
			"settled (m) and the first step (counted from 1, settling steps included) after which a box was\n"
			"more than half a box from its start (the tower: from where it settled), or 'never'; the number\n"
			"of boxes whose centre ended below\n"
			"the ground top; and the aligned allocations made inside steps after the first %ld.\n"
			"Exit status: 0 done, 1 aligned blocks left unreleased at the end, 2 bad arguments.\n",
			kPyramidSettleSteps, double(kPyramidSettleSteps * BenchScene::kTimeStep), double(kTowerDropGap),
			kTowerSettleSteps, double(kTowerSettleSteps * BenchScene::kTimeStep), kMaxSteps, kDefaultSteps,
			kMaxIterations, kxContactSolverInfo().m_solverMode, int(STABLE_ROW_ORDER), int(USE_FRICTION_WARMSTARTING),
			kMaxWorkers, kMaxPitch, kWarmUpSteps);
}

// The format must hold exactly one %s, which is filled by what; a fixed message is therefore
// passed as what with the format "%s". The result is the exit status, so callers can return it
// directly.
int usageError(const char* format, const char* what) { return kxUsageError(kProgram, printUsage, format, what); }

// The solver defaults are read from a fresh kxContactSolverInfo, so when no option is given, run()
// writes the engine's own default values back into the world.
struct Options
{
	const SceneDescription* scene = nullptr;
	long n = 0;
	long steps = kDefaultSteps;
	bool maySleep = true;
	bool csv = false;
	bool hash = false;
	long iterations = kxContactSolverInfo().m_numIterations;
	long solverMode = kxContactSolverInfo().m_solverMode;
	long workers = 0;  // 0: the calling thread only
	double pitch = 1.0;
};

// Accepts a number only if strtod consumed something and stopped at the end of the text: "1.01"
// passes, "1.01x" and "" do not. Both limits are inclusive, and a NaN fails the comparisons. The
// output is overwritten even when the result is false.
bool parsePitch(const char* text, double& pitch)
{
	char* end = nullptr;
	pitch = strtod(text, &end);
	return end != text && *end == '\0' && pitch >= 1.0 && pitch <= kMaxPitch;
}

// Returns 0 when the arguments are good, else the exit status.
int parseArguments(int argc, char** argv, Options& options)
{
	const char* positional[2] = {nullptr, nullptr};
	int numPositional = 0;
	// Options and positional arguments may be mixed in any order. Only a leading double dash marks
	// an unknown option, so "-5" is taken as a positional argument and is refused later by the
	// range check on N.
	for (int i = 1; i < argc; i++)
	{
		const char* arg = argv[i];
		// Help ends the process at once, so arguments after it are not examined, though an error
		// in an earlier one has already been reported.
		if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0)
		{
			printUsage(stdout);
			exit(0);
		}
		else if (strcmp(arg, "--steps") == 0)
		{
			if (i + 1 >= argc)
				return usageError("%s needs a value", arg);
			// The increment steps over the value so that the loop does not read it as a positional
			// argument; argv[i] in the error message is then the value, not the option.
			if (!kxParseLong(argv[++i], 1, kMaxSteps, options.steps))
				return usageError("bad step count '%s'", argv[i]);
		}
		else if (strcmp(arg, "--no-sleep") == 0)
			options.maySleep = false;
		else if (strcmp(arg, "--stable-order") == 0)
			options.solverMode |= STABLE_ROW_ORDER;
		else if (strcmp(arg, "--friction-warmstart") == 0)
			options.solverMode |= USE_FRICTION_WARMSTARTING;
		else if (strcmp(arg, "--iterations") == 0 || strcmp(arg, "--solver-mode") == 0 ||
				 strcmp(arg, "--workers") == 0 || strcmp(arg, "--pitch") == 0)
		{
			if (i + 1 >= argc)
				return usageError("%s needs a value", arg);
			// Consumed here once for all four options. --solver-mode stores the whole number while
			// --stable-order and --friction-warmstart OR a bit into it, so these two add to a
			// given mode when they come after it.
			const char* value = argv[++i];
			bool good;
			if (strcmp(arg, "--iterations") == 0)
				good = kxParseLong(value, 1, kMaxIterations, options.iterations);
			else if (strcmp(arg, "--solver-mode") == 0)
				good = kxParseLong(value, 0, 0xffff, options.solverMode);
			else if (strcmp(arg, "--workers") == 0)
				good = kxParseLong(value, 1, kMaxWorkers, options.workers);
			else
				good = parsePitch(value, options.pitch);
			if (!good)
				return usageError("bad value '%s'", value);
		}
		else if (strcmp(arg, "--csv") == 0)
			options.csv = true;
		else if (strcmp(arg, "--hash") == 0)
			options.hash = true;
		else if (arg[0] == '-' && arg[1] == '-')
			return usageError("unknown option '%s'", arg);
		else if (numPositional < 2)
			positional[numPositional++] = arg;
		else
			return usageError("unexpected argument '%s'", arg);
	}
	if (numPositional < 2)
		return usageError("%s", numPositional == 0 ? "SCENE and N are required" : "N is required");

	// Keeps a pointer into the constant table, which outlives every Options.
	for (const SceneDescription& scene : kScenes)
		if (strcmp(positional[0], scene.name) == 0)
			options.scene = &scene;
	if (!options.scene)
		return usageError("unknown scene '%s' (pyramid, cloud or tower)", positional[0]);
	// Bounded so that the box count cannot overflow before it is checked.
	const long largestN = 100000;
	if (!kxParseLong(positional[1], 1, largestN, options.n))
		return usageError("bad N '%s' (a whole number, 1 or more)", positional[1]);
	// This check also makes run()'s narrowing of the box count to int valid.
	if (options.scene->boxCount(options.n) > BenchScene::kMaxBoxes)
		return usageError("N %s makes more boxes than the broadphase holds", positional[1]);
	// Changed in the options themselves, not just in the builder call, so that the report also
	// says that sleep is off.
	if (options.scene->kind == TOWER)
		options.maySleep = false;
	// Comparing with exactly 1.0 is sound because the default and a typed "1" both give that
	// value; an explicit --pitch 1 is therefore accepted for every scene.
	if (options.pitch != 1.0 && options.scene->kind != PYRAMID)
		return usageError("%s", "--pitch is for the pyramid only");
	return 0;
}

// Plain values only, so the results stay valid after run() has destroyed its scene. The drift
// fields are filled for a cloud too; hasDrift tells the printers whether to show them.
struct Figures
{
	int boxes = 0;
	double meanMs = 0;
	double medianMs = 0;
	double worstMs = 0;
	int contacts = 0;
	bool hasDrift = false;
	double driftFromStart = 0;
	double driftFromSettled = 0;
	double topBoxHeightLost = 0;
	long firstStepMovedHalfABox = 0;  // 0: never
	int belowGround = 0;
	int allocationsAfterWarmUp = 0;
	unsigned int stateHash = 0;
};

// Takes a copy because nth_element reorders it, and needs at least one value. For an even count
// the upper middle is averaged with the largest element before it: {4, 1, 3, 2} has middle 2,
// values[2] becomes 3, the largest of the first two is 2, and the median is 2.5.
double median(std::vector<double> values)
{
	const size_t middle = values.size() / 2;
	std::nth_element(values.begin(), values.begin() + middle, values.end());
	double m = values[middle];
	if (values.size() % 2 == 0)
		m = (m + *std::max_element(values.begin(), values.begin() + middle)) / 2;
	return m;
}

// Builds the scene, runs the untimed settling steps, remembers the settled positions, then times
// each measured step and gathers the figures from the final state. The scene is local and is
// destroyed on return, which lets main() compare the aligned block counts afterwards.
Figures run(const Options& options)
{
	const int n = int(options.n);
	const bool tower = options.scene->kind == TOWER;
	BenchScene scene(tower ? kTowerHalfExtent : kPyramidHalfExtent, int(options.scene->boxCount(options.n)));
	kxContactSolverInfo& solverInfo = scene.world()->getSolverInfo();
	solverInfo.m_numIterations = int(options.iterations);
	solverInfo.m_solverMode = int(options.solverMode);
	// With 0 the worker count is never touched, leaving the world to solve on the calling thread.
	if (options.workers > 0)
		scene.world()->setWorkerCount(int(options.workers));
	// Stays 0 for the cloud, so its settled positions are its release positions.
	int settleSteps = 0;
	switch (options.scene->kind)
	{
		case PYRAMID:
			buildPyramid(scene, n, options.maySleep, kxScalar(options.pitch));
			settleSteps = kPyramidSettleSteps;
			break;
		case CLOUD:
			buildCloud(scene, n, options.maySleep);
			break;
		case TOWER:
			buildTower(scene, n, kTowerDropGap, options.maySleep);
			settleSteps = kTowerSettleSteps;
			break;
	}

	Figures figures;
	figures.hasDrift = options.scene->kind != CLOUD;
	// The half extent is half the box size, so the limit is 0.5 for the pyramid and 1 for the
	// tower.
	const kxScalar halfABox = scene.boxHalfExtent();
	long stepsDone = 0;
	// The tower is built to drop: its boxes are watched from where they settled.
	bool watchMoves = figures.hasDrift && !tower;
	// Settling and measured steps share this function, so stepsDone counts both. Allocations are
	// counted from step 61 on: that is the first measured step of a pyramid, still a settling step
	// of a tower (180 of them), and the 61st measured step of a cloud.
	auto stepOnce = [&]()
	{
		const int allocsBefore = gNumAlignedAllocs;
		scene.step();
		stepsDone++;
		if (stepsDone > kWarmUpSteps)
			figures.allocationsAfterWarmUp += gNumAlignedAllocs - allocsBefore;
		// Records only the first crossing; once the field is nonzero, the displacement is no
		// longer computed.
		if (watchMoves && figures.firstStepMovedHalfABox == 0 &&
			(tower ? scene.largestDisplacement() : scene.largestDisplacementFromStart()) > halfABox)
			figures.firstStepMovedHalfABox = stepsDone;
	};

	for (int i = 0; i < settleSteps; i++)
		stepOnce();
	// Must come after the last settling step and before watching starts for the tower, whose
	// displacement is measured from these positions.
	scene.rememberSettledPositions();
	// Switches the watch on for the tower, leaves it on for the pyramid and off for the cloud.
	watchMoves = figures.hasDrift;

	std::vector<double> stepMs;
	// Reserved up front so that the vector does not regrow and copy itself between timed steps.
	stepMs.reserve(size_t(options.steps));
	for (long i = 0; i < options.steps; i++)
	{
		// A steady clock cannot jump when the system time is adjusted, so no duration comes out
		// negative.
		const auto start = std::chrono::steady_clock::now();
		stepOnce();
		const auto stop = std::chrono::steady_clock::now();
		stepMs.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
	}

	figures.boxes = scene.numBoxes();
	double total = 0;
	for (double ms : stepMs)
		total += ms;
	// The parser requires at least one step, so this division, the median and the dereferenced
	// maximum below all have a value to work on.
	figures.meanMs = total / double(stepMs.size());
	figures.medianMs = median(stepMs);
	figures.worstMs = *std::max_element(stepMs.begin(), stepMs.end());
	figures.contacts = scene.numContacts();
	figures.driftFromStart = double(scene.largestDisplacementFromStart());
	figures.driftFromSettled = double(scene.largestDisplacement());
	figures.topBoxHeightLost = double(scene.lastBoxHeightLost());
	figures.belowGround = scene.boxesBelowGround();
	figures.stateHash = scene.stateHash();
	return figures;
}

void printLine(const Options& options, const Figures& f)
{
	printf("%s %ld: %d boxes, %ld steps, sleep %s, %ld iterations, mode %ld, ", options.scene->name, options.n, f.boxes,
		   options.steps, options.maySleep ? "on" : "off", options.iterations, options.solverMode);
	if (options.workers > 0)
		printf("%ld workers, ", options.workers);
	else
		printf("no workers, ");
	if (options.pitch != 1.0)
		printf("pitch %.3f, ", options.pitch);
	printf("median %.3f ms, worst %.3f ms, mean %.3f ms per step, %d contacts, ", f.medianMs, f.worstMs, f.meanMs,
		   f.contacts);
	if (f.hasDrift)
	{
		printf("drift %.4f m from start, %.4f m from settled, top box lost %.4f m, ", f.driftFromStart,
			   f.driftFromSettled, f.topBoxHeightLost);
		if (f.firstStepMovedHalfABox > 0)
			printf("half a box moved at step %ld, ", f.firstStepMovedHalfABox);
		else
			printf("half a box moved never, ");
	}
	// The suffix warns that the times include the cost of assertion checks and should not be
	// compared with those of a build without them.
	printf("%d below ground, %d allocations after step %ld%s\n", f.belowGround, f.allocationsAfterWarmUp, kWarmUpSteps,
		   kxAssertsEnabled() ? " (assertions on)" : "");
}

// Fields without a value (the drift figures of a cloud) are left empty;
// workers 0 means the calling thread only.
void printCsv(const Options& options, const Figures& f)
{
	// The header has 19 columns and the row is printed in three parts of 13, 4 and 2 fields. A
	// change to one must be matched in the other, including the four bare commas that stand for a
	// cloud's empty drift fields.
	printf(
		"scene,n,boxes,steps,sleep,iterations,mode,workers,pitch,median_ms,worst_ms,mean_ms,contacts,"
		"drift_start_m,drift_settled_m,top_lost_m,half_box_step,below_ground,allocs_after_warmup\n");
	printf("%s,%ld,%d,%ld,%s,%ld,%ld,%ld,%.3f,%.4f,%.4f,%.4f,%d,", options.scene->name, options.n, f.boxes,
		   options.steps, options.maySleep ? "on" : "off", options.iterations, options.solverMode, options.workers,
		   options.pitch, f.medianMs, f.worstMs, f.meanMs, f.contacts);
	if (f.hasDrift)
	{
		printf("%.5f,%.5f,%.5f,", f.driftFromStart, f.driftFromSettled, f.topBoxHeightLost);
		if (f.firstStepMovedHalfABox > 0)
			printf("%ld,", f.firstStepMovedHalfABox);
		else
			printf(",");
	}
	else
		printf(",,,,");
	printf("%d,%d\n", f.belowGround, f.allocationsAfterWarmUp);
}
}  // namespace

int main(int argc, char** argv)
{
	Options options;
	if (const int status = parseArguments(argc, argv, options))
		return status;

	// Blocks alive before the run are subtracted, so those still held by static objects are not
	// counted against it: with 5 alive before and 5 after, blocksLeft is 0.
	const int blocksAtStart = gNumAlignedAllocs - gNumAlignedFree;
	const Figures figures = run(options);
	const int blocksLeft = gNumAlignedAllocs - gNumAlignedFree - blocksAtStart;

	if (options.csv)
		printCsv(options, figures);
	else
		printLine(options, figures);
	if (options.hash)
		printf("state hash: %08x\n", figures.stateHash);
	// Checked after the report, so the figures are printed even when the run ends with a failure
	// status.
	if (blocksLeft != 0)
	{
		fprintf(stderr, "%s: error: %d aligned blocks allocated by the run were not released\n", kProgram, blocksLeft);
		return kxFinishOutput(kProgram, kxExitFailure);
	}
	return kxFinishOutput(kProgram, 0);
}
