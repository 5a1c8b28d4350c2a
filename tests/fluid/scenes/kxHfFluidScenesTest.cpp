// The fluid scenes without a window, run by the same host the demo uses.
//
// The scripts keep their timers and pour head for the whole process (as in
// the demo), so each script is driven by one test only.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "collision/shapes/kxBoxShape.h"
#include "collision/shapes/kxShapeType.h"
#include "collision/shapes/kxSphereShape.h"
#include "dynamics/kxRigidBody.h"
#include "fluid/kxHfFluid.h"
#include "fluid/kxHfFluidBuoyantConvexShape.h"
#include "fluid/kxHfFluidRigidDynamicsWorld.h"
#include "fluid/scenes/kxHfFluidSceneHost.h"
#include "fluid/scenes/kxHfFluidScenes.h"
#include "fluid/kxWorldStateHash.h"
#include "foundation/kxAlignedAllocator.h"

namespace
{
enum Scene
{
	kFloatyness = 0,
	kBowl = 1,
	kFillPool = 2,
	kDrops = 3,
	kWave = 4,
	kRandomDrops = 5,
	kFill = 6,
	kBlockWave = 8,
	kGround = 9,
	kGround2 = 10,
	kMovingPour = 11
};

// A host started in the given scene.
struct SceneRun
{
	kxHfFluidSceneHost* host = new kxHfFluidSceneHost;

	explicit SceneRun(unsigned int scene)
	{
		current_demo = scene;
		host->startScenes();
	}
	~SceneRun() { delete host; }

	kxHfFluidRigidDynamicsWorld& world() { return *host->getHfFluidDynamicsWorld(); }
	kxHfFluid& fluid() { return *world().getHfFluids()[0]; }

	void enter(unsigned int scene)
	{
		current_demo = scene;
		host->resetScene();
	}
	void frames(int n)
	{
		for (int i = 0; i < n; i++)
			host->stepCurrentScene();
	}
	kxRigidBody* body(int objectIndex) { return kxRigidBody::upcast(world().getCollisionObjectArray()[objectIndex]); }
	kxScalar eta(int i, int j) { return fluid().getEtaArray()[fluid().arrayIndex(i, j)]; }
	kxScalar ground(int i, int j) { return fluid().getGroundArray()[fluid().arrayIndex(i, j)]; }
	kxScalar totalEta()
	{
		double sum = 0;
		const int n = fluid().getWidthNodes() * fluid().getLengthNodes();
		for (int k = 0; k < n; k++)
			sum += fluid().getEtaArray()[k];
		return kxScalar(sum);
	}
};

// Bodies and shapes each scene adds (a buoyant body brings its convex shape
// and its wrapper).
struct SceneContents
{
	int bodies;
	int newShapes;
	int bodyShapeType;  // of every body of the scene, -1 for none
};
const SceneContents kContents[kHfFluidNumScenes] = {
	{10, 20, SHAPE_HF_FLUID_BUOYANT_CONVEX},  // Floatyness: ten spheres, each its own shapes
	{1, 2, SHAPE_HF_FLUID_BUOYANT_CONVEX},    // Bowl
	{8, 2, SHAPE_HF_FLUID_BUOYANT_CONVEX},    // FillPool: eight boxes sharing one shape
	{1, 2, SHAPE_HF_FLUID_BUOYANT_CONVEX},    // Drops
	{0, 0, -1},                               // Wave
	{0, 0, -1},                               // RandomDrops
	{0, 0, -1},                               // Fill
	{0, 0, -1},                               // Fill2
	{8, 2, SHAPE_HF_FLUID_BUOYANT_CONVEX},    // BlockWave: eight spheres sharing one shape
	{0, 0, -1},                               // Ground
	{0, 0, -1},                               // Ground2
	{1, 1, SHAPE_BOX},                        // MovingPour: one plain box
};

// Fluid grid of each scene: cell width, nodes, origin.
struct SceneFluid
{
	kxScalar cellWidth;
	int w, l;
	kxScalar x, y, z;
};
const SceneFluid kFluids[kHfFluidNumScenes] = {
	{0.25f, 100, 100, -10, -5, -10}, {1, 50, 50, -10, -5, -10}, {1, 50, 50, -20, -5, -20}, {0.5f, 50, 50, -10, -5, -10},
	{1, 75, 50, -50, -5, -50},       {1, 75, 50, -50, -5, -50}, {1, 75, 50, -50, -5, -50}, {1, 100, 100, -50, -5, -50},
	{1, 75, 50, -50, -5, -50},       {1, 75, 50, -50, 5, -50},  {1, 75, 50, -50, 5, -50},  {1, 75, 50, -50, -5, -50},
};

const kxScalar kDt = kHfFluidFrameTimeStep;
const kxScalar kGravity = -10;

// Height of a body released at rest after n steps of the world's integration
// (velocity first, then position): y0 + g dt^2 n (n + 1) / 2.
kxScalar freeFallHeight(kxScalar y0, int n) { return y0 + kGravity * kDt * kDt * kxScalar(n) * kxScalar(n + 1) / 2; }
}  // namespace

