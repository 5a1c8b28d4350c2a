// The fluid configuration's table answers and algorithm pool, and the
// fluid-rigid pair algorithm it hands out.

#include <gtest/gtest.h>

#include "collision/dispatch/kxBoxBoxCollisionAlgorithm.h"
#include "collision/shapes/kxBoxShape.h"
#include "collision/dispatch/kxCollisionDispatcher.h"
#include "collision/dispatch/kxEmptyAlgorithm.h"
#include "collision/dispatch/kxManifoldResult.h"
#include "collision/narrowphase/kxPersistentManifold.h"
#include "foundation/kxPoolAllocator.h"
#include "fluid/kxHfFluid.h"
#include "fluid/kxHfFluidBuoyantConvexShape.h"
#include "fluid/kxHfFluidBuoyantShapeCollisionAlgorithm.h"
#include "fluid/kxHfFluidRigidCollisionAlgorithm.h"
#include "fluid/kxHfFluidRigidCollisionConfiguration.h"

TEST(kxHfFluidRigidCollisionConfiguration, TableAnswers)
{
	kxHfFluidRigidCollisionConfiguration config;

	kxCollisionAlgorithmCreateFunc* fluidRigid = config.getCollisionAlgorithmCreateFunc(33, 34);
	ASSERT_NE(dynamic_cast<kxHfFluidRigidCollisionAlgorithm::CreateFunc*>(fluidRigid), nullptr);
	EXPECT_FALSE(fluidRigid->m_swapped);

	kxCollisionAlgorithmCreateFunc* rigidFluid = config.getCollisionAlgorithmCreateFunc(34, 33);
	ASSERT_NE(dynamic_cast<kxHfFluidRigidCollisionAlgorithm::CreateFunc*>(rigidFluid), nullptr);
	EXPECT_TRUE(rigidFluid->m_swapped);
	EXPECT_NE(rigidFluid, fluidRigid);

	auto* buoyant = dynamic_cast<kxHfFluidBuoyantShapeCollisionAlgorithm::CreateFunc*>(
		config.getCollisionAlgorithmCreateFunc(34, 34));
	ASSERT_NE(buoyant, nullptr);
	EXPECT_FALSE(buoyant->m_swapped);
	EXPECT_EQ(buoyant->m_simplexSolver, config.getSimplexSolver());
	EXPECT_EQ(buoyant->m_pdSolver, config.getPenetrationDepthSolver());

	// Fluid and buoyant shapes against plain convex, concave or fluid shapes
	// collide with nothing; plain pairs keep the default answers.
	const int emptyPairs[][2] = {{34, 0}, {0, 34}, {34, 8}, {33, 0}, {0, 33}, {33, 33}, {33, 21}, {34, 21}};
	for (const auto& pair : emptyPairs)
	{
		SCOPED_TRACE(testing::Message() << pair[0] << " x " << pair[1]);
		EXPECT_NE(dynamic_cast<kxEmptyAlgorithm::CreateFunc*>(config.getCollisionAlgorithmCreateFunc(pair[0], pair[1])),
				  nullptr);
	}
	EXPECT_NE(dynamic_cast<kxBoxBoxCollisionAlgorithm::CreateFunc*>(config.getCollisionAlgorithmCreateFunc(0, 0)),
			  nullptr);
}

