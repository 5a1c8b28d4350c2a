// Steps one standard scene with the discrete dynamics world and reports the
// time per step and how well the scene holds together:
//
//   kxbench SCENE N [--steps S] [--no-sleep] [--csv]
//
// Exit status: 0 done, 1 the run did not release every aligned block it
// allocated, 2 bad arguments.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/BenchScene.h"
#include "foundation/kxAlignedAllocator.h"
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
const kxScalar kPyramidHalfExtent = kxScalar(0.5);
const kxScalar kTowerHalfExtent = kxScalar(1);
const kxScalar kTowerDropGap = kxScalar(0.5);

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
	long (*boxCount)(long n);
};

const SceneDescription kScenes[] = {
	{"pyramid", PYRAMID, pyramidBoxCount},
	{"cloud", CLOUD, cloudBoxCount},
	{"tower", TOWER, towerBoxCount},
};

void printUsage(FILE* out)
{
	fprintf(out,
			"usage: %s SCENE N [--steps S] [--no-sleep] [--csv]\n"
			"Steps SCENE with the discrete dynamics world at 1/60 s, 10 solver iterations, gravity 10 m/s^2,\n"
			"on a static ground box whose top is y = 0, and prints one line of figures.\n"
			"Scenes (boxes of mass 1, friction 0.5):\n"
			"  pyramid N   2D pyramid of touching boxes of half extent 0.5, N on the bottom row, resting on\n"
			"              the ground; %d settling steps (%.1f s) run before the measured ones\n"
			"  cloud N     N boxes of half extent 0.5 in a loose 3D grid (10 x 10 per layer) falling onto the\n"
			"              ground; measured from the release, no settling steps\n"
			"  tower N     square pyramid of N layers of touching boxes of half extent 1, layer i (0 at the\n"
			"              bottom) holding (N - i)^2 boxes, each layer starting %.1f above its rest, so the\n"
			"              tower drops; %d settling steps (%.1f s) run before the measured ones; never sleeps\n"
			"Options:\n"
			"  --steps S   measured steps, 1 ... %ld (default %ld)\n"
			"  --no-sleep  keep every box awake (pyramid, cloud)\n"
			"  --csv       print a header line and one row of comma-separated values\n"
			"Figures: mean and median wall time per measured step (ms); contact points in the world at the\n"
			"end; for pyramid and tower, the largest distance of any box centre from its settled position\n"
			"(the position after the settling steps) and the height the top box lost since then (m); the\n"
			"number of boxes whose centre ended below the ground top.\n"
			"Exit status: 0 done, 1 aligned blocks left unreleased at the end, 2 bad arguments.\n",
			kProgram, kPyramidSettleSteps, double(kPyramidSettleSteps * BenchScene::kTimeStep),
			double(kTowerDropGap), kTowerSettleSteps, double(kTowerSettleSteps * BenchScene::kTimeStep), kMaxSteps,
			kDefaultSteps);
}

int usageError(const char* format, const char* what)
{
	return kxUsageError(kProgram, printUsage, format, what);
}

struct Options
{
	const SceneDescription* scene = nullptr;
	long n = 0;
	long steps = kDefaultSteps;
	bool maySleep = true;
	bool csv = false;
};

// Returns 0 when the arguments are good, else the exit status.
int parseArguments(int argc, char** argv, Options& options)
{
	const char* positional[2] = {nullptr, nullptr};
	int numPositional = 0;
	for (int i = 1; i < argc; i++)
	{
		const char* arg = argv[i];
		if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0)
		{
			printUsage(stdout);
			exit(0);
		}
		else if (strcmp(arg, "--steps") == 0)
		{
			if (i + 1 >= argc)
				return usageError("%s needs a value", arg);
			if (!kxParseLong(argv[++i], 1, kMaxSteps, options.steps))
				return usageError("bad step count '%s'", argv[i]);
		}
		else if (strcmp(arg, "--no-sleep") == 0)
			options.maySleep = false;
		else if (strcmp(arg, "--csv") == 0)
			options.csv = true;
		else if (arg[0] == '-' && arg[1] == '-')
			return usageError("unknown option '%s'", arg);
		else if (numPositional < 2)
			positional[numPositional++] = arg;
		else
			return usageError("unexpected argument '%s'", arg);
	}
	if (numPositional < 2)
		return usageError("%s", numPositional == 0 ? "SCENE and N are required" : "N is required");

	for (const SceneDescription& scene : kScenes)
		if (strcmp(positional[0], scene.name) == 0)
			options.scene = &scene;
	if (!options.scene)
		return usageError("unknown scene '%s' (pyramid, cloud or tower)", positional[0]);
	// Bounded so that the box count cannot overflow before it is checked.
	const long largestN = 100000;
	if (!kxParseLong(positional[1], 1, largestN, options.n))
		return usageError("bad N '%s' (a whole number, 1 or more)", positional[1]);
	if (options.scene->boxCount(options.n) > BenchScene::kMaxBoxes)
		return usageError("N %s makes more boxes than the broadphase holds", positional[1]);
	if (options.scene->kind == TOWER)
		options.maySleep = false;
	return 0;
}