TEST(kxHfFluidScenesTest, EveryResetLeavesTheGroundFirstAndExactlyTheScene)
{
	SceneRun run(0);
	kxCollisionObject* ground = run.world().getCollisionObjectArray()[0];
	// Twice around, so that every scene is entered after every other kind.
	for (int step = 0; step <= 2 * kHfFluidNumScenes; step++)
	{
		const unsigned int scene = unsigned(step) % kHfFluidNumScenes;
		const int shapesBefore = run.host->getCollisionShapes().size();
		if (step > 0)
			run.enter(scene);
		SCOPED_TRACE(testing::Message() << "scene " << scene);
		const SceneContents& contents = kContents[scene];
		const SceneFluid& grid = kFluids[scene];

		const kxAlignedObjectArray<kxCollisionObject*>& objects = run.world().getCollisionObjectArray();
		ASSERT_EQ(objects.size(), 2 + contents.bodies);
		EXPECT_EQ(objects[0], ground);
		EXPECT_TRUE(objects[0]->isStaticObject());
		EXPECT_EQ(objects[0]->getWorldTransform().getOrigin().y(), -12);

		ASSERT_EQ(run.world().getHfFluids().size(), 1);
		kxHfFluid* fluid = run.world().getHfFluids()[0];
		EXPECT_EQ(objects[1], fluid);
		EXPECT_EQ(fluid->getCellWidth(), grid.cellWidth);
		EXPECT_EQ(fluid->getWidthNodes(), grid.w);
		EXPECT_EQ(fluid->getLengthNodes(), grid.l);
		const kxVector3& origin = fluid->getWorldTransform().getOrigin();
		EXPECT_EQ(origin.x(), grid.x);
		EXPECT_EQ(origin.y(), grid.y);
		EXPECT_EQ(origin.z(), grid.z);

		for (int i = 2; i < objects.size(); i++)
		{
			const kxRigidBody* body = kxRigidBody::upcast(objects[i]);
			ASSERT_NE(body, nullptr);
			EXPECT_EQ(body->getInvMass(), 1);
			EXPECT_EQ(body->getCollisionShape()->getShapeType(), contents.bodyShapeType);
		}
		// Shapes stay in the list until exit.
		if (step > 0)
		{
			EXPECT_EQ(run.host->getCollisionShapes().size(), shapesBefore + contents.newShapes);
		}
	}
}

