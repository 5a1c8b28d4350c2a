// Two buoyant bodies collide exactly as their wrapped convex shapes do: the
// buoyant algorithm's contacts and time of impact are compared with the
// convex-convex algorithm run on the plain shapes at the same poses.

#include <gtest/gtest.h>

#include "collision/shapes/kxBoxShape.h"
#include "collision/dispatch/kxCollisionDispatcher.h"
#include "collision/dispatch/kxCollisionObject.h"
#include "collision/dispatch/kxConvexConvexAlgorithm.h"
#include "collision/dispatch/kxManifoldResult.h"
#include "collision/narrowphase/kxPersistentManifold.h"
#include "foundation/kxQuaternion.h"
#include "fluid/kxHfFluidBuoyantConvexShape.h"
#include "fluid/kxHfFluidBuoyantShapeCollisionAlgorithm.h"
#include "fluid/kxHfFluidRigidCollisionConfiguration.h"

namespace
{
// A wide box on the ground and a small one resting on it, 0.01 deep, turned
// about y; objects 0/1 carry the buoyant wrappers, 2/3 the plain boxes.
struct BoxStack
{
	// Members are built in this order and destroyed in reverse: the dispatcher takes the address
	// of config, and the wrappers take the addresses of the plain boxes, so these must come first.
	kxHfFluidRigidCollisionConfiguration config;
	kxCollisionDispatcher dispatcher;
	kxDispatcherInfo info;
	kxBoxShape lowerBox;
	kxBoxShape upperBox;
	kxHfFluidBuoyantConvexShape lowerBuoyant;
	kxHfFluidBuoyantConvexShape upperBuoyant;
	kxCollisionObject objects[4];

	BoxStack()
		: dispatcher(&config),
		  lowerBox(kxVector3(1.0f, 0.5f, 1.0f)),
		  upperBox(kxVector3(0.5f, 0.5f, 0.5f)),
		  lowerBuoyant(&lowerBox),
		  upperBuoyant(&upperBox)
	{
		info.m_stackAllocator = config.getStackAllocator();
		objects[0].setCollisionShape(&lowerBuoyant);
		objects[1].setCollisionShape(&upperBuoyant);
		objects[2].setCollisionShape(&lowerBox);
		objects[3].setCollisionShape(&upperBox);
		placeUpper(0.3f);
	}

	// Puts the upper boxes (objects 1 and 3) at the given yaw in radians and the lower ones (0 and
	// 2) at the identity. The lower box's top is at y = 0.5 and the upper one's bottom at 0.99 -
	// 0.5 = 0.49, whatever the yaw, hence the 0.01 of overlap.
	void placeUpper(float yaw)
	{
		const kxTransform upper(kxQuaternion(kxVector3(0, 1, 0), yaw), kxVector3(0.2f, 0.99f, -0.1f));
		for (int k = 0; k < 4; k++)
		{
			const kxTransform& t = (k % 2) ? upper : kxTransform::getIdentity();
			objects[k].setWorldTransform(t);
			// Start and end pose are equal, so the bodies have no motion within a step; the time
			// of impact test overwrites this for the upper boxes.
			objects[k].setInterpolationWorldTransform(t);
		}
	}
};

// Compares point by point by index, so the order of the contacts must agree too. There is no
// tolerance: the same shapes at the same poses must give the same floats.
void expectSameContacts(const kxPersistentManifold& a, const kxPersistentManifold& b)
{
	// A failed ASSERT leaves just this helper, before the loop could index past the shorter
	// manifold; the calling test goes on.
	ASSERT_EQ(a.getNumContacts(), b.getNumContacts());
	for (int i = 0; i < a.getNumContacts(); i++)
	{
		const kxManifoldPoint& pa = a.getContactPoint(i);
		const kxManifoldPoint& pb = b.getContactPoint(i);
		EXPECT_EQ((pa.getPositionWorldOnB() - pb.getPositionWorldOnB()).length2(), 0.0f);
		EXPECT_EQ((pa.m_normalWorldOnB - pb.m_normalWorldOnB).length2(), 0.0f);
		EXPECT_EQ(pa.getDistance(), pb.getDistance());
	}
}
}  // namespace

