// Runs one fluid scene without a window, frame for frame as the demo does
// (the scene's script, then one 1/60 s world step), printing what the demo
// prints: the fluid buffer report, the scene number and one volume line per
// fluid step. For batch runs, regression comparisons and timing.
//
//   hffluid-headless --scene K --frames N [--quiet] [--snapshot FILE]
//                    [--check-finite] [--hash] [--cycle R] [--check-alloc]
//                    [--coupling] [--conservative] [--fluid-workers W]
//
// At the end it reports the physics time per frame (median and worst) and
// the numbers of rigid bodies and fluids in the world. Memory stays bounded
// whatever the arguments: the median is taken over at most the first
// kMaxTimedFrames frames, and the rounds of a cycle are limited, since every
// scene change keeps the shapes of the scene left until exit (as the demo
// does).
//
// With --cycle the run goes round all scenes R times, starting at scene K,
// N frames each, changing scenes with the same reset the demo's scene keys
// use. --check-alloc checks at exit, after
// everything is deleted, that every aligned block was freed and no contact
// manifold is left. --coupling switches the fluid world's body coupling on
// (bodies float, push water aside and rest on the fluid's ground) before the
// first frame. --conservative steps every fluid with the mass-conserving
// scheme (kxHfFluid::Scheme::Conservative), --fluid-workers with W threads
// (the same results for any W).
//
// Exit status: 0 done, 1 a non-finite value was found, the snapshot could not
// be written, something was not released or standard output could not be
// written, 2 bad arguments.

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "collision/dispatch/kxCollisionDispatcher.h"
#include "dynamics/kxRigidBody.h"
#include "fluid/kxHfFluid.h"
#include "fluid/kxHfFluidRigidDynamicsWorld.h"
#include "fluid/scenes/kxHfFluidSceneHost.h"
#include "fluid/scenes/kxHfFluidScenes.h"
#include "fluid/kxWorldStateHash.h"
#include "foundation/kxAlignedAllocator.h"
#include "tools/kxCommandLine.h"
#include "foundation/kxDefaultSerializer.h"

namespace
{
const char* const kProgram = "hffluid-headless";
// Buffer of the world snapshot, as the demo's '=' key uses.
const int kSnapshotBufferSize = 5242880;
// Frame times kept for the median (8 MiB of them); the worst time and the
// frame count cover every frame.
const size_t kMaxTimedFrames = size_t(1) << 20;
// Rounds of --cycle: each round leaves about 30 KB of scene shapes behind.
const long kMaxCycleRounds = 1000;

void printUsage(FILE* out)
{
	fprintf(out,
			"usage: %s --scene K --frames N [--quiet] [--snapshot FILE] [--check-finite] [--hash]\n"
			"       [--cycle R] [--check-alloc] [--coupling] [--conservative] [--fluid-workers W]\n"
			"  --scene K        scene to run, 0 ... %d\n"
			"  --frames N       number of frames (N >= 0), each the scene's script and one 1/60 s step\n"
			"  --quiet          leave out the volume lines of the fluid steps\n"
			"  --snapshot FILE  write the world snapshot to FILE at the end\n"
			"  --check-finite   after every frame, check every body and fluid value; stop at the first\n"
			"                   non-finite one and say where it is\n"
			"  --hash           print a hash of the final state (bodies' poses and velocities,\n"
			"                   fluids' heights and velocities)\n"
			"  --cycle R        go round all %d scenes R times (R <= %ld) from scene K on, N frames\n"
			"                   each, with a scene reset at every change\n"
			"  --check-alloc    at exit check that every aligned block was freed and no contact\n"
			"                   manifold is left\n"
			"  --coupling       couple bodies and fluids both ways (buoyancy, drag, displaced water,\n"
			"                   solid fluid ground)\n"
			"  --conservative   step the fluids with the mass-conserving scheme\n"
			"  --fluid-workers W  step each fluid with W threads, 1 ... %d (same results for any W)\n",
			kProgram, kHfFluidNumScenes - 1, kHfFluidNumScenes, kMaxCycleRounds, kxHfFluid::kMaxWorkers);
}

int usageError(const char* format, const char* what) { return kxUsageError(kProgram, printUsage, format, what); }

// A whole number out of 1 ... largest: the message names the range.
int countError(const char* counted, const char* what, long largest)
{
	char format[96];
	snprintf(format, sizeof(format), "bad number of %s '%%s' (a whole number from 1 to %ld)", counted, largest);
	return usageError(format, what);
}

struct Options
{
	long scene = -1;
	long frames = -1;
	long cycleRounds = 0;
	long fluidWorkers = 1;
	bool quiet = false;
	bool checkAlloc = false;
	bool checkFinite = false;
	bool hash = false;
	bool coupling = false;
	bool conservative = false;
	const char* snapshotFile = nullptr;
};

// Returns 0 when the arguments are good, else the exit status.
int parseArguments(int argc, char** argv, Options& options)
{
	for (int i = 1; i < argc; i++)
	{
		const char* arg = argv[i];
		const bool takesValue = strcmp(arg, "--scene") == 0 || strcmp(arg, "--frames") == 0 ||
								strcmp(arg, "--snapshot") == 0 || strcmp(arg, "--cycle") == 0 ||
								strcmp(arg, "--fluid-workers") == 0;
		if (takesValue && i + 1 >= argc)
			return usageError("%s needs a value", arg);
		if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0)
		{
			printUsage(stdout);
			exit(kxFinishOutput(kProgram, 0));
		}
		else if (strcmp(arg, "--scene") == 0)
		{
			if (!kxParseLong(argv[++i], 0, kHfFluidNumScenes - 1, options.scene))
				return usageError("unknown scene '%s'", argv[i]);
		}
		else if (strcmp(arg, "--frames") == 0)
		{
			if (!kxParseLong(argv[++i], 0, INT_MAX, options.frames))
				return usageError("bad frame count '%s' (a whole number, 0 or more)", argv[i]);
		}
		else if (strcmp(arg, "--cycle") == 0)
		{
			if (!kxParseLong(argv[++i], 1, kMaxCycleRounds, options.cycleRounds))
				return countError("rounds", argv[i], kMaxCycleRounds);
		}
		else if (strcmp(arg, "--fluid-workers") == 0)
		{
			if (!kxParseLong(argv[++i], 1, kxHfFluid::kMaxWorkers, options.fluidWorkers))
				return countError("fluid workers", argv[i], kxHfFluid::kMaxWorkers);
		}
		else if (strcmp(arg, "--check-alloc") == 0)
			options.checkAlloc = true;
		else if (strcmp(arg, "--snapshot") == 0)
			options.snapshotFile = argv[++i];
		else if (strcmp(arg, "--quiet") == 0)
			options.quiet = true;
		else if (strcmp(arg, "--check-finite") == 0)
			options.checkFinite = true;
		else if (strcmp(arg, "--hash") == 0)
			options.hash = true;
		else if (strcmp(arg, "--coupling") == 0)
			options.coupling = true;
		else if (strcmp(arg, "--conservative") == 0)
			options.conservative = true;
		else
			return usageError("unknown argument '%s'", arg);
	}
	if (options.scene < 0)
		return usageError("%s is required", "--scene");
	if (options.frames < 0)
		return usageError("%s is required", "--frames");
	return 0;
}