TEST(kxHfFluidScenesTest, StartUpAndTearDownReleaseEverything)
{
	// Every scene, from start-up to tear-down; a few frames in each scene
	// without a script (the scripts' own tests need their timers untouched,
	// and scripts only write into the fluid's buffers).
	auto visitAllScenes = []()
	{
		SceneRun run(kFloatyness);
		for (unsigned int scene = 0; scene < kHfFluidNumScenes; scene++)
		{
			if (scene > 0)
				run.enter(scene);
			if (!demo_run_functions[scene])
				run.frames(2);
		}
	};
	// A first round lets anything kept for the whole process come into being.
	visitAllScenes();
	const int outstanding = gNumAlignedAllocs - gNumAlignedFree;
	visitAllScenes();
	EXPECT_EQ(gNumAlignedAllocs - gNumAlignedFree, outstanding);
}

TEST(kxHfFluidScenesTest, BowlIsFilledToFourteen)
{
	SceneRun run(kBowl);
	// Centre column: bottom of the bowl at 5, fluid up to 14.
	EXPECT_FLOAT_EQ(run.ground(25, 25), 5);
	EXPECT_FLOAT_EQ(run.eta(25, 25), 9);
	// Corner: ((0 - 25) / 100)^2 * 200 + 5, above the brim, dry.
	EXPECT_FLOAT_EQ(run.ground(0, 0), 17.5f);
	EXPECT_EQ(run.eta(0, 0), 0);
	EXPECT_EQ(run.fluid().getFlagsArray()[run.fluid().arrayIndex(25, 25)], 1);
	EXPECT_FLOAT_EQ(run.fluid().getHeightArray()[run.fluid().arrayIndex(25, 25)], 14);
	// Along one axis only the higher wall counts: (10 - 25) / 100 -> 0.0225 * 200 + 5.
	EXPECT_FLOAT_EQ(run.ground(10, 25), 9.5f);
	EXPECT_FLOAT_EQ(run.eta(10, 25), 4.5f);
}

TEST(kxHfFluidScenesTest, FillPoolChuteIsHeldAtDepthThree)
{
	SceneRun run(kFillPool);
	const int chuteRow = 47;
	for (int i = 26; i <= 29; i++)
		EXPECT_EQ(run.ground(i, chuteRow), 6) << "column " << i;
	EXPECT_EQ(run.ground(25, chuteRow), 10);
	EXPECT_EQ(run.ground(30, chuteRow), 10);
	EXPECT_EQ(run.ground(10, 10), 1);   // pool floor
	EXPECT_EQ(run.ground(1, 20), 10);   // wall ring
	EXPECT_EQ(run.ground(0, 20), 0);    // outermost ring
	EXPECT_EQ(run.ground(10, 40), 10);  // raised basin

	for (int frame = 0; frame < 300; frame++)
	{
		run.frames(1);
		// The script runs before each step, so right after a step the chute
		// column has moved on from the 3 it was set to; the next script call
		// puts it back.
		demo_run_functions[kFillPool](run.host);
		for (int i = 26; i <= 29; i++)
		{
			ASSERT_EQ(run.eta(i, chuteRow), 3);
			ASSERT_EQ(run.fluid().getHeightArray()[run.fluid().arrayIndex(i, chuteRow)], 9);
		}
	}
	// In five seconds the chute has drained down into the pool (rows below 36).
	EXPECT_GT(run.eta(27, 33), 0.1f);
}