struct Figures
{
	int boxes = 0;
	double meanMs = 0;
	double medianMs = 0;
	int contacts = 0;
	bool hasDrift = false;
	double largestDisplacement = 0;
	double topBoxHeightLost = 0;
	int belowGround = 0;
};

double median(std::vector<double> values)
{
	const size_t middle = values.size() / 2;
	std::nth_element(values.begin(), values.begin() + middle, values.end());
	double m = values[middle];
	if (values.size() % 2 == 0)
		m = (m + *std::max_element(values.begin(), values.begin() + middle)) / 2;
	return m;
}

Figures run(const Options& options)
{
	const int n = int(options.n);
	const bool tower = options.scene->kind == TOWER;
	BenchScene scene(tower ? kTowerHalfExtent : kPyramidHalfExtent);
	int settleSteps = 0;
	switch (options.scene->kind)
	{
	case PYRAMID:
		buildPyramid(scene, n, options.maySleep);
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

	for (int i = 0; i < settleSteps; i++)
		scene.step();
	scene.rememberSettledPositions();

	std::vector<double> stepMs;
	stepMs.reserve(size_t(options.steps));
	for (long i = 0; i < options.steps; i++)
	{
		const auto start = std::chrono::steady_clock::now();
		scene.step();
		const auto stop = std::chrono::steady_clock::now();
		stepMs.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
	}

	Figures figures;
	figures.boxes = scene.numBoxes();
	double total = 0;
	for (double ms : stepMs)
		total += ms;
	figures.meanMs = total / double(stepMs.size());
	figures.medianMs = median(stepMs);
	figures.contacts = scene.numContacts();
	figures.hasDrift = options.scene->kind != CLOUD;
	figures.largestDisplacement = double(scene.largestDisplacement());
	figures.topBoxHeightLost = double(scene.lastBoxHeightLost());
	figures.belowGround = scene.boxesBelowGround();
	return figures;
}

void printLine(const Options& options, const Figures& f)
{
	printf("%s %ld: %d boxes, %ld steps, sleep %s, mean %.3f ms, median %.3f ms per step, %d contacts, ",
		   options.scene->name, options.n, f.boxes, options.steps, options.maySleep ? "on" : "off", f.meanMs,
		   f.medianMs, f.contacts);
	if (f.hasDrift)
		printf("largest drift %.4f m, top box lost %.4f m, ", f.largestDisplacement, f.topBoxHeightLost);
	else
		printf("largest drift n/a, top box lost n/a, ");
	printf("%d below ground\n", f.belowGround);
}

// Fields without a value (the drift figures of a cloud) are left empty.
void printCsv(const Options& options, const Figures& f)
{
	printf("scene,n,boxes,steps,sleep,mean_ms,median_ms,contacts,max_drift_m,top_lost_m,below_ground\n");
	printf("%s,%ld,%d,%ld,%s,%.4f,%.4f,%d,", options.scene->name, options.n, f.boxes, options.steps,
		   options.maySleep ? "on" : "off", f.meanMs, f.medianMs, f.contacts);
	if (f.hasDrift)
		printf("%.5f,%.5f,", f.largestDisplacement, f.topBoxHeightLost);
	else
		printf(",,");
	printf("%d\n", f.belowGround);
}
}  // namespace

int main(int argc, char** argv)
{
	Options options;
	if (const int status = parseArguments(argc, argv, options))
		return status;

	const int blocksAtStart = gNumAlignedAllocs - gNumAlignedFree;
	const Figures figures = run(options);
	const int blocksLeft = gNumAlignedAllocs - gNumAlignedFree - blocksAtStart;

	if (options.csv)
		printCsv(options, figures);
	else
		printLine(options, figures);
	if (blocksLeft != 0)
	{
		fprintf(stderr, "%s: error: %d aligned blocks allocated by the run were not released\n", kProgram,
				blocksLeft);
		return kxExitFailure;
	}
	return 0;
}
