// A height-field fluid on its own, drawn from the input: grid size and cell
// width, a terrain (a tilted plane with bumps), depths, face velocities, the
// global velocity, gravity and the coupling scales; then up to 120 solver
// steps with displaced volumes handed in and water poured or taken out in
// between, as bodies and scene scripts do. After every step every buffer
// must be finite, every interior surface must be its ground plus its depth
// (the depth taken as zero where negative in an active column), fill ratios
// must lie in [0, 1], the walls must mirror their neighbouring columns, and
// under a scheme that keeps depths non-negative no depth may go below zero.
// A fluid stepped by several workers runs beside a twin stepped by one, and
// the two must agree bit for bit after every step.
//
// The first input byte selects the solver scheme (the byte modulo the number
// of schemes) and the worker count (the rest of it); the other bytes
// describe the fluid. To add a scheme, give it an entry before NUM_SCHEMES,
// a line in kSchemes and a case in selectScheme.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "fluid/kxHfFluid.h"
#include "foundation/kxMinMax.h"

namespace
{
const int kMaxWidthNodes = 40;
// Long enough for four workers to split the rows (a worker needs a block of
// at least a dozen of them).
const int kMaxLengthNodes = 64;
// Finer than any scene: with metres of water a wave crosses several cells
// in a frame, and the stability guard must split the step.
const float kMinCellWidth = 0.05f;
const float kMaxCellWidth = 2.0f;
const float kMaxGroundBump = 3.0f;
const float kMaxDepth = 5.0f;
const float kMaxFaceSpeed = 10.0f;
const float kMaxGlobalSpeed = 5.0f;
// Depth (m) a body may displace from one column in one step, and that a
// script may pour into or take out of it.
const float kMaxDisplacedDepth = 1.0f;
const float kMaxPourDepth = 1.0f;
const int kMaxSteps = 120;
const float kFrameTime = 1.0f / 60.0f;
const int kMaxFuzzWorkers = 4;

// The solver schemes a fluid can run and what each promises about depths.
enum Scheme
{
	SCHEME_DEFAULT,
	SCHEME_CONSERVATIVE,
	NUM_SCHEMES
};

struct SchemeTraits
{
	const char* name;
	// The default scheme may draw a column below empty (a body displacing
	// more than the column holds, a strongly diverging flow). The
	// conservative one limits each column's outflow to what it holds; only
	// the hand-over of displaced volume may take a column below zero.
	bool keepsDepthsNonNegative;
};

const SchemeTraits kSchemes[NUM_SCHEMES] = {
	{"default", false},
	{"conservative", true},
};

// Puts the fluid on the scheme the input asked for; a new fluid runs the
// default one.
void selectScheme(kxHfFluid& fluid, Scheme scheme)
{
	switch (scheme)
	{
		case SCHEME_CONSERVATIVE:
			fluid.setScheme(kxHfFluid::Scheme::Conservative);
			break;
		case SCHEME_DEFAULT:
		default:
			break;
	}
}

using fuzzsupport::draw;

// Byte from the input scaled to [lo, hi]; 0 (so lo) once the input is used up.
float drawByte(FuzzedDataProvider& in, float lo, float hi)
{
	return lo + (hi - lo) * float(in.ConsumeIntegral<uint8_t>()) * (1.0f / 255.0f);
}

struct Run
{
	Scheme scheme;
	int workers;
	int step;
	// Whether displaced volume has been handed over: it may take a column
	// below zero under any scheme.
	bool displaced;
};

[[noreturn]] void fail(const Run& run, const kxHfFluid& fluid, const char* what, int k)
{
	const int w = fluid.getWidthNodes();
	fprintf(stderr,
			"fluid_fuzz (%s scheme, %d workers, %d x %d nodes, cell %g): %s at column %d, row %d after step %d\n",
			kSchemes[run.scheme].name, run.workers, w, fluid.getLengthNodes(), double(fluid.getCellWidth()), what,
			k % w, k / w, run.step);
	abort();
}

void check(const Run& run, const kxHfFluid& fluid)
{
	const int w = fluid.getWidthNodes();
	const int l = fluid.getLengthNodes();
	const kxScalar* height = fluid.getHeightArray();
	const kxScalar* ground = fluid.getGroundArray();
	const kxScalar* eta = fluid.getEtaArray();
	const kxScalar* arrays[] = {
		height, ground, eta, fluid.getVelocityUArray(), fluid.getVelocityVArray(), fluid.getFillRatioArray()};
	for (const kxScalar* values : arrays)
		for (int k = 0; k < w * l; k++)
			if (!std::isfinite(values[k]))
				fail(run, fluid, "non-finite value", k);
	for (int j = 1; j < l - 1; j++)
		for (int i = 1; i < w - 1; i++)
		{
			const int k = fluid.arrayIndex(i, j);
			if (height[k] != ground[k] + eta[k] && height[k] != ground[k] + kxMax(eta[k], kxScalar(0)))
				fail(run, fluid, "surface is not ground plus depth", k);
			if (kSchemes[run.scheme].keepsDepthsNonNegative && !run.displaced && eta[k] < 0)
				fail(run, fluid, "negative depth", k);
			const kxScalar fill = fluid.getFillRatioArray()[k];
			if (fill < 0 || fill > 1)
				fail(run, fluid, "fill ratio outside [0, 1]", k);
		}
	// A step ends with the reflecting walls copying the surface of the
	// column next to them.
	if (run.step == 0)
		return;
	if (w >= 3)
		for (int j = 1; j < l - 1; j++)
			if (height[fluid.arrayIndex(0, j)] != height[fluid.arrayIndex(1, j)] ||
				height[fluid.arrayIndex(w - 1, j)] != height[fluid.arrayIndex(w - 2, j)])
				fail(run, fluid, "wall surface differs from its neighbour", fluid.arrayIndex(0, j));
	if (l >= 3)
		for (int i = 1; i < w - 1; i++)
			if (height[fluid.arrayIndex(i, 0)] != height[fluid.arrayIndex(i, 1)] ||
				height[fluid.arrayIndex(i, l - 1)] != height[fluid.arrayIndex(i, l - 2)])
				fail(run, fluid, "wall surface differs from its neighbour", fluid.arrayIndex(i, 0));
}

// Fails unless the twin stepped by one worker holds the same bits in every
// buffer the step writes.
void checkTwin(const Run& run, const kxHfFluid& fluid, const kxHfFluid& twin)
{
	const int n = fluid.getWidthNodes() * fluid.getLengthNodes();
	const kxScalar* buffers[][2] = {{fluid.getHeightArray(), twin.getHeightArray()},
									{fluid.getEtaArray(), twin.getEtaArray()},
									{fluid.getVelocityUArray(), twin.getVelocityUArray()},
									{fluid.getVelocityVArray(), twin.getVelocityVArray()},
									{fluid.getFillRatioArray(), twin.getFillRatioArray()}};
	for (const auto& pair : buffers)
		for (int k = 0; k < n; k++)
			if (memcmp(&pair[0][k], &pair[1][k], sizeof(kxScalar)) != 0)
				fail(run, fluid, "result differs from one worker's", k);
	for (int k = 0; k < n; k++)
		if (fluid.getFlagsArray()[k] != twin.getFlagsArray()[k])
			fail(run, fluid, "flag differs from one worker's", k);
}

// A fluid as the input describes it, before prep().
struct Setup
{
	int w, l;
	float cellWidth;
	float gravity;
	float globalU, globalV;
	float displacementScale, velocityScale;
	std::vector<float> ground, depth, u, v;
};

Setup drawSetup(FuzzedDataProvider& in)
{
	Setup s;
	s.w = in.ConsumeIntegralInRange<int>(1, kMaxWidthNodes);
	s.l = in.ConsumeIntegralInRange<int>(1, kMaxLengthNodes);
	s.cellWidth = draw(in, kMinCellWidth, kMaxCellWidth);
	s.gravity = in.ConsumeBool() ? -10.0f : draw(in, -20, 0);
	s.globalU = draw(in, -kMaxGlobalSpeed, kMaxGlobalSpeed);
	s.globalV = draw(in, -kMaxGlobalSpeed, kMaxGlobalSpeed);
	s.displacementScale = draw(in, 0, 1);
	s.velocityScale = draw(in, 0, 1);
	// Terrain: a tilted plane with a bump per column; depths and face
	// velocities per column, on every face, the walls' own included.
	// Columns past the end of the input are flat, dry and still.
	const float groundBase = draw(in, -kMaxGroundBump, kMaxGroundBump);
	const float slopeX = draw(in, -0.5f, 0.5f);
	const float slopeZ = draw(in, -0.5f, 0.5f);
	const float depthScale = draw(in, 0, kMaxDepth);
	const float speedScale = draw(in, 0, kMaxFaceSpeed);
	for (int j = 0; j < s.l; j++)
		for (int i = 0; i < s.w; i++)
		{
			s.ground.push_back(groundBase + slopeX * float(i) * s.cellWidth + slopeZ * float(j) * s.cellWidth +
							   drawByte(in, 0, kMaxGroundBump));
			s.depth.push_back(drawByte(in, 0, depthScale));
			s.u.push_back(drawByte(in, -speedScale, speedScale));
			s.v.push_back(drawByte(in, -speedScale, speedScale));
		}
	return s;
}

std::unique_ptr<kxHfFluid> build(const Setup& s, Scheme scheme, int workers)
{
	std::unique_ptr<kxHfFluid> fluid(new kxHfFluid(s.cellWidth, s.w, s.l));
	selectScheme(*fluid, scheme);
	fluid->setWorkerCount(workers);
	fluid->setGravity(s.gravity);
	fluid->setGlobaVelocity(s.globalU, s.globalV);
	fluid->setVolumeDisplacementScale(s.displacementScale);
	fluid->setHorizontalVelocityScale(s.velocityScale);
	for (int k = 0; k < s.w * s.l; k++)
	{
		fluid->getGroundArray()[k] = s.ground[size_t(k)];
		fluid->setFluidHeight(k, s.depth[size_t(k)]);
		fluid->getVelocityUArray()[k] = s.u[size_t(k)];
		fluid->getVelocityVArray()[k] = s.v[size_t(k)];
	}
	fluid->prep();
	return fluid;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	fuzzsupport::silenceStandardOutput();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size == 0)
		return 0;
	Run run{Scheme(data[0] % NUM_SCHEMES), 1 + (data[0] / NUM_SCHEMES) % kMaxFuzzWorkers, 0, false};
	FuzzedDataProvider in(data + 1, size - 1);