TEST(kxHfFluidScenesTest, FillPoursAtTheCentreEverySeventeenFrames)
{
	SceneRun run(kFill);
	const int w = run.fluid().getWidthNodes();
	const int ci = w / 2, cj = run.fluid().getLengthNodes() / 2;
	const int c = run.fluid().arrayIndex(ci, cj);
	std::vector<int> pours;
	for (int frame = 1; frame <= 70; frame++)
	{
		const kxScalar before = run.eta(ci, cj);
		const kxScalar beforeNeighbour = run.eta(ci + 1, cj);
		Run_Fill(run.host);
		if (run.eta(ci, cj) == before)
			continue;
		pours.push_back(frame);
		EXPECT_EQ(run.eta(ci, cj) - before, 4.5f);
		EXPECT_EQ(run.eta(ci + 1, cj) - beforeNeighbour, 2.25f);
		// The splash moves outwards from the centre.
		const int cells[5] = {c, c - 1, c + 1, c - w, c + w};
		const kxScalar expectedU[5] = {0, -10, 10, 0, 0};
		const kxScalar expectedV[5] = {0, 0, 0, -10, 10};
		for (int n = 0; n < 5; n++)
		{
			EXPECT_EQ(run.fluid().getVelocityUArray()[cells[n]], expectedU[n]) << "cell " << n;
			EXPECT_EQ(run.fluid().getVelocityVArray()[cells[n]], expectedV[n]) << "cell " << n;
			EXPECT_EQ(run.fluid().getFlagsArray()[cells[n]], 1);
		}
	}
	// This test is the only one that runs Run_Fill: its timer starts empty,
	// so the first pour is the seventeenth frame.
	ASSERT_EQ(pours.size(), 4u);
	EXPECT_EQ(pours[0], 17);
	for (size_t p = 1; p < pours.size(); p++)
		EXPECT_EQ(pours[p] - pours[p - 1], 17);
}

TEST(kxHfFluidScenesTest, RandomDropsFallEveryThirtyOneFramesAwayFromTheWalls)
{
	SceneRun run(kRandomDrops);
	const int w = run.fluid().getWidthNodes();
	const int l = run.fluid().getLengthNodes();
	std::vector<int> drops;
	for (int frame = 1; frame <= 100; frame++)
	{
		const kxScalar before = run.totalEta();
		Run_RandomDrops(run.host);
		const kxScalar added = run.totalEta() - before;
		if (added == 0)
			continue;
		drops.push_back(frame);
		// 4.5 at the cell and 2.25 at each of its four neighbours.
		EXPECT_NEAR(added, 13.5f, 1e-3f);
	}
	ASSERT_EQ(drops.size(), 3u);
	EXPECT_EQ(drops[0], 31);
	EXPECT_EQ(drops[1], 62);
	EXPECT_EQ(drops[2], 93);
	// No drop touches the walls: every wet cell lies in [1, w - 2] x [1, l - 2].
	for (int j = 0; j < l; j++)
		for (int i = 0; i < w; i++)
			if (i < 1 || j < 1 || i > w - 2 || j > l - 2)
			{
				ASSERT_EQ(run.eta(i, j), 0) << i << ", " << j;
			}
}

TEST(kxHfFluidScenesTest, MovingPourContinuesWhereItLeft)
{
	SceneRun run(kMovingPour);
	const int w = run.fluid().getWidthNodes();
	const int n = w * run.fluid().getLengthNodes();
	std::vector<kxScalar> before(n);
	// Runs the script once and returns the cell it poured into.
	auto pour = [&]()
	{
		const kxScalar* eta = run.fluid().getEtaArray();
		before.assign(eta, eta + n);
		Run_MovingPour(run.host);
		int poured = -1;
		for (int k = 0; k < n; k++)
			if (eta[k] != before[k])
			{
				EXPECT_EQ(poured, -1) << "more than one cell changed";
				EXPECT_EQ(eta[k] - before[k], 3);
				poured = k;
			}
		return poured;
	};

	// The head starts at (4, 4) moving at (20, 30) cells per second: after
	// one frame it is at (4.33, 4.5).
	EXPECT_EQ(pour(), run.fluid().arrayIndex(4, 4));
	int last = 0;
	for (int frame = 2; frame <= 30; frame++)
		last = pour();
	// After 30 frames: about (14, 19).
	EXPECT_NEAR(last % w, 14, 1);
	EXPECT_NEAR(last / w, 19, 1);

	run.enter(kFloatyness);
	run.enter(kMovingPour);
	const int next = pour();
	// One frame further along (at most one cell on), not back at (4, 4).
	EXPECT_GE(next % w - last % w, 0);
	EXPECT_LE(next % w - last % w, 1);
	EXPECT_GE(next / w - last / w, 0);
	EXPECT_LE(next / w - last / w, 1);
}

