// The demo scenes with the bodies coupled to the fluid.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dynamics/kxRigidBody.h"
#include "fluid/kxHfFluid.h"
#include "fluid/kxHfFluidBuoyantConvexShape.h"
#include "fluid/kxHfFluidRigidDynamicsWorld.h"
#include "fluid/scenes/kxHfFluidSceneHost.h"
#include "fluid/scenes/kxHfFluidScenes.h"

// Scene 0 coupled: after 20 s the ten spheres of rising floatiness float,
// the higher the floatiness the higher the centre, all of them above the
// pool's floor.
TEST(kxHfFluidCoupledScenes, FloatynessSpheresFloatInOrder)
{
	kxHfFluidSceneHost* host = new kxHfFluidSceneHost;
	current_demo = 0;
	host->startScenes();
	kxHfFluidRigidDynamicsWorld* world = host->getHfFluidDynamicsWorld();
	world->setBodyCoupling(true);
	for (int frame = 0; frame < 20 * 60; frame++)
		host->stepCurrentScene();

	const kxHfFluid* fluid = world->getHfFluids()[0];
	const float floorTop = fluid->getWorldTransform().getOrigin().y();
	const float surface = floorTop + fluid->getHeightArray()[fluid->arrayIndex(2, 2)];
	struct Sphere
	{
		float floatyness;
		float y;
	};
	std::vector<Sphere> spheres;
	for (int i = 0; i < world->getNumCollisionObjects(); i++)
	{
		const kxRigidBody* body = kxRigidBody::upcast(world->getCollisionObjectArray()[i]);
		if (!body || body->getCollisionShape()->getShapeType() != SHAPE_HF_FLUID_BUOYANT_CONVEX)
			continue;
		const float floatyness =
			static_cast<const kxHfFluidBuoyantConvexShape*>(body->getCollisionShape())->getFloatyness();
		spheres.push_back({floatyness, body->getWorldTransform().getOrigin().y()});
	}
	ASSERT_EQ(spheres.size(), 10u);
	for (const Sphere& a : spheres)
	{
		SCOPED_TRACE(testing::Message() << "floatyness " << a.floatyness << " at " << a.y);
		// Radius 1: floating means the centre is within a radius of the surface.
		EXPECT_LT(std::fabs(a.y - surface), 1.0f);
		EXPECT_GT(a.y - 1.0f, floorTop);
		for (const Sphere& b : spheres)
		{
			if (a.floatyness > b.floatyness)
			{
				EXPECT_GT(a.y, b.y) << "than floatyness " << b.floatyness << " at " << b.y;
			}
		}
	}
	delete host;
}
