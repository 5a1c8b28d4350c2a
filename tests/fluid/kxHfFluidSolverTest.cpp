// One solver step and its stages: rest, spreading, volume hand-over, walls,
// wet/dry classification, the volume report, and the wave speed that follows
// from the linearised update equations.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "fluid/kxHfFluid.h"
#include "foundation/kxAlignedAllocator.h"

namespace
{
const kxScalar kStep = 1.0f / 60.0f;

std::unique_ptr<kxHfFluid> makeFluid(kxScalar cellWidth, int w, int l)
{
	testing::internal::CaptureStdout();
	std::unique_ptr<kxHfFluid> fluid(new kxHfFluid(cellWidth, w, l));
	testing::internal::GetCapturedStdout();
	return fluid;
}

// A prepared pool: every column holds `depth` over flat ground `ground`.
std::unique_ptr<kxHfFluid> makePool(kxScalar cellWidth, int w, int l, kxScalar depth, kxScalar ground = 0)
{
	std::unique_ptr<kxHfFluid> fluid = makeFluid(cellWidth, w, l);
	for (int k = 0; k < w * l; k++)
	{
		fluid->getGroundArray()[k] = ground;
		fluid->setFluidHeight(k, depth);
	}
	fluid->prep();
	return fluid;
}

// Runs steps and returns what they printed.
std::string step(kxHfFluid& fluid, int steps, kxScalar dt = kStep)
{
	testing::internal::CaptureStdout();
	for (int n = 0; n < steps; n++)
		fluid.predictMotion(dt);
	return testing::internal::GetCapturedStdout();
}

double totalDepth(const kxHfFluid& fluid)
{
	double sum = 0;
	for (int k = 0; k < fluid.getWidthNodes() * fluid.getLengthNodes(); k++)
		sum += fluid.getEtaArray()[k];
	return sum;
}
}  // namespace

TEST(kxHfFluidSolver, FlatRestingPoolStaysExactlyAtRestWithoutAllocating)
{
	std::unique_ptr<kxHfFluid> fluid = makePool(0.5f, 20, 16, 2.0f, 1.5f);
	const unsigned int restingHash = fluid->hashState();
	const std::vector<kxScalar> eta(fluid->getEtaArray(), fluid->getEtaArray() + 20 * 16);

	const int allocsBefore = gNumAlignedAllocs;
	const std::string out = step(*fluid, 30);
	EXPECT_EQ(gNumAlignedAllocs, allocsBefore);

	EXPECT_EQ(fluid->hashState(), restingHash);
	for (int k = 0; k < 20 * 16; k++)
	{
		ASSERT_EQ(fluid->getEtaArray()[k], eta[k]) << k;
		ASSERT_EQ(fluid->getVelocityUArray()[k], 0.0f) << k;
		ASSERT_EQ(fluid->getVelocityVArray()[k], 0.0f) << k;
	}
	// 320 columns of depth 2 on 0.25 m^2: 160 m^3. One line per step; every
	// delta after the first is zero.
	int lines = 0;
	for (size_t pos = 0; pos < out.size(); lines++)
	{
		const size_t end = out.find('\n', pos);
		ASSERT_NE(end, std::string::npos);
		const std::string line = out.substr(pos, end - pos);
		if (lines > 0)
		{
			EXPECT_EQ(line, "volume = 160.000000 volume delta = 0.000000");
		}
		pos = end + 1;
	}
	EXPECT_EQ(lines, 30);
}

TEST(kxHfFluidSolver, VolumeReportIsTakenAgainstTheSharedRunningTotal)
{
	std::unique_ptr<kxHfFluid> a = makePool(1.0f, 2, 2, 2.0f);   // 8 m^3
	std::unique_ptr<kxHfFluid> b = makePool(0.5f, 4, 3, 1.0f);   // 3 m^3
	kxHfFluid::total_volume = 1.0f;
	testing::internal::CaptureStdout();
	a->debugTests();
	b->debugTests();
	b->debugTests();
	EXPECT_EQ(testing::internal::GetCapturedStdout(),
			  "volume = 8.000000 volume delta = 7.000000\n"
			  "volume = 3.000000 volume delta = -5.000000\n"
			  "volume = 3.000000 volume delta = 0.000000\n");
	EXPECT_EQ(kxHfFluid::total_volume, 3.0f);
}