// Sends standard output to /dev/null between begin and end (for the volume
// lines the fluid steps print).
class StdoutSilencer
{
public:
	StdoutSilencer() : m_devNull(open("/dev/null", O_WRONLY)), m_saved(dup(STDOUT_FILENO)) {}
	~StdoutSilencer()
	{
		close(m_devNull);
		close(m_saved);
	}
	void begin()
	{
		fflush(stdout);
		dup2(m_devNull, STDOUT_FILENO);
	}
	void end()
	{
		fflush(stdout);
		dup2(m_saved, STDOUT_FILENO);
	}

private:
	int m_devNull;
	int m_saved;
};

bool finite(const kxVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

// Reports the first non-finite value of a fluid array, if any.
bool checkFluidArray(const kxHfFluid& fluid, int fluidIndex, const char* name, const kxScalar* values, long long frame)
{
	const int w = fluid.getWidthNodes();
	const int n = w * fluid.getLengthNodes();
	for (int k = 0; k < n; k++)
		if (!std::isfinite(values[k]))
		{
			fprintf(stderr, "%s: frame %lld: fluid %d: %s at column %d, row %d is %f\n", kProgram, frame, fluidIndex,
					name, k % w, k / w, double(values[k]));
			return false;
		}
	return true;
}

// Checks every rigid body's pose and velocities and every fluid buffer;
// reports the first non-finite value on standard error.
bool checkFinite(const kxHfFluidRigidDynamicsWorld& world, long long frame)
{
	const kxAlignedObjectArray<kxCollisionObject*>& objects = world.getCollisionObjectArray();
	for (int i = 0; i < objects.size(); i++)
	{
		const kxRigidBody* body = kxRigidBody::upcast(objects[i]);
		if (!body)
			continue;
		const kxMatrix3x3& basis = body->getWorldTransform().getBasis();
		const char* what = nullptr;
		if (!finite(body->getWorldTransform().getOrigin()))
			what = "position";
		else if (!finite(basis[0]) || !finite(basis[1]) || !finite(basis[2]))
			what = "orientation";
		else if (!finite(body->getLinearVelocity()))
			what = "linear velocity";
		else if (!finite(body->getAngularVelocity()))
			what = "angular velocity";
		if (what)
		{
			fprintf(stderr, "%s: frame %lld: rigid body (world object %d): non-finite %s\n", kProgram, frame, i, what);
			return false;
		}
	}
	const kxAlignedObjectArray<kxHfFluid*>& fluids = world.getHfFluids();
	for (int f = 0; f < fluids.size(); f++)
	{
		const kxHfFluid& fluid = *fluids[f];
		if (!checkFluidArray(fluid, f, "height", fluid.getHeightArray(), frame) ||
			!checkFluidArray(fluid, f, "ground", fluid.getGroundArray(), frame) ||
			!checkFluidArray(fluid, f, "depth", fluid.getEtaArray(), frame) ||
			!checkFluidArray(fluid, f, "x velocity", fluid.getVelocityUArray(), frame) ||
			!checkFluidArray(fluid, f, "z velocity", fluid.getVelocityVArray(), frame) ||
			!checkFluidArray(fluid, f, "fill ratio", fluid.getFillRatioArray(), frame))
			return false;
	}
	return true;
}

int countRigidBodies(const kxHfFluidRigidDynamicsWorld& world)
{
	const kxAlignedObjectArray<kxCollisionObject*>& objects = world.getCollisionObjectArray();
	int count = 0;
	for (int i = 0; i < objects.size(); i++)
		if (kxRigidBody::upcast(objects[i]))
			count++;
	return count;
}

bool writeSnapshot(kxHfFluidRigidDynamicsWorld& world, const char* fileName)
{
	kxDefaultSerializer* serializer = new kxDefaultSerializer(kSnapshotBufferSize);
	world.serialize(serializer);
	const bool written = serializer->writeToFile(fileName);
	delete serializer;
	return written;
}

// frameMs holds the times of the first frames (at most kMaxTimedFrames);
// worst and numFrames cover all of them.
void printTimes(std::vector<double>& frameMs, double worst, long long numFrames)
{
	if (frameMs.empty())
	{
		printf("physics time per frame: no frames run\n");
		return;
	}
	const size_t middle = frameMs.size() / 2;
	std::nth_element(frameMs.begin(), frameMs.begin() + middle, frameMs.end());
	double median = frameMs[middle];
	if (frameMs.size() % 2 == 0)
		median = (median + *std::max_element(frameMs.begin(), frameMs.begin() + middle)) / 2;
	printf("physics time per frame: median %.3f ms, worst %.3f ms (%lld frames", median, worst, numFrames);
	if (numFrames > (long long)frameMs.size())
		printf("; median of the first %zu", frameMs.size());
	printf(")\n");
}
}  // namespace

