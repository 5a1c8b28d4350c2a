// The fluid demo application without its window: the scene and view keys,
// the camera of each scene, buoyant shots, a complete tear-down, and the
// same physics as the headless host. Nothing here draws, so no window is
// needed.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "collision/shapes/kxBoxShape.h"
#include "collision/shapes/kxShapeType.h"
#include "dynamics/kxRigidBody.h"
#include "fluid/demo/HfFluidDemo.h"
#include "fluid/kxHfFluidBuoyantConvexShape.h"
#include "fluid/kxHfFluidRigidDynamicsWorld.h"
#include "fluid/scenes/kxHfFluidSceneHost.h"
#include "fluid/scenes/kxHfFluidScenes.h"
#include "fluid/kxWorldStateHash.h"
#include "foundation/kxAlignedAllocator.h"

namespace
{
class TestDemo : public HfFluidDemo
{
public:
	// A 640 x 480 window for the screen rays; the camera is only ever
	// computed, never loaded into OpenGL (there is no context).
	TestDemo()
	{
		m_screenWidth = 640;
		m_screenHeight = 480;
	}
	void updateCamera() override
	{
		const int width = m_screenWidth;
		m_screenWidth = 0;
		HfFluidDemo::updateCamera();
		m_screenWidth = width;
	}

	kxCollisionShape* shootBoxShape() const { return m_shootBoxShape; }
	int numObjects() { return getHfFluidDynamicsWorld()->getNumCollisionObjects(); }
	void press(unsigned char key) { keyboardCallback(key, 0, 0); }