TEST(kxHfFluidScenesTest, BuoyantBodiesCollideOnlyWithEachOther)
{
	// Scene 0 as it is: the coupling is offered but not used, and buoyant
	// shapes get the empty algorithm against the ground, the fluid and plain
	// shapes. The ten spheres fall freely, through the fluid and the ground.
	SceneRun run(kFloatyness);

	// Next to the scene (far from its bodies): a static buoyant sphere with a
	// buoyant sphere and a plain sphere above it, and a plain sphere above
	// the ground.
	kxSphereShape* sphere = new kxSphereShape(1);
	kxHfFluidBuoyantConvexShape* buoyant = kxCreateBuoyantShape(sphere);
	run.host->getCollisionShapes().push_back(sphere);
	run.host->getCollisionShapes().push_back(buoyant);
	auto at = [](kxScalar x, kxScalar y, kxScalar z)
	{
		kxTransform t;
		t.setIdentity();
		t.setOrigin(kxVector3(x, y, z));
		return t;
	};
	run.host->localCreateRigidBody(0, at(40, 0, 0), buoyant);
	kxRigidBody* buoyantOnBuoyant = run.host->localCreateRigidBody(1, at(40, 2.5f, 0), buoyant);
	run.host->localCreateRigidBody(0, at(60, 0, 0), buoyant);
	kxRigidBody* plainOnBuoyant = run.host->localCreateRigidBody(1, at(60, 2.5f, 0), sphere);
	kxRigidBody* plainOnGround = run.host->localCreateRigidBody(1, at(80, -9, 0), sphere);

	// Through the static buoyant sphere, not yet down to the ground.
	run.frames(60);
	EXPECT_NEAR(plainOnBuoyant->getWorldTransform().getOrigin().y(), freeFallHeight(2.5f, 60), 1e-3f);

	const int frames = 120;
	run.frames(frames - 60);

	// The scene's spheres (objects 2 ... 11): exactly the discrete free fall.
	for (int i = 2; i < 12; i++)
	{
		const kxRigidBody* body = run.body(i);
		const kxScalar y0 = i < 7 ? kxScalar(7.5) : kxScalar(-4);
		EXPECT_NEAR(body->getWorldTransform().getOrigin().y(), freeFallHeight(y0, frames), 1e-3f) << "object " << i;
		EXPECT_NEAR(body->getLinearVelocity().y(), kGravity * kDt * frames, 1e-3f);
	}
	// Buoyant on buoyant rests on it (centres 2 apart, within the margins).
	EXPECT_NEAR(buoyantOnBuoyant->getWorldTransform().getOrigin().y(), 2, 0.1f);
	// A plain sphere rests on the ground's top (-10.5).
	EXPECT_NEAR(plainOnGround->getWorldTransform().getOrigin().y(), -9.5f, 0.1f);
}

TEST(kxHfFluidScenesTest, SameSceneRunTwiceGivesTheSameState)
{
	// Scenes without a script, so that nothing carries over between the runs.
	for (unsigned int scene : {unsigned(kBowl), unsigned(kBlockWave)})
	{
		SCOPED_TRACE(testing::Message() << "scene " << scene);
		unsigned int hashes[2];
		unsigned int midway = 0;
		for (unsigned int& hash : hashes)
		{
			SceneRun run(scene);
			run.frames(60);
			midway = kxHashWorldState(run.world());
			run.frames(60);
			hash = kxHashWorldState(run.world());
		}
		EXPECT_EQ(hashes[0], hashes[1]);
		EXPECT_NE(midway, hashes[1]);
	}
}