TEST(kxHfFluidSolver, RaisedColumnSpreadsOutwardsAndFalls)
{
	const int w = 21, l = 21, c = 10;
	std::unique_ptr<kxHfFluid> fluid = makeFluid(0.5f, w, l);
	for (int k = 0; k < w * l; k++)
		fluid->setFluidHeight(k, 1.0f);
	fluid->setFluidHeight(c, c, 1.5f);
	fluid->prep();
	const int k = fluid->arrayIndex(c, c);
	const kxScalar* u = fluid->getVelocityUArray();
	const kxScalar* v = fluid->getVelocityVArray();

	step(*fluid, 1);
	// Faces of the raised column point away from it.
	EXPECT_GT(u[k + 1], 0.0f);
	EXPECT_LT(u[k], 0.0f);
	EXPECT_GT(v[k + w], 0.0f);
	EXPECT_LT(v[k], 0.0f);
	// Faces elsewhere have not moved yet.
	EXPECT_EQ(u[k + 2], 0.0f);
	EXPECT_EQ(v[k + 2 * w], 0.0f);

	kxScalar previous = fluid->getHeightArray()[k];
	EXPECT_EQ(previous, 1.5f);  // the first step only sets the faces moving
	for (int n = 0; n < 4; n++)
	{
		step(*fluid, 1);
		EXPECT_LT(fluid->getHeightArray()[k], previous) << "step " << n + 2;
		previous = fluid->getHeightArray()[k];
	}
	// The spreading is the same along x and z (up to the order in which the
	// advections run, a second-order effect).
	const kxScalar* h = fluid->getHeightArray();
	for (int d = 1; d <= 3; d++)
	{
		const kxScalar alongX = h[k + d] - 1.0f;
		const kxScalar alongZ = h[k + d * w] - 1.0f;
		EXPECT_GT(alongX, 0.0f) << d;
		EXPECT_NEAR(alongZ, alongX, 0.02f * alongX) << d;
	}
}

TEST(kxHfFluidSolver, DisplacedVolumeHandOverIsExactAndReversible)
{
	// Cell width 0.5, V = 0.25: 0.25 / 0.25 * 0.5 = 0.5 m leaves the column,
	// 0.125 m reaches each diagonal neighbour; all exact in float.
	const int w = 7, l = 6;
	std::unique_ptr<kxHfFluid> fluid = makePool(0.5f, w, l, 1.0f);
	const double before = totalDepth(*fluid);
	const kxScalar* eta = fluid->getEtaArray();
	const int k = fluid->arrayIndex(3, 2);

	EXPECT_EQ(fluid->getDisplacedIndex(), 0);
	fluid->addDisplaced(3, 2, 0.25f);
	fluid->transferDisplaced(kStep);
	EXPECT_EQ(fluid->getDisplacedIndex(), 1);
	EXPECT_EQ(eta[k], 0.5f);
	for (int d : {-w - 1, -w + 1, w - 1, w + 1})
		EXPECT_EQ(eta[k + d], 1.125f) << d;
	for (int d : {-1, 1, -w, w})
		EXPECT_EQ(eta[k + d], 1.0f) << d;
	EXPECT_EQ(totalDepth(*fluid), before);

	// The same volume held for another step moves nothing more.
	fluid->addDisplaced(3, 2, 0.25f);
	fluid->transferDisplaced(kStep);
	EXPECT_EQ(fluid->getDisplacedIndex(), 0);
	EXPECT_EQ(eta[k], 0.5f);

	// Once the body has gone, the fluid flows back.
	fluid->transferDisplaced(kStep);
	for (int n = 0; n < w * l; n++)
		ASSERT_EQ(eta[n], 1.0f) << n;

	// Columns next to the wall ring hand nothing over.
	fluid->addDisplaced(1, 3, 0.25f);
	fluid->addDisplaced(w - 2, 3, 0.25f);
	fluid->transferDisplaced(kStep);
	for (int n = 0; n < w * l; n++)
		ASSERT_EQ(eta[n], 1.0f) << n;
}