	// Where the screen ray through pixel (x, y) meets the plane y = height.
	kxVector3 onPlane(int x, int y, kxScalar height)
	{
		const kxVector3 from = getCameraPosition();
		const kxVector3 to = getRayTo(x, y);
		return from + (to - from) * ((height - from.y()) / (to.y() - from.y()));
	}
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool finite(const kxVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

// Starts the demo, goes through every key of its own, shoots once and tears
// it all down again.
void runDemo()
{
	current_demo = 0;
	current_draw_mode = 0;
	current_body_draw_mode = 0;
	TestDemo* demo = new TestDemo;
	demo->initPhysics();
	kxHfFluidRigidDynamicsWorld* world = demo->getHfFluidDynamicsWorld();
	ASSERT_EQ(demo->getDynamicsWorld(), world);
	EXPECT_EQ(current_demo, 0u);
	EXPECT_EQ(demo->numObjects(), 12);  // ground, fluid, ten spheres
	EXPECT_EQ(demo->getAzimuth(), 0);
	EXPECT_EQ(demo->getElevation(), 10);
	EXPECT_EQ(demo->getCameraDistance(), 20);

	// '[' from scene 0 wraps to scene 11: ground, fluid and one box, and the
	// eye on the target (distance 0) still gives finite rays.
	demo->press('[');
	EXPECT_EQ(current_demo, 11u);
	EXPECT_EQ(demo->numObjects(), 3);
	EXPECT_EQ(demo->getCameraDistance(), 0);
	EXPECT_TRUE(finite(demo->getCameraPosition()));
	EXPECT_TRUE(finite(demo->getRayTo(320, 240)));
	demo->press(']');
	EXPECT_EQ(current_demo, 0u);
	// Back at a scene with a distance, the camera looks at the origin again.
	EXPECT_EQ(demo->getCameraTargetPosition(), kxVector3(0, 0, 0));

	// The views toggle between 0 and 1 and survive scene changes.
	demo->press('.');
	EXPECT_EQ(world->m_drawMode, 1);
	demo->press('v');
	EXPECT_EQ(world->m_bodyDrawMode, 1);
	demo->press(']');
	EXPECT_EQ(current_demo, 1u);
	EXPECT_EQ(world->m_drawMode, 1);
	EXPECT_EQ(world->m_bodyDrawMode, 1);
	EXPECT_EQ(demo->getAzimuth(), 55);
	EXPECT_EQ(demo->getElevation(), 45);
	EXPECT_EQ(demo->getCameraDistance(), 29);
	demo->press('.');
	demo->press('v');
	EXPECT_EQ(world->m_drawMode, 0);
	EXPECT_EQ(world->m_bodyDrawMode, 0);
	EXPECT_EQ(current_draw_mode, 0);
	EXPECT_EQ(current_body_draw_mode, 0);

	// Shots are buoyant boxes (0.3, 1, 0.2); the wrapped box is kept in the
	// shape list so that it is freed at exit.
	const int shapes = demo->getCollisionShapes().size();
	demo->shootBox(kxVector3(0, 0, -10));
	ASSERT_NE(demo->shootBoxShape(), nullptr);
	ASSERT_EQ(demo->shootBoxShape()->getShapeType(), SHAPE_HF_FLUID_BUOYANT_CONVEX);
	const kxHfFluidBuoyantConvexShape* shot = static_cast<const kxHfFluidBuoyantConvexShape*>(demo->shootBoxShape());
	EXPECT_GT(shot->getNumVoxels(), 0);
	ASSERT_EQ(demo->getCollisionShapes().size(), shapes + 1);
	EXPECT_EQ(demo->getCollisionShapes()[shapes], shot->getConvexShape());
	const kxVector3 halfExtents = static_cast<const kxBoxShape*>(shot->getConvexShape())->getHalfExtentsWithMargin();
	EXPECT_FLOAT_EQ(halfExtents.x(), 0.3f);
	EXPECT_FLOAT_EQ(halfExtents.y(), 1);
	EXPECT_FLOAT_EQ(halfExtents.z(), 0.2f);
	EXPECT_EQ(demo->numObjects(), 4);  // ground, fluid, bowl box, the shot

	// The status line: scene, run state, shot speed, coupling, fluid scheme,
	// look; 'k', 'j' and 'e' switch the last three and back.
	EXPECT_TRUE(contains(demo->getStatusText(), "1 Bowl | ")) << demo->getStatusText();
	EXPECT_TRUE(contains(demo->getStatusText(), " | running | shot 40 | coupling off | advective | classic"))
		<< demo->getStatusText();
	demo->press('k');
	EXPECT_TRUE(demo->getHfFluidDynamicsWorld()->getBodyCoupling());
	demo->press('j');
	EXPECT_EQ(demo->getHfFluidDynamicsWorld()->getHfFluids()[0]->getScheme(), kxHfFluid::Scheme::Conservative);
	EXPECT_TRUE(contains(demo->getStatusText(), " | coupling on | conservative | ")) << demo->getStatusText();
	demo->press('k');
	demo->press('j');
	EXPECT_FALSE(demo->getHfFluidDynamicsWorld()->getBodyCoupling());
	EXPECT_EQ(demo->getHfFluidDynamicsWorld()->getHfFluids()[0]->getScheme(), kxHfFluid::Scheme::Advective);
	demo->press('e');
	EXPECT_EQ(demo->getLook(), HfFluidDemo::LOOK_WATER);
	EXPECT_TRUE(contains(demo->getStatusText(), " | water")) << demo->getStatusText();
	demo->press('e');
	EXPECT_EQ(demo->getLook(), HfFluidDemo::LOOK_CLASSIC);

	// Twelve ']' come back to the same scene; the shot is gone with the first.
	for (int k = 0; k < kHfFluidNumScenes; k++)
		demo->press(']');
	EXPECT_EQ(current_demo, 1u);
	EXPECT_EQ(demo->numObjects(), 3);

	delete demo;
}
}  // namespace

TEST(HfFluidDemoTest, KeysCamerasShotsAndTearDown)
{
	// A first run lets whatever lives for the whole process come into being;
	// the second must give back every block it takes.
	runDemo();
	const int outstanding = gNumAlignedAllocs - gNumAlignedFree;
	runDemo();
	EXPECT_EQ(gNumAlignedAllocs - gNumAlignedFree, outstanding);
}

TEST(HfFluidDemoTest, SceneElevenLooksOutOverItsPoolFromTheTarget)
{
	// The camera table gives scene 11 distance 0: the eye is on the target,
	// which the demo puts at the look-out point over the pool (75 x 50 nodes
	// of 1 unit from (-50, -5, -50), water surface at y = 0): above the
	// middle of the near edge (seen along +z, azimuth 0), half the pool's
	// length along z (49 / 2) high and as far back from the edge.
	current_demo = 11;
	TestDemo* demo = new TestDemo;
	demo->initPhysics();
	EXPECT_EQ(demo->getCameraDistance(), 0);
	EXPECT_EQ(demo->getAzimuth(), 0);
	EXPECT_EQ(demo->getElevation(), 0);
	const kxVector3 target = demo->getCameraTargetPosition();
	EXPECT_NEAR(target.x(), -13, 1e-4f);
	EXPECT_NEAR(target.y(), 12.25f, 1e-4f);
	EXPECT_NEAR(target.z(), -62.25f, 1e-4f);

	// The first view shows the pool: rays through the lower middle of the
	// window and through both lower quarters meet the water inside the
	// pool's wet cells (x from -49 to 24, z from -49 to -1).
	const int pixels[][2] = {{320, 300}, {160, 440}, {480, 440}};
	for (const auto& pixel : pixels)
	{
		const kxVector3 hit = demo->onPlane(pixel[0], pixel[1], 0);
		SCOPED_TRACE(::testing::Message() << "pixel " << pixel[0] << ", " << pixel[1]);
		EXPECT_GT(hit.x(), -49);
		EXPECT_LT(hit.x(), 24);
		EXPECT_GT(hit.z(), -49);
		EXPECT_LT(hit.z(), -1);
	}
	delete demo;
	current_demo = 0;
}

TEST(HfFluidDemoTest, RunsTheSamePhysicsAsTheHeadlessHost)
{
	// Start-up in scene 0, then a change to scene 8 (buoyant spheres piling
	// up) with a plain box landing on the ground beside it: the demo
	// (framework reset and body creation) and the headless host end in the
	// same state, bit for bit. Scenes without a script: both runs would
	// share a script's timers.
	current_demo = 0;
	TestDemo* demo = new TestDemo;
	demo->initPhysics();
	current_demo = 0;
	kxHfFluidSceneHost* host = new kxHfFluidSceneHost;
	host->startScenes();
	auto runBoth = [&](int frames)
	{
		for (int frame = 0; frame < frames; frame++)
		{
			demo->stepCurrentScene();
			host->stepCurrentScene();
		}
		EXPECT_EQ(kxHashWorldState(*demo->getHfFluidDynamicsWorld()),
				  kxHashWorldState(*host->getHfFluidDynamicsWorld()));
	};
	runBoth(90);

	current_demo = 8;
	demo->clientResetScene();
	host->resetScene();
	kxBoxShape* box = new kxBoxShape(kxVector3(1, 1, 1));
	demo->getCollisionShapes().push_back(box);
	kxTransform start;
	start.setIdentity();
	start.setOrigin(kxVector3(30, -5, 0));
	demo->localCreateRigidBody(1, start, box);
	host->localCreateRigidBody(1, start, box);
	runBoth(150);

	delete host;
	delete demo;
}