TEST(kxHfFluidScenesTest, CreateStackBuildsAPyramid)
{
	SceneRun run(kFill);
	const int before = run.world().getNumCollisionObjects();
	kxBoxShape* cube = new kxBoxShape(kxVector3(0.5f, 0.5f, 0.5f));
	run.host->getCollisionShapes().push_back(cube);
	run.host->createStack(cube, 0.5f, 3, -4);
	ASSERT_EQ(run.world().getNumCollisionObjects(), before + 6);
	// Levels of 3, 2 and 1 unit cubes, each shifted by half a cube.
	const kxScalar expected[6][2] = {{-1, 0.5f}, {0, 0.5f}, {1, 0.5f}, {-0.5f, 1.5f}, {0.5f, 1.5f}, {0, 2.5f}};
	for (int b = 0; b < 6; b++)
	{
		const kxVector3& p = run.body(before + b)->getWorldTransform().getOrigin();
		EXPECT_EQ(p.x(), expected[b][0]) << "body " << b;
		EXPECT_EQ(p.y(), expected[b][1]) << "body " << b;
		EXPECT_EQ(p.z(), -4);
	}
}

TEST(kxHfFluidScenesTest, TerrainsFollowTheirRowAndBlockRules)
{
	// (scene, column, row, ground, depth). The grids are 75 x 50: the block
	// of BlockWave and Ground2 is columns 75/8 = 9 ... 75/4 - 1 = 17 and rows
	// 50/8 = 6 ... 50/4 - 1 = 11. Ground's shelf ends at row (50/8)*6 = 36
	// in integer arithmetic (not 50*6/8 = 37), its depths at rows 50/8 = 6
	// and 50/4 = 12; Ground2's slope is (j/50 - 1) * 8 in float arithmetic.
	const struct
	{
		unsigned int scene;
		int i, j;
		kxScalar ground, depth;
	} cases[] = {
		{kWave, 10, 23, 0, 10},      {kWave, 10, 24, 0, 2},         {kWave, 73, 26, 0, 2},
		{kWave, 0, 25, 0, 10},       {kWave, 74, 25, 0, 10},        {kWave, 10, 27, 0, 10},
		{kBlockWave, 9, 6, 0, 4},    {kBlockWave, 17, 11, 0, 4},    {kBlockWave, 8, 6, 0, 12},
		{kBlockWave, 18, 11, 0, 12}, {kBlockWave, 9, 12, 0, 12},    {kBlockWave, 9, 5, 0, 12},
		{kGround, 3, 6, 5, 20},      {kGround, 3, 7, 5, 8},         {kGround, 3, 12, 5, 8},
		{kGround, 3, 13, 5, 0},      {kGround, 3, 25, 5, 0},        {kGround, 3, 26, 6.5f, 0},
		{kGround, 3, 36, 6.5f, 0},   {kGround, 3, 37, 0, 0},        {kGround, 70, 0, 5, 20},
		{kGround2, 30, 0, -8, 2},    {kGround2, 30, 25, -4, 2},     {kGround2, 30, 49, -0.16f, 2},
		{kGround2, 9, 6, -7.04f, 8}, {kGround2, 17, 11, -6.24f, 8}, {kGround2, 18, 11, -6.24f, 2},
	};
	SceneRun run(kWave);
	unsigned int entered = kWave;
	for (const auto& c : cases)
	{
		if (c.scene != entered)
		{
			run.enter(c.scene);
			entered = c.scene;
		}
		SCOPED_TRACE(testing::Message() << "scene " << c.scene << ", cell " << c.i << ", " << c.j);
		EXPECT_NEAR(run.ground(c.i, c.j), c.ground, 1e-5f);
		EXPECT_FLOAT_EQ(run.eta(c.i, c.j), c.depth);
	}
}

