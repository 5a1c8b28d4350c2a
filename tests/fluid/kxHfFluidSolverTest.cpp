// One solver step and its stages: rest, spreading, volume hand-over, walls,
// wet/dry classification, the volume report, and the wave speed that follows
// from the linearised update equations.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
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
	std::unique_ptr<kxHfFluid> a = makePool(1.0f, 2, 2, 2.0f);  // 8 m^3
	std::unique_ptr<kxHfFluid> b = makePool(0.5f, 4, 3, 1.0f);  // 3 m^3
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
	step(*fluid, 1);
	// A step swaps its results in: the live buffers are fetched afterwards.
	const kxScalar* u = fluid->getVelocityUArray();
	const kxScalar* v = fluid->getVelocityVArray();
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
	auto wallCell = [&](int wall, int n)
	{
		switch (wall)
		{
			case 0:
				return n * w;
			case 1:
				return n * w + w - 1;
			case 2:
				return (l - 1) * w + n;
			default:
				return n;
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
	u = fluid->getVelocityUArray();
	v = fluid->getVelocityVArray();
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

TEST(kxHfFluidSolver, SmallBumpTravelsAtEachSchemesLinearWaveSpeed)
{
	// Linearised about a uniform depth H, the advective height update reads
	// d(eta)/dt = -0.5 H div(u) and the velocity update du/dt = g grad(h),
	// so eta obeys the wave equation with speed sqrt(0.5 |g| H): for H = 5
	// and g = -10 that is 5 m/s, 20 cells per second at 0.25 m. The
	// conservative scheme moves the full depth, d(eta)/dt = -H div(u): speed
	// sqrt(|g| H), 7.07 m/s.
	//
	// A ridge of Gaussian section (sigma 4 cells, amplitude 0.2% of H),
	// uniform along z, splits into two pulses. The centroid of the
	// disturbance right of the start moves at the long-wave limit of the
	// discrete dispersion relation, which for these staggered forward-backward
	// schemes is exactly the continuum speed; what is left is nonlinear (of
	// order amplitude / H, 0.2%) and the numerical diffusion of the
	// transport of momentum, which scales with the tiny flow speed. 1%
	// holds all of that with room (0.1% is typical), while a wrong factor
	// anywhere in either update (say g H or a missing 0.5) is off by 40% or
	// more.
	const struct
	{
		kxHfFluid::Scheme scheme;
		double speedSquaredOverGH;
	} schemes[] = {{kxHfFluid::Scheme::Advective, 0.5}, {kxHfFluid::Scheme::Conservative, 1.0}};
	for (const auto& c : schemes)
	{
		SCOPED_TRACE(c.speedSquaredOverGH);
		const int w = 240, l = 5, centre = 120;
		const kxScalar cellWidth = 0.25f, depth = 5.0f, amplitude = 0.01f, sigma = 4.0f;
		std::unique_ptr<kxHfFluid> fluid = makeFluid(cellWidth, w, l);
		fluid->setScheme(c.scheme);
		for (int j = 0; j < l; j++)
			for (int i = 0; i < w; i++)
			{
				const kxScalar x = kxScalar(i - centre) / sigma;
				fluid->setFluidHeight(i, j, depth + amplitude * std::exp(-0.5f * x * x));
			}
		fluid->prep();

		auto centroid = [&]()
		{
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

		// 1 s and 3 s: the pulses are 40 or more cells apart at first, and
		// the faster one is still 10 m short of the far wall at the end.
		const int firstStep = 60, lastStep = 180;
		step(*fluid, firstStep);
		const double x1 = centroid();
		step(*fluid, lastStep - firstStep);
		const double x2 = centroid();
		const double speed = (x2 - x1) / ((lastStep - firstStep) * double(kStep));
		const double expected = std::sqrt(c.speedSquaredOverGH * 10.0 * depth);
		EXPECT_NEAR(speed, expected, 0.01 * expected);
	}
}

namespace
{
double maxSpeed(const kxHfFluid& fluid)
{
	double fastest = 0;
	for (int k = 0; k < fluid.getWidthNodes() * fluid.getLengthNodes(); k++)
		fastest = std::max({fastest, double(std::fabs(fluid.getVelocityUArray()[k])),
							double(std::fabs(fluid.getVelocityVArray()[k]))});
	return fastest;
}
}  // namespace

// Behaviour both schemes share, one test case per scheme.
class kxHfFluidEachScheme : public testing::TestWithParam<kxHfFluid::Scheme>
{
};

TEST_P(kxHfFluidEachScheme, LakeBesideDryGroundStaysExactlyAtRest)
{
	// Water level 1 everywhere it is below ground level; every value is a
	// multiple of 1/4, so ground + depth is exactly the level. A face between
	// the lake and ground above it must act as a wall, and dry ground must
	// not flow by itself.
	const kxScalar level = 1.0f;
	const struct
	{
		const char* name;
		kxScalar (*ground)(int i, int j);
	} terrains[] = {
		// A flat lake bed, then a bank at 1.5 from column 14 on.
		{"bank", [](int i, int) { return i < 14 ? 0.0f : 1.5f; }},
		// A beach rising by 1/4 per column from column 8, dry from column 12.
		{"beach", [](int i, int) { return i < 8 ? 0.0f : 0.25f * (i - 8); }},
		// A bowl-shaped shore along both axes with an island in the middle.
		{"shore",
		 [](int i, int j)
		 {
			 const int di = std::abs(i - 12), dj = std::abs(j - 9);
			 return di + dj <= 1 ? 1.25f : 0.25f * std::max(0, std::max(di, dj) - 5);
		 }},
	};
	for (const auto& t : terrains)
	{
		SCOPED_TRACE(t.name);
		const int w = 24, l = 18;
		std::unique_ptr<kxHfFluid> fluid = makeFluid(0.5f, w, l);
		fluid->setScheme(GetParam());
		for (int j = 0; j < l; j++)
			for (int i = 0; i < w; i++)
			{
				const kxScalar g = t.ground(i, j);
				fluid->getGroundArray()[fluid->arrayIndex(i, j)] = g;
				fluid->setFluidHeight(i, j, std::max(level - g, 0.0f));
			}
		fluid->prep();
		const double volume = totalDepth(*fluid);
		ASSERT_GT(volume, 0.0);
		step(*fluid, 2000);
		EXPECT_EQ(maxSpeed(*fluid), 0.0);
		EXPECT_EQ(totalDepth(*fluid), volume);
	}
}

namespace
{
// Steps the fluid and returns the first step after which a depth is
// negative or any height or velocity is not finite; -1 if none.
int firstBadStep(kxHfFluid& fluid, int steps)
{
	const int n = fluid.getWidthNodes() * fluid.getLengthNodes();
	testing::internal::CaptureStdout();
	int bad = -1;
	for (int s = 0; s < steps && bad < 0; s++)
	{
		fluid.predictMotion(kStep);
		for (int k = 0; k < n && bad < 0; k++)
			if (!(fluid.getEtaArray()[k] >= 0) || !std::isfinite(fluid.getHeightArray()[k]) ||
				!std::isfinite(fluid.getVelocityUArray()[k]) || !std::isfinite(fluid.getVelocityVArray()[k]))
				bad = s;
	}
	testing::internal::GetCapturedStdout();
	return bad;
}
}  // namespace

TEST_P(kxHfFluidEachScheme, DamBreaksOfAnyDepthAndCellSizeStayFiniteAndNonNegative)
{
	// Dry-bed dam breaks far beyond the stable step of a single step per
	// frame: depth 80 over 0.1 m cells moves waves at 20 m/s, 3.3 cells per
	// frame. The guard sub-steps them; without it the corner breaks of depth
	// 40 and 80 over cells of 0.25 m and less fail within 15 frames. Both a
	// dam across a channel and one in a corner (flow along both axes).
	const kxScalar depths[] = {1, 10, 40, 80};
	const kxScalar cellWidths[] = {1, 0.25f, 0.1f};
	const struct
	{
		int w, l;
		bool corner;
	} dams[] = {{48, 4, false}, {16, 16, true}};
	for (const auto& dam : dams)
		for (kxScalar depth : depths)
			for (kxScalar cellWidth : cellWidths)
			{
				SCOPED_TRACE(testing::Message()
							 << (dam.corner ? "corner" : "channel") << " depth " << depth << " cell " << cellWidth);
				std::unique_ptr<kxHfFluid> fluid = makeFluid(cellWidth, dam.w, dam.l);
				fluid->setScheme(GetParam());
				for (int j = 0; j < dam.l; j++)
					for (int i = 0; i < dam.w; i++)
					{
						const bool behind = dam.corner ? i < dam.w / 3 && j < dam.l / 3 : i < dam.w / 4;
						fluid->setFluidHeight(i, j, behind ? depth : 0.0f);
					}
				fluid->prep();
				EXPECT_EQ(firstBadStep(*fluid, 2000), -1);
			}
}

TEST_P(kxHfFluidEachScheme, StepsTooLongForTheSubStepsStayStable)
{
	// Steps of 100 s over 0.25 m cells: a dry-bed dam break of depth 40 in a
	// corner has a Courant number above 5000, far more than the 256
	// sub-steps a step may take. Each step advances by 256 stable sub-steps
	// and drops the rest of its time (sub-steps of a 256th of the step, at a
	// Courant number above 20, break the conservative scheme): the dam break
	// stays finite and non-negative, and the volume report still comes once
	// per step.
	std::unique_ptr<kxHfFluid> fluid = makeFluid(0.25f, 24, 20);
	fluid->setScheme(GetParam());
	for (int j = 0; j < 20; j++)
		for (int i = 0; i < 24; i++)
			fluid->setFluidHeight(i, j, i < 8 && j < 7 ? 40.0f : 0.0f);
	fluid->prep();
	EXPECT_GT(fluid->courantNumber(100.0f), 5000.0f);
	testing::internal::CaptureStdout();
	for (int n = 0; n < 5; n++)
		fluid->predictMotion(100.0f);
	const std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 5);
	for (int k = 0; k < 24 * 20; k++)
	{
		ASSERT_GE(fluid->getEtaArray()[k], 0.0f) << k;
		ASSERT_TRUE(std::isfinite(fluid->getVelocityUArray()[k]) && std::isfinite(fluid->getVelocityVArray()[k])) << k;
	}
	EXPECT_TRUE(fluid->validate());
}

TEST_P(kxHfFluidEachScheme, SpeedsWrittenOnTheWallsOwnFacesAreStoppedByTheWalls)
{
	// A lake at rest with 10 m/s written into every face the walls own,
	// flowing in: the outermost faces of the right and top walls, between
	// the last interior columns and the wall, and those beyond the left and
	// bottom walls. The step moves none of them; the walls stop them at the
	// end of the first step. Left in place, the right and top ones would
	// pour into the last columns at every step (in the default scheme the
	// depth there grows by a fixed share per step, without limit).
	const int w = 12, l = 10;
	const kxScalar depth = 1.0f;
	std::unique_ptr<kxHfFluid> fluid = makePool(0.25f, w, l, depth);
	fluid->setScheme(GetParam());
	kxScalar* u = fluid->getVelocityUArray();
	kxScalar* v = fluid->getVelocityVArray();
	for (int j = 0; j < l; j++)
	{
		u[fluid->arrayIndex(w - 1, j)] = -10.0f;
		u[fluid->arrayIndex(0, j)] = 10.0f;
	}
	for (int i = 0; i < w; i++)
	{
		v[fluid->arrayIndex(i, l - 1)] = -10.0f;
		v[fluid->arrayIndex(i, 0)] = 10.0f;
	}
	step(*fluid, 1);
	for (int j = 0; j < l; j++)
		for (int i : {0, w - 1})
			ASSERT_EQ(fluid->getVelocityUArray()[fluid->arrayIndex(i, j)], 0.0f) << i << ", " << j;
	for (int i = 0; i < w; i++)
		for (int j : {0, l - 1})
			ASSERT_EQ(fluid->getVelocityVArray()[fluid->arrayIndex(i, j)], 0.0f) << i << ", " << j;
	// What the first step let in sloshes about and settles; nothing keeps
	// pouring in.
	const double volume = totalDepth(*fluid);
	step(*fluid, 2000);
	EXPECT_NEAR(totalDepth(*fluid), volume, 1e-3 * volume);
	for (int k = 0; k < w * l; k++)
		ASSERT_LT(fluid->getEtaArray()[k], 2 * depth) << k;
}

INSTANTIATE_TEST_SUITE_P(Schemes, kxHfFluidEachScheme,
						 testing::Values(kxHfFluid::Scheme::Advective, kxHfFluid::Scheme::Conservative),
						 [](const testing::TestParamInfo<kxHfFluid::Scheme>& info)
						 { return info.param == kxHfFluid::Scheme::Conservative ? "Conservative" : "Advective"; });

TEST(kxHfFluidSolver, AnyWorkerCountGivesTheSameBits)
{
	// A dam break over uneven ground with dry banks, a body's hand-over and
	// steps that need sub-steps: every buffer the step writes, and the
	// volume lines, match those of a single worker for any split of the
	// rows, also for blocks as short as they may be (100 rows in 8 blocks)
	// and for more workers than the rows make blocks for (one sweep then).
	const int w = 37, l = 100;
	auto run = [&](kxHfFluid::Scheme scheme, int workers)
	{
		std::unique_ptr<kxHfFluid> fluid = makeFluid(0.25f, w, l);
		fluid->setScheme(scheme);
		fluid->setWorkerCount(workers);
		for (int j = 0; j < l; j++)
			for (int i = 0; i < w; i++)
			{
				const int k = fluid->arrayIndex(i, j);
				fluid->getGroundArray()[k] = 0.1f * kxScalar((i * 7 + j * 3) % 5) + (j > 70 ? 3.0f : 0.0f);
				fluid->setFluidHeight(k, i < 12 ? 8.0f : (j > 70 ? 0.0f : 0.5f));
			}
		fluid->prep();
		kxHfFluid::total_volume = 0;  // the first delta is taken against it
		std::string lines;
		for (int n = 0; n < 40; n++)
		{
			fluid->addDisplaced(20, 8, 0.05f * kxScalar(n % 7));
			lines += step(*fluid, 1);
		}
		const kxHfFluid& stepped = *fluid;
		std::vector<kxScalar> state;
		for (const kxScalar* buffer : {stepped.getHeightArray(), stepped.getEtaArray(), stepped.getVelocityUArray(),
									   stepped.getVelocityVArray(), stepped.getFillRatioArray()})
			state.insert(state.end(), buffer, buffer + w * l);
		for (int k = 0; k < w * l; k++)
			state.push_back(kxScalar(fluid->getFlagsArray()[k]));
		EXPECT_EQ(fluid->getWorkerCount(), workers);
		return std::make_pair(state, lines);
	};
	for (kxHfFluid::Scheme scheme : {kxHfFluid::Scheme::Advective, kxHfFluid::Scheme::Conservative})
	{
		const auto single = run(scheme, 1);
		for (int workers : {2, 3, 8, 30})
		{
			SCOPED_TRACE(testing::Message() << workers << " workers"
											<< (scheme == kxHfFluid::Scheme::Conservative ? ", conservative" : ""));
			const auto split = run(scheme, workers);
			EXPECT_TRUE(split.second == single.second) << "the volume lines differ";
			ASSERT_EQ(split.first.size(), single.first.size());
			EXPECT_EQ(memcmp(split.first.data(), single.first.data(), single.first.size() * sizeof(kxScalar)), 0);
		}
	}
}