TEST(kxHfFluidBuoyantShapeCollisionAlgorithm, RestingBuoyantBoxesTouchLikeTheirPlainShapes)
{
	BoxStack stack;
	const kxCollisionObjectWrapper w0(nullptr, &stack.lowerBuoyant, &stack.objects[0],
									  stack.objects[0].getWorldTransform());
	const kxCollisionObjectWrapper w1(nullptr, &stack.upperBuoyant, &stack.objects[1],
									  stack.objects[1].getWorldTransform());
	const kxCollisionObjectWrapper w2(nullptr, &stack.lowerBox, &stack.objects[2],
									  stack.objects[2].getWorldTransform());
	const kxCollisionObjectWrapper w3(nullptr, &stack.upperBox, &stack.objects[3],
									  stack.objects[3].getWorldTransform());

	kxCollisionAlgorithm* buoyant = stack.dispatcher.findAlgorithm(&w0, &w1);
	// The dispatcher picks the algorithm from the pair's shapes, so this checks that the fluid
	// configuration registers the buoyant one for two buoyant shapes.
	ASSERT_NE(dynamic_cast<kxHfFluidBuoyantShapeCollisionAlgorithm*>(buoyant), nullptr);
	kxCollisionAlgorithmConstructionInfo ci(&stack.dispatcher, nullptr);
	kxConvexConvexAlgorithm plain(nullptr, ci, &w2, &w3, stack.config.getSimplexSolver(),
								  stack.config.getPenetrationDepthSolver(), 0, 0);

	// A few steps with the upper box turning, so that the manifolds gather
	// several points.
	for (int step = 0; step < 4; step++)
	{
		SCOPED_TRACE(step);
		// Yaws 0.3, 0.5, 0.7 and 0.9. The two algorithms live across the steps, while the results
		// and manifold arrays are made anew.
		stack.placeUpper(0.3f + 0.2f * float(step));
		kxManifoldResult buoyantResult(&w0, &w1);
		buoyant->processCollision(&w0, &w1, stack.info, &buoyantResult);
		kxManifoldResult plainResult(&w2, &w3);
		plain.processCollision(&w2, &w3, stack.info, &plainResult);

		kxManifoldArray buoyantManifolds, plainManifolds;
		buoyant->getAllContactManifolds(buoyantManifolds);
		plain.getAllContactManifolds(plainManifolds);
		ASSERT_EQ(buoyantManifolds.size(), 1);
		ASSERT_EQ(plainManifolds.size(), 1);
		EXPECT_EQ(buoyantManifolds[0]->getBody0(), &stack.objects[0]);
		EXPECT_EQ(buoyantManifolds[0]->getBody1(), &stack.objects[1]);
		// Without this and the next check, two empty manifolds would compare as equal and the test
		// would pass without a contact. A negative distance means overlap.
		EXPECT_GT(buoyantManifolds[0]->getNumContacts(), 0);
		EXPECT_LT(buoyantManifolds[0]->getContactPoint(0).getDistance(), 0.0f);
		expectSameContacts(*buoyantManifolds[0], *plainManifolds[0]);
	}

	// The dispatcher supplied this algorithm's memory, so it is destroyed by hand first and its
	// memory then handed back, in place of a delete.
	buoyant->~kxCollisionAlgorithm();
	stack.dispatcher.freeCollisionAlgorithm(buoyant);
	// The plain algorithm's manifold is released with it; the buoyant one is gone.
	EXPECT_EQ(stack.dispatcher.getNumManifolds(), 1);
}

TEST(kxHfFluidBuoyantShapeCollisionAlgorithm, TimeOfImpactIsThatOfTheWrappedShapes)
{
	BoxStack stack;
	// The upper box starts 2 above its resting place and drops 4 in one step.
	const kxTransform from(kxQuaternion(kxVector3(0, 1, 0), 0.3f), kxVector3(0.2f, 3.0f, -0.1f));
	kxTransform to = from;
	// The centre goes from y = 3 to -1, so the bottom face falls from 2.5 to -1.5 and crosses the
	// lower box's top at 0.5 within the step.
	to.getOrigin() -= kxVector3(0, 4.0f, 0);
	for (int k = 0; k < 4; k++)
	{
		// Both pairs get the same values, so they differ in their shapes alone. The drop of 4 is
		// far above the threshold of 0.1.
		stack.objects[k].setCcdMotionThreshold(0.1f);
		stack.objects[k].setCcdSweptSphereRadius(0.2f);
		if (k % 2)
		{
			// The world transform is the pose at the start of the step, the interpolation
			// transform the one at its end.
			stack.objects[k].setWorldTransform(from);
			stack.objects[k].setInterpolationWorldTransform(to);
		}
	}

	const kxCollisionObjectWrapper w0(nullptr, &stack.lowerBuoyant, &stack.objects[0],
									  stack.objects[0].getWorldTransform());
	const kxCollisionObjectWrapper w1(nullptr, &stack.upperBuoyant, &stack.objects[1],
									  stack.objects[1].getWorldTransform());
	kxCollisionAlgorithmConstructionInfo ci(&stack.dispatcher, nullptr);
	// Built on the stack rather than through the dispatcher, so it needs no freeing by hand; being
	// declared after stack, it is destroyed while the dispatcher still exists.
	kxHfFluidBuoyantShapeCollisionAlgorithm buoyant(ci, &w0, &w1, stack.config.getSimplexSolver(),
													stack.config.getPenetrationDepthSolver());
	const kxCollisionObjectWrapper w2(nullptr, &stack.lowerBox, &stack.objects[2],
									  stack.objects[2].getWorldTransform());
	const kxCollisionObjectWrapper w3(nullptr, &stack.upperBox, &stack.objects[3],
									  stack.objects[3].getWorldTransform());
	kxConvexConvexAlgorithm plain(nullptr, ci, &w2, &w3, stack.config.getSimplexSolver(),
								  stack.config.getPenetrationDepthSolver(), 0, 0);

	const float buoyantToi = buoyant.calculateTimeOfImpact(&stack.objects[0], &stack.objects[1], stack.info, nullptr);
	const float plainToi = plain.calculateTimeOfImpact(&stack.objects[2], &stack.objects[3], stack.info, nullptr);
	// Rules out the empty case in which both algorithms report no impact, 1, and so agree.
	EXPECT_LT(plainToi, 1.0f);
	EXPECT_EQ(buoyantToi, plainToi);
	// The impact is also recorded on the bodies, so the upper buoyant body must end with the same
	// fraction as its plain twin.
	EXPECT_EQ(stack.objects[1].getHitFraction(), stack.objects[3].getHitFraction());

	// The bodies carry their own shapes again.
	EXPECT_EQ(stack.objects[0].getCollisionShape(), &stack.lowerBuoyant);
	EXPECT_EQ(stack.objects[1].getCollisionShape(), &stack.upperBuoyant);
	// The root shape is read through its own getter, so it is checked besides the collision shape.
	EXPECT_EQ(stack.objects[1].getRootCollisionShape(), &stack.upperBuoyant);
}