TEST(kxHfFluidScenesTest, BodiesStartWhereTheirScenesPutThem)
{
	// Floatyness: row A (floatyness 1 + k/4) at (3k - 5, 7.5, -5), then row B
	// (2 + k/4) at (3k - 5, -4, 5); the fluid neither pushes nor displaces.
	SceneRun run(kFloatyness);
	EXPECT_EQ(run.fluid().getHorizontalVelocityScale(), 0);
	EXPECT_EQ(run.fluid().getVolumeDisplacementScale(), 0);
	for (int n = 0; n < 10; n++)
	{
		const int k = n % 5;
		const bool rowA = n < 5;
		const kxRigidBody* body = run.body(2 + n);
		const kxVector3& p = body->getWorldTransform().getOrigin();
		EXPECT_EQ(p.x(), kxScalar(3 * k - 5)) << "sphere " << n;
		EXPECT_EQ(p.y(), rowA ? kxScalar(7.5) : kxScalar(-4)) << "sphere " << n;
		EXPECT_EQ(p.z(), rowA ? kxScalar(-5) : kxScalar(5)) << "sphere " << n;
		const kxHfFluidBuoyantConvexShape* shape =
			static_cast<const kxHfFluidBuoyantConvexShape*>(body->getCollisionShape());
		EXPECT_EQ(shape->getFloatyness(), (rowA ? kxScalar(1) : kxScalar(2)) + kxScalar(0.25) * kxScalar(k));
	}

	// The heaps of eight: y outermost, then x, then z.
	for (unsigned int scene : {unsigned(kFillPool), unsigned(kBlockWave)})
	{
		run.enter(scene);
		for (int n = 0; n < 8; n++)
		{
			const kxVector3& p = run.body(2 + n)->getWorldTransform().getOrigin();
			EXPECT_EQ(p.y(), n < 4 ? 12 : 14) << "scene " << scene << ", body " << n;
			EXPECT_EQ(p.x(), n % 4 < 2 ? -11 : -9) << "scene " << scene << ", body " << n;
			EXPECT_EQ(p.z(), n % 2 == 0 ? -11 : -9) << "scene " << scene << ", body " << n;
		}
	}
}

TEST(kxHfFluidScenesTest, DropsPoolSloshesWithItsShallowWaterPeriod)
{
	// The still pool of Drops (depth 5 over cells of 0.5), given a small
	// standing wave along its rows, the basin's lowest mode: in the
	// linearised updates the surface travels at c = sqrt(0.5 |g| H), 5 m/s
	// here, and a closed basin of length L rocks with period 2 L / c. The
	// walls stop the faces below row 1 and below row l - 2, so rows 1 to
	// l - 3 slosh: 47 rows, L = 23.5 m, T = 9.4 s. The amplitude is 0.2% of
	// the depth, so the run stays linear; the period comes from two
	// zero crossings of the surface at the end of the basin.
	SceneRun run(kDrops);
	kxHfFluid& fluid = run.fluid();
	const int w = fluid.getWidthNodes(), l = fluid.getLengthNodes();
	const kxScalar depth = 5, amplitude = 0.01f;
	const int rows = l - 3;
	const kxScalar basin = rows * fluid.getCellWidth();
	for (int j = 0; j < l; j++)
	{
		const int row = std::min(std::max(j, 1), rows);
		const kxScalar x = (kxScalar(row) - 0.5f) * fluid.getCellWidth();  // from the basin's end
		for (int i = 0; i < w; i++)
			fluid.setFluidHeight(i, j, depth + amplitude * std::cos(KX_PI * x / basin));
	}
	fluid.prep();

	// Times at which the surface of row 1 crosses the rest level, linearly
	// interpolated between frames.
	std::vector<double> crossings;
	kxScalar previous = amplitude;
	for (int frame = 1; frame <= 480 && crossings.size() < 2; frame++)
	{
		run.frames(1);
		const kxScalar now = run.eta(w / 2, 1) - depth;
		if ((previous > 0) != (now > 0))
			crossings.push_back((frame - now / (now - previous)) * double(kDt));
		previous = now;
	}
	ASSERT_EQ(crossings.size(), 2u);
	const double expectedPeriod = 2 * basin / std::sqrt(0.5 * 10.0 * depth);
	EXPECT_NEAR(crossings[0], expectedPeriod / 4, 0.01 * expectedPeriod);
	EXPECT_NEAR(2 * (crossings[1] - crossings[0]), expectedPeriod, 0.01 * expectedPeriod);
}