TEST(kxHfFluidRigidCollisionConfiguration, CreatedPoolHoldsBothFluidRecords)
{
	const int required = kxHfFluidRigidCollisionConfiguration::getFluidAlgorithmMaxSize();
	ASSERT_GE(required, int(sizeof(kxHfFluidRigidCollisionAlgorithm)));
	ASSERT_GE(required, int(sizeof(kxHfFluidBuoyantShapeCollisionAlgorithm)));

	// Default sizes: the pool's elements hold either record, and the pool has
	// the requested number of elements.
	{
		kxDefaultCollisionConstructionInfo info;
		info.m_defaultMaxCollisionAlgorithmPoolSize = 7;
		kxHfFluidRigidCollisionConfiguration config(info);
		EXPECT_GE(config.getCollisionAlgorithmPool()->getElementSize(), required);
		EXPECT_EQ(config.getCollisionAlgorithmPool()->getMaxCount(), 7);
	}
	// A created pool that is already large enough stays as the base made it.
	{
		kxDefaultCollisionConstructionInfo info;
		info.m_defaultMaxCollisionAlgorithmPoolSize = 7;
		info.m_customCollisionAlgorithmMaxElementSize = 4096;
		kxHfFluidRigidCollisionConfiguration config(info);
		EXPECT_EQ(config.getCollisionAlgorithmPool()->getElementSize(), 4096);
		EXPECT_EQ(config.getCollisionAlgorithmPool()->getMaxCount(), 7);
	}
	// A pool given by the caller is used as it is and stays the caller's.
	{
		kxPoolAllocator ownPool(16, 3);
		kxDefaultCollisionConstructionInfo info;
		info.m_collisionAlgorithmPool = &ownPool;
		kxHfFluidRigidCollisionConfiguration config(info);
		EXPECT_EQ(config.getCollisionAlgorithmPool(), &ownPool);
	}
}

TEST(kxHfFluidRigidCollisionConfiguration, FluidRigidAlgorithmReportsItsEmptyManifold)
{
	kxHfFluidRigidCollisionConfiguration config;
	kxCollisionDispatcher dispatcher(&config);
	kxDispatcherInfo info;

	kxHfFluid fluid(1.0f, 8, 8);
	kxBoxShape box(kxVector3(0.5f, 0.5f, 0.5f));
	kxHfFluidBuoyantConvexShape buoyant(&box);
	kxCollisionObject body;
	body.setCollisionShape(&buoyant);
	body.getWorldTransform().setOrigin(kxVector3(3, 0.2f, 3));

	const kxCollisionObjectWrapper fluidWrap(nullptr, fluid.getCollisionShape(), &fluid, fluid.getWorldTransform());
	const kxCollisionObjectWrapper bodyWrap(nullptr, &buoyant, &body, body.getWorldTransform());

	// Fluid first, then body first: the fluid and body are found either way,
	// and the manifold holds (second object, first object) of the pair.
	struct Order
	{
		const kxCollisionObjectWrapper* first;
		const kxCollisionObjectWrapper* second;
	};
	const Order orders[] = {{&fluidWrap, &bodyWrap}, {&bodyWrap, &fluidWrap}};
	for (const Order& order : orders)
	{
		kxCollisionAlgorithm* algorithm = dispatcher.findAlgorithm(order.first, order.second);
		auto* fluidRigid = dynamic_cast<kxHfFluidRigidCollisionAlgorithm*>(algorithm);
		ASSERT_NE(fluidRigid, nullptr);
		EXPECT_TRUE(config.getCollisionAlgorithmPool()->ownsAddress(algorithm));
		EXPECT_EQ(fluidRigid->getHfFluidObject(), &fluid);
		EXPECT_EQ(fluidRigid->getRigidObject(), &body);

		kxManifoldResult result(order.first, order.second);
		algorithm->processCollision(order.first, order.second, info, &result);
		EXPECT_EQ(algorithm->calculateTimeOfImpact(&fluid, &body, info, &result), 1.0f);

		kxManifoldArray manifolds;
		algorithm->getAllContactManifolds(manifolds);
		ASSERT_EQ(manifolds.size(), 1);
		EXPECT_EQ(manifolds[0]->getNumContacts(), 0);
		EXPECT_EQ(manifolds[0]->getBody0(), order.second->getCollisionObject());
		EXPECT_EQ(manifolds[0]->getBody1(), order.first->getCollisionObject());
		EXPECT_EQ(dispatcher.getNumManifolds(), 1);

		algorithm->~kxCollisionAlgorithm();
		dispatcher.freeCollisionAlgorithm(algorithm);
		EXPECT_EQ(dispatcher.getNumManifolds(), 0);
	}
}