	const Setup setup = drawSetup(in);
	const float cellArea = setup.cellWidth * setup.cellWidth;
	std::unique_ptr<kxHfFluid> fluid = build(setup, run.scheme, run.workers);
	std::unique_ptr<kxHfFluid> twin = run.workers > 1 ? build(setup, run.scheme, 1) : nullptr;
	check(run, *fluid);

	const int w = setup.w, l = setup.l;
	const int steps = in.ConsumeIntegralInRange<int>(1, kMaxSteps);
	for (run.step = 1; run.step <= steps; run.step++)
	{
		// Between steps: bodies displace water, scripts pour or drain a
		// column (never more than it holds).
		const int action = in.ConsumeIntegralInRange<int>(0, 3);
		const int i = in.ConsumeIntegralInRange<int>(0, w - 1);
		const int j = in.ConsumeIntegralInRange<int>(0, l - 1);
		const float held = std::fmax(fluid->getEtaArray()[fluid->arrayIndex(i, j)], 0.0f);
		float amount = 0;
		if (action == 1)
			amount = draw(in, 0, kMaxDisplacedDepth) * cellArea;
		else if (action == 2)
			amount = std::fmax(draw(in, -kMaxPourDepth, kMaxPourDepth), -held);
		else if (action == 3)
			amount = draw(in, 0, kMaxDepth);
		run.displaced |= action == 1;
		for (kxHfFluid* f : {fluid.get(), twin.get()})
		{
			if (!f)
				continue;
			if (action == 1)
				f->addDisplaced(i, j, amount);
			else if (action == 2)
				f->addFluidHeight(i, j, amount);
			else if (action == 3)
				f->setFluidHeight(i, j, amount);
			f->predictMotion(kFrameTime);
		}
		check(run, *fluid);
		if (twin)
			checkTwin(run, *fluid, *twin);
	}
	return 0;
}