TEST(kxHfFluidSolver, DisplacedIndexTogglesOnEveryGridSize)
{
	const struct
	{
		int w, l;
	} grids[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {1, 7}, {7, 1}, {2, 9}, {9, 3}};
	for (const auto& g : grids)
	{
		SCOPED_TRACE(testing::Message() << g.w << " x " << g.l);
		std::unique_ptr<kxHfFluid> fluid = makePool(0.5f, g.w, g.l, 1.0f);
		fluid->addDisplaced(g.w / 2, g.l / 2, 0.1f);
		step(*fluid, 1);
		EXPECT_EQ(fluid->getDisplacedIndex(), 1);
		step(*fluid, 1);
		EXPECT_EQ(fluid->getDisplacedIndex(), 0);
		for (int k = 0; k < g.w * g.l; k++)
			ASSERT_TRUE(std::isfinite(fluid->getHeightArray()[k])) << k;
	}
}

TEST(kxHfFluidSolver, ReflectingWallsCopyTheSurfaceAndStopTheirFaces)
{
	const int w = 9, l = 7;
	std::unique_ptr<kxHfFluid> fluid = makeFluid(0.5f, w, l);
	for (int j = 0; j < l; j++)
		for (int i = 0; i < w; i++)
			fluid->setFluidHeight(i, j, 1.0f + 0.1f * i + 0.05f * j * j);  // sloshes everywhere
	fluid->prep();
	step(*fluid, 5);

	const kxScalar* h = fluid->getHeightArray();
	const kxScalar* u = fluid->getVelocityUArray();
	const kxScalar* v = fluid->getVelocityVArray();
	auto at = [&](int i, int j) { return fluid->arrayIndex(i, j); };
	for (int j = 0; j < l; j++)
	{
		EXPECT_EQ(h[at(0, j)], h[at(1, j)]) << j;
		EXPECT_EQ(h[at(w - 1, j)], h[at(w - 2, j)]) << j;
		EXPECT_EQ(u[at(1, j)], 0.0f);
		EXPECT_EQ(u[at(w - 2, j)], 0.0f);
		EXPECT_EQ(u[at(w - 1, j)], 0.0f);
		EXPECT_EQ(v[at(0, j)], 0.0f);
		EXPECT_EQ(v[at(w - 1, j)], 0.0f);
	}
	for (int i = 0; i < w; i++)
	{
		EXPECT_EQ(h[at(i, 0)], h[at(i, 1)]) << i;
		EXPECT_EQ(h[at(i, l - 1)], h[at(i, l - 2)]) << i;
		EXPECT_EQ(v[at(i, 1)], 0.0f);
		EXPECT_EQ(v[at(i, l - 2)], 0.0f);
		EXPECT_EQ(v[at(i, l - 1)], 0.0f);
		EXPECT_EQ(u[at(i, 0)], 0.0f);
		EXPECT_EQ(u[at(i, l - 1)], 0.0f);
	}
	// Interior faces did move.
	EXPECT_NE(u[at(4, 3)], 0.0f);
	EXPECT_NE(v[at(4, 3)], 0.0f);
}

