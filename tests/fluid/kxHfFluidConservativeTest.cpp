// The mass-conserving scheme: a dry-bed dam break against the analytic
// solution for waves of speed sqrt(g H), and volume kept over long runs of
// strong flows and of the scenes without a source of water.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "fluid/kxHfFluid.h"
#include "fluid/kxHfFluidRigidDynamicsWorld.h"
#include "fluid/scenes/kxHfFluidSceneHost.h"
#include "fluid/scenes/kxHfFluidScenes.h"

namespace
{
const kxScalar kStep = 1.0f / 60.0f;
const double kGravity = 10;

std::unique_ptr<kxHfFluid> makeConservativeFluid(kxScalar cellWidth, int w, int l)
{
	testing::internal::CaptureStdout();
	std::unique_ptr<kxHfFluid> fluid(new kxHfFluid(cellWidth, w, l));
	testing::internal::GetCapturedStdout();
	fluid->setScheme(kxHfFluid::Scheme::Conservative);
	return fluid;
}

void step(kxHfFluid& fluid, int steps)
{
	testing::internal::CaptureStdout();
	for (int n = 0; n < steps; n++)
		fluid.predictMotion(kStep);
	testing::internal::GetCapturedStdout();
}

double volume(const kxHfFluid& fluid)
{
	double sum = 0;
	for (int k = 0; k < fluid.getWidthNodes() * fluid.getLengthNodes(); k++)
		sum += double(fluid.getEtaArray()[k]);
	return sum * fluid.getCellWidth() * fluid.getCellWidth();
}

double lowestDepth(const kxHfFluid& fluid)
{
	double lowest = 0;
	for (int k = 0; k < fluid.getWidthNodes() * fluid.getLengthNodes(); k++)
		lowest = std::fmin(lowest, double(fluid.getEtaArray()[k]));
	return lowest;
}

class kxHfFluidConservativeScene : public testing::TestWithParam<unsigned int>
{
};
}  // namespace

TEST(kxHfFluidConservative, DryBedDamBreakFollowsTheAnalyticSolution)
{
	// A dam of depth H = 1 at x = 0 across a channel, 5 m of water behind
	// it and 10 m of dry ground beyond, on cells of 5 and 2.5 cm. For
	// shallow water with waves of speed c0 = sqrt(g H) the depth after the
	// break is (2 c0 - x / t)^2 / (9 g) between x = -c0 t and the front at
	// x = 2 c0 t: 4/9 H at the dam, the front 6.32 m out after 1 s.
	const kxScalar depth = 1;
	const double c0 = std::sqrt(kGravity * depth);
	const double t = 60 * double(kStep);
	auto analytic = [&](double x)
	{
		if (x <= -c0 * t)
			return double(depth);
		if (x >= 2 * c0 * t)
			return 0.0;
		return (2 * c0 - x / t) * (2 * c0 - x / t) / (9 * kGravity);
	};
	for (const kxScalar cellWidth : {0.05f, 0.025f})
	{
		SCOPED_TRACE(testing::Message() << "cell " << cellWidth);
		// Columns 1 ... reservoir hold water; x = 0 is the face after the last.
		const int reservoir = int(std::lround(5 / cellWidth));
		const int w = 3 * reservoir + 2, l = 4;
		std::unique_ptr<kxHfFluid> fluid = makeConservativeFluid(cellWidth, w, l);
		for (int j = 0; j < l; j++)
			for (int i = 0; i < w; i++)
				fluid->setFluidHeight(i, j, i <= reservoir ? depth : 0.0f);
		fluid->prep();
		const double before = volume(*fluid);
		step(*fluid, 60);

		auto at = [&](int i) { return double(fluid->getEtaArray()[fluid->arrayIndex(i, 2)]); };
		auto x = [&](int i) { return (i - reservoir - 0.5) * cellWidth; };
		auto column = [&](double metres) { return reservoir + int(std::lround(metres / cellWidth)); };

		// At the dam, the mean of the two columns beside it: within 5% of
		// 4/9 H (1% is typical).
		EXPECT_NEAR(0.5 * (at(reservoir) + at(reservoir + 1)), 4.0 / 9 * depth, 0.05 * 4.0 / 9 * depth);
		// Through the rarefaction, from the quiet water to a tenth of H,
		// within 2% of H.
		for (int halfMetres = -6; halfMetres <= 8; halfMetres++)
		{
			const double metres = 0.5 * halfMetres;
			EXPECT_NEAR(at(column(metres)), analytic(x(column(metres))), 0.02 * depth) << "x = " << metres;
		}
		// The front, the farthest column holding a ten-thousandth of H:
		// within 10% of the analytic front (3-5% behind is typical; the
		// first-order depth fluxes round off the thin tip), and not ahead.
		int front = 0;
		for (int i = 0; i < w; i++)
			if (at(i) > 1e-4 * depth)
				front = i;
		const double frontX = (front - reservoir) * double(cellWidth);
		EXPECT_GT(frontX, 0.9 * 2 * c0 * t);
		EXPECT_LT(frontX, 2 * c0 * t);
		EXPECT_NEAR(volume(*fluid), before, 1e-6 * before);
		EXPECT_GE(lowestDepth(*fluid), 0.0);
	}
}

