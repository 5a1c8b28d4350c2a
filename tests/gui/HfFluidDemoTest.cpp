// The fluid demo application without its window: the scene and view keys,
// the camera of each scene, buoyant shots, a complete tear-down, and the
// same physics as the headless host. Nothing here draws, so no window is
// needed.

#include <gtest/gtest.h>

#include <cmath>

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
	kxCollisionShape* shootBoxShape() const { return m_shootBoxShape; }
	int numObjects() { return getHfFluidDynamicsWorld()->getNumCollisionObjects(); }
	void press(unsigned char key) { keyboardCallback(key, 0, 0); }
};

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
	auto runBoth = [&](int frames) {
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