TEST(kxHfFluidSolver, AbsorbingWallsUseTheNeighboursWaveSpeedAndSurviveNegativeDepth)
{
	// Neighbour depth 0.4 under gravity 10: wave speed 2 m/s, over dt 0.25
	// that is 0.5 against 1 / cell width = 2. The other buffer holds the
	// prepared surface 1, the live one 2: (2 * 1 + 0.5 * 2) / 2.5 = 1.2.
	// A negative depth carries no wave: the wall takes the other surface.
	const int w = 6, l = 5;
	void (kxHfFluid::*walls[])(kxScalar) = {&kxHfFluid::setAbsorbBoundaryLeft, &kxHfFluid::setAbsorbBoundaryRight,
											&kxHfFluid::setAbsorbBoundaryTop, &kxHfFluid::setAbsorbBoundaryBottom};
	// Wall cell k of each edge and the column next to it.
	auto wallCell = [&](int wall, int n) {
		switch (wall)
		{
			case 0: return n * w;
			case 1: return n * w + w - 1;
			case 2: return (l - 1) * w + n;
			default: return n;
		}
	};
	const int inward[] = {1, -1, -w, w};
	const int edgeLength[] = {l, l, w, w};
	const struct
	{
		kxScalar depth, ground, expectedWall;
	} cases[] = {{0.4f, 0.6f, 1.2f}, {-0.4f, 0.6f, 0.2f}};
	for (const auto& c : cases)
		for (int wall = 0; wall < 4; wall++)
		{
			SCOPED_TRACE(testing::Message() << "wall " << wall << " depth " << c.depth);
			std::unique_ptr<kxHfFluid> fluid = makePool(0.5f, w, l, c.depth, c.ground);
			for (int k = 0; k < w * l; k++)
			{
				fluid->getHeightArray()[k] = 2.0f;
				fluid->getVelocityUArray()[k] = 0.3f;
				fluid->getVelocityVArray()[k] = -0.3f;
			}
			(fluid.get()->*walls[wall])(0.25f);
			for (int n = 0; n < edgeLength[wall]; n++)
			{
				const int k = wallCell(wall, n);
				EXPECT_NEAR(fluid->getHeightArray()[k], c.expectedWall, 1e-6f) << n;
				EXPECT_EQ(fluid->getVelocityUArray()[k + inward[wall]], 0.0f) << n;
				EXPECT_EQ(fluid->getVelocityVArray()[k + inward[wall]], 0.0f) << n;
			}
		}
}

TEST(kxHfFluidSolver, DryCellIsSwitchedOffAndLeftAloneByAdvection)
{
	// Depth 0 at (3, 3); its diagonal neighbours hold 0.015 < 0.02, so
	// etaMax = 0.0075 < 0.01 and the cell's surface is below hmin.
	const int w = 7, l = 7;
	std::unique_ptr<kxHfFluid> fluid = makeFluid(0.5f, w, l);
	for (int k = 0; k < w * l; k++)
		fluid->setFluidHeight(k, 0.015f);
	fluid->setFluidHeight(3, 3, 0.0f);
	kxScalar* u = fluid->getVelocityUArray();
	kxScalar* v = fluid->getVelocityVArray();
	for (int j = 0; j < l; j++)
		for (int i = 0; i < w; i++)
		{
			u[fluid->arrayIndex(i, j)] = 0.4f + 0.1f * i + 0.2f * j;
			v[fluid->arrayIndex(i, j)] = -0.3f + 0.15f * i - 0.1f * j;
		}
	fluid->prep();
	const int k = fluid->arrayIndex(3, 3);
	ASSERT_EQ(fluid->getFlagsArray()[k], 0);
	EXPECT_EQ(fluid->getFillRatioArray()[k], 0.0f);

	const kxScalar u0 = u[k], v0 = v[k];
	const kxScalar neighbourU = u[k + 1];
	fluid->advectEta(0.2f);
	fluid->advectVelocityU(0.2f);
	fluid->advectVelocityV(0.2f);
	EXPECT_EQ(fluid->getEtaArray()[k], 0.0f);
	EXPECT_EQ(u[k], u0);
	EXPECT_EQ(v[k], v0);
	// A wet neighbour in the same flow is carried.
	ASSERT_EQ(fluid->getFlagsArray()[k + 1], 1);
	EXPECT_NE(u[k + 1], neighbourU);

	// Level with its neighbours counts as not above them: an emptied pool
	// goes dry everywhere inside, while the wall ring keeps its flags.
	std::unique_ptr<kxHfFluid> empty = makeFluid(0.5f, 5, 4);
	for (int n = 0; n < 5 * 4; n++)
	{
		empty->getGroundArray()[n] = 2.0f;
		empty->setFluidHeight(n, 0.0f);
	}
	empty->prep();
	for (int j = 0; j < 4; j++)
		for (int i = 0; i < 5; i++)
		{
			const bool wall = i == 0 || j == 0 || i == 4 || j == 3;
			EXPECT_EQ(empty->getFlagsArray()[empty->arrayIndex(i, j)], wall ? 1 : 0) << i << "," << j;
		}
}