TEST(kxHfFluidConservative, StrongFlowsKeepTheirVolumeForTenThousandSteps)
{
	// 10:1 dam breaks, across a channel and out of a corner, slosh for
	// 10,000 steps (167 s): the volume, summed in double, drifts by at most
	// 1e-5 of itself, and no depth goes below zero.
	const struct
	{
		const char* name;
		int w, l;
		bool corner;
	} dams[] = {{"channel", 64, 4, false}, {"corner", 24, 24, true}};
	for (const auto& dam : dams)
	{
		SCOPED_TRACE(dam.name);
		std::unique_ptr<kxHfFluid> fluid = makeConservativeFluid(1.0f, dam.w, dam.l);
		for (int j = 0; j < dam.l; j++)
			for (int i = 0; i < dam.w; i++)
			{
				const bool behind = dam.corner ? i < dam.w / 3 && j < dam.l / 3 : i < dam.w / 4;
				fluid->setFluidHeight(i, j, behind ? 10.0f : 1.0f);
			}
		fluid->prep();
		const double before = volume(*fluid);
		for (int chunk = 0; chunk < 10; chunk++)
		{
			step(*fluid, 1000);
			ASSERT_GE(lowestDepth(*fluid), 0.0) << "after " << (chunk + 1) * 1000 << " steps";
		}
		EXPECT_NEAR(volume(*fluid), before, 1e-5 * before);
		EXPECT_TRUE(fluid->validate());
	}
}

// The scenes, run as the demo runs them (bodies and their hand-over of
// displaced water included) for 10,000 frames.
TEST_P(kxHfFluidConservativeScene, KeepsItsVolumeForTenThousandFrames)
{
	current_demo = GetParam();
	kxHfFluidSceneHost host;
	testing::internal::CaptureStdout();
	host.startScenes();
	kxHfFluid& fluid = *host.getHfFluidDynamicsWorld()->getHfFluids()[0];
	fluid.setScheme(kxHfFluid::Scheme::Conservative);
	const double before = volume(fluid);
	bool negative = false;
	for (int frame = 0; frame < 10000; frame++)
	{
		// The volume lines are not wanted here: drop them as they come.
		if (frame % 1000 == 999)
		{
			testing::internal::GetCapturedStdout();
			negative = negative || lowestDepth(fluid) < 0;
			testing::internal::CaptureStdout();
		}
		host.stepCurrentScene();
	}
	testing::internal::GetCapturedStdout();
	EXPECT_FALSE(negative);
	EXPECT_GE(lowestDepth(fluid), 0.0);
	EXPECT_NEAR(volume(fluid), before, 1e-5 * before);
}

// Floatyness, Bowl, Drops, Wave, BlockWave, Ground, Ground2: no script pours.
INSTANTIATE_TEST_SUITE_P(SourcelessScenes, kxHfFluidConservativeScene, testing::Values(0u, 1u, 3u, 4u, 8u, 9u, 10u),
						 [](const testing::TestParamInfo<unsigned int>& info)
						 { return "Scene" + std::to_string(info.param); });