int main(int argc, char** argv)
{
	// Lines reach a pipe or log file as they are printed.
	setvbuf(stdout, nullptr, _IOLBF, 0);

	Options options;
	if (const int status = parseArguments(argc, argv, options))
		return status;

	current_demo = unsigned(options.scene);
	kxHfFluidSceneHost* host = new kxHfFluidSceneHost;
	host->startScenes();
	kxHfFluidRigidDynamicsWorld& world = *host->getHfFluidDynamicsWorld();
	world.setBodyCoupling(options.coupling);
	host->setFluidScheme(options.conservative ? kxHfFluid::Scheme::Conservative : kxHfFluid::Scheme::Advective);
	host->setFluidWorkerCount(int(options.fluidWorkers));

	int status = 0;
	if (options.checkFinite && !checkFinite(world, 0))
		status = kxExitFailure;

	StdoutSilencer silencer;
	std::vector<double> frameMs;
	double worstMs = 0;
	const long visits = options.cycleRounds > 0 ? options.cycleRounds * kHfFluidNumScenes : 1;
	frameMs.reserve(std::min(size_t(options.frames) * size_t(visits), kMaxTimedFrames));
	// Frames are numbered on through the scene changes of a cycle.
	long long frame = 0;
	for (long visit = 0; status == 0 && visit < visits; visit++)
	{
		if (visit > 0)
		{
			current_demo = (current_demo + 1) % kHfFluidNumScenes;
			host->resetScene();
			if (options.checkFinite && !checkFinite(world, frame))
				status = kxExitFailure;
		}
		for (long k = 0; status == 0 && k < options.frames; k++)
		{
			frame++;
			if (options.quiet)
				silencer.begin();
			const auto start = std::chrono::steady_clock::now();
			host->stepCurrentScene();
			const auto stop = std::chrono::steady_clock::now();
			if (options.quiet)
				silencer.end();
			const double ms = std::chrono::duration<double, std::milli>(stop - start).count();
			worstMs = std::max(worstMs, ms);
			if (frameMs.size() < kMaxTimedFrames)
				frameMs.push_back(ms);

			if (options.checkFinite && !checkFinite(world, frame))
				status = kxExitFailure;
		}
	}

	printTimes(frameMs, worstMs, frame);
	printf("rigid bodies: %d (ground included), fluids: %d\n", countRigidBodies(world), world.getHfFluids().size());
	if (options.hash)
		printf("state hash: %08x\n", kxHashWorldState(world));
	if (options.snapshotFile && !writeSnapshot(world, options.snapshotFile))
		status = kxExitFailure;

	delete host;
	if (options.checkAlloc)
	{
		if (gNumAlignedAllocs != gNumAlignedFree || gNumManifold != 0)
		{
			fprintf(stderr, "%s: at exit %d aligned blocks were allocated and %d freed, %d manifolds are left\n",
					kProgram, gNumAlignedAllocs, gNumAlignedFree, gNumManifold);
			status = kxExitFailure;
		}
		else
			printf("aligned blocks: %d allocated, all freed; no manifold left\n", gNumAlignedAllocs);
	}
	return kxFinishOutput(kProgram, status);
}