TEST(kxHfFluidSolver, FillRatioMeasuresTheColumnAgainstItsDiagonals)
{
	// Column (1, 1) of a 3 x 3 grid; corners (0, 0) and (2, 2) at `high`,
	// corners (0, 2) and (2, 0) at `low`, the edge cells at `high`.
	const struct
	{
		kxScalar centre, high, low, expectedRatio;
	} cases[] = {
		{1.5f, 1.0f, 1.0f, 1.0f},          // above hmax = 0.001 + 1.25
		{1.002f, 1.004f, 1.0f, 1.0f / 3},  // hmin 1.001, hmax 1.004
		{0.5f, 1.0f, 1.0f, 0.0f},          // wet pit below every corner: clamped to 0
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(testing::Message() << "centre " << c.centre);
		std::unique_ptr<kxHfFluid> fluid = makeFluid(1.0f, 3, 3);
		for (int k = 0; k < 9; k++)
			fluid->setFluidHeight(k, c.high);
		fluid->setFluidHeight(0, 2, c.low);
		fluid->setFluidHeight(2, 0, c.low);
		fluid->setFluidHeight(1, 1, c.centre);
		fluid->prep();
		EXPECT_EQ(fluid->getFlagsArray()[4], 1);
		EXPECT_NEAR(fluid->getFillRatioArray()[4], c.expectedRatio, 1e-3f);
	}
}

TEST(kxHfFluidSolver, SmallBumpTravelsAtTheLinearWaveSpeed)
{
	// Linearised about a uniform depth H, the height update reads
	// d(eta)/dt = -0.5 H div(u) and the velocity update du/dt = g grad(h),
	// so eta obeys the wave equation with speed sqrt(0.5 |g| H): for
	// H = 5 and g = -10 that is 5 m/s, 20 cells per second at 0.25 m.
	//
	// A ridge of Gaussian section (sigma 4 cells, amplitude 0.2% of H),
	// uniform along z, splits into two pulses. The centroid of the
	// disturbance right of the start moves at the long-wave limit of the
	// discrete dispersion relation, which for this staggered forward-backward
	// scheme is exactly the continuum speed; what is left is nonlinear (of
	// order amplitude / H, 0.2%) and the numerical diffusion of the
	// semi-Lagrangian steps, which scales with the tiny flow speed. 1% holds
	// all of that with room (0.1% is typical), while a wrong factor anywhere in either update
	// (say g H or a missing 0.5) is off by 40% or more.
	const int w = 240, l = 5, centre = 120;
	const kxScalar cellWidth = 0.25f, depth = 5.0f, amplitude = 0.01f, sigma = 4.0f;
	std::unique_ptr<kxHfFluid> fluid = makeFluid(cellWidth, w, l);
	for (int j = 0; j < l; j++)
		for (int i = 0; i < w; i++)
		{
			const kxScalar x = kxScalar(i - centre) / sigma;
			fluid->setFluidHeight(i, j, depth + amplitude * std::exp(-0.5f * x * x));
		}
	fluid->prep();

	auto centroid = [&]() {
		const kxScalar* eta = fluid->getEtaArray();
		double moment = 0, mass = 0;
		for (int i = centre + 1; i < w; i++)
		{
			const double excess = eta[fluid->arrayIndex(i, 2)] - depth;
			moment += excess * i;
			mass += excess;
		}
		return moment / mass * cellWidth;
	};

	const int firstStep = 60, lastStep = 240;  // 1 s and 4 s: pulses 40 cells apart at first
	step(*fluid, firstStep);
	const double x1 = centroid();
	step(*fluid, lastStep - firstStep);
	const double x2 = centroid();
	const double speed = (x2 - x1) / ((lastStep - firstStep) * double(kStep));
	const double expected = std::sqrt(0.5 * 10.0 * depth);
	EXPECT_NEAR(speed, expected, 0.01 * expected);
}
