#include "collision/dispatch/kxBoxBoxCollisionAlgorithm.h"
#include "collision/shapes/kxBoxShape.h"
#include "collision/dispatch/kxConvexConvexAlgorithm.h"
#include "collision/NarrowphaseTestSupport.h"

#include <gtest/gtest.h>

using kxtest::Body;
using kxtest::pose;
using kxtest::TestDispatcher;

namespace
{
// Runs one step of the algorithm made by createFunc for (a, b) and returns its manifold.
struct Step
{
	TestDispatcher& dispatcher;
	kxCollisionAlgorithm* algorithm;

	Step(TestDispatcher& d, kxCollisionAlgorithmCreateFunc& createFunc, Body& a, Body& b) : dispatcher(d)
	{
		kxCollisionAlgorithmConstructionInfo ci(&dispatcher, nullptr);
		algorithm = createFunc.CreateCollisionAlgorithm(ci, &a.wrap, &b.wrap);
	}
	~Step() { dispatcher.destroy(algorithm); }

	kxPersistentManifold* run(Body& a, Body& b)
	{
		kxManifoldResult result(&a.wrap, &b.wrap);
		kxDispatcherInfo info;
		algorithm->processCollision(&a.wrap, &b.wrap, info, &result);
		return result.getPersistentManifold();
	}
};

int deepestIndex(const kxPersistentManifold& m)
{
	int best = 0;
	for (int i = 1; i < m.getNumContacts(); ++i)
		if (m.getContactPoint(i).m_distance1 < m.getContactPoint(best).m_distance1)
			best = i;
	return best;
}
}  // namespace

TEST(kxBoxBoxCollisionAlgorithm, RestingBoxGetsFourContactsInItsOwnManifold)
{
	TestDispatcher dispatcher;
	kxBoxShape groundShape(kxVector3(2, 2, 2));
	kxBoxShape boxShape(kxVector3(0.5f, 0.5f, 0.5f));
	Body box(&boxShape, pose(kxVector3(0, 2.49f, 0)));
	Body ground(&groundShape, pose(kxVector3(0, 0, 0)));

	kxBoxBoxCollisionAlgorithm::CreateFunc createFunc;
	{
		Step step(dispatcher, createFunc, box, ground);
		kxPersistentManifold* manifold = step.run(box, ground);
		ASSERT_NE(manifold, nullptr);
		ASSERT_EQ(manifold->getNumContacts(), 4);
		for (int i = 0; i < 4; ++i)
		{
			const kxManifoldPoint& pt = manifold->getContactPoint(i);
			EXPECT_NEAR(pt.m_distance1, -0.01f, 1e-5f);
			// Normal from the ground (B) towards the box (A); points on the box's bottom corners.
			EXPECT_NEAR(pt.m_normalWorldOnB.y(), 1.0f, 1e-6f);
			EXPECT_NEAR(pt.m_positionWorldOnA.y(), 1.99f, 1e-5f);
			EXPECT_NEAR(pt.m_positionWorldOnB.y(), 2.0f, 1e-5f);
		}
		kxManifoldArray manifolds;
		step.algorithm->getAllContactManifolds(manifolds);
		ASSERT_EQ(manifolds.size(), 1);
		EXPECT_EQ(manifolds[0], manifold);

		// Lifted clear: the refresh of the owned manifold drops every point.
		box.object.getWorldTransform().setOrigin(kxVector3(0, 2.6f, 0));
		EXPECT_EQ(step.run(box, ground)->getNumContacts(), 0);
		EXPECT_EQ(step.algorithm->calculateTimeOfImpact(&box.object, &ground.object, kxDispatcherInfo(), nullptr), 1);
	}
	EXPECT_EQ(dispatcher.m_manifoldRequests, 1);
	EXPECT_EQ(dispatcher.m_manifoldReleases, 1);
	EXPECT_EQ(dispatcher.m_algorithmBlocks, 0);
}

TEST(kxBoxBoxCollisionAlgorithm, NoManifoldMeansNoWork)
{
	kxBoxShape shape(kxVector3(1, 1, 1));
	Body a(&shape, pose(kxVector3(0, 0, 0)));
	Body b(&shape, pose(kxVector3(0, 1.5f, 0)));
	kxBoxBoxCollisionAlgorithm::CreateFunc createFunc;

	// A pair the dispatcher does not want collided, and a dispatcher whose
	// manifolds have run out: no manifold, nothing reported, nothing released.
	for (int refuse = 0; refuse < 2; ++refuse)
	{
		TestDispatcher dispatcher;
		dispatcher.m_needsCollision = refuse == 1;
		dispatcher.m_refuseManifolds = refuse == 1;
		{
			Step step(dispatcher, createFunc, a, b);
			EXPECT_EQ(step.run(a, b), nullptr);
			kxManifoldArray manifolds;
			step.algorithm->getAllContactManifolds(manifolds);
			EXPECT_EQ(manifolds.size(), 0);
		}
		EXPECT_EQ(dispatcher.m_manifoldRequests, refuse);
		EXPECT_EQ(dispatcher.m_manifoldReleases, 0);
	}
}

TEST(kxBoxBoxCollisionAlgorithm, AgreesWithConvexConvexOnRestingBoxes)
{
	// The closed form works on the sharp boxes, the general algorithm on the
	// cores rounded by the margin. Along the normal n (box frame) a sharp box
	// reaches margin * |n|_1 beyond its core, a rounded one margin * |n|, so
	// the general depth is smaller by margin * (|n|_1 - 1): 0 for a flat box.
	struct Case
	{
		kxVector3 axis;
		kxScalar angle;
	};
	const Case cases[] = {
		{kxVector3(0, 1, 0), 0},
		{kxVector3(0, 1, 0), 0.5f},  // turned about the normal: still flat
		{kxVector3(1, 0, 0), kxRadians(2)},
		{kxVector3(1, 0, 1), kxRadians(3)},
		{kxVector3(-1, 0, 2), kxRadians(1)},
	};
	kxBoxShape groundShape(kxVector3(3, 0.5f, 3));
	kxBoxShape boxShape(kxVector3(0.5f, 0.4f, 0.6f));
	Body ground(&groundShape, pose(kxVector3(0, -0.5f, 0)));

	for (const Case& c : cases)
	{
		const kxQuaternion rotation(c.axis, c.angle);
		// Sink the lowest sharp corner 0.01 below the ground's top face.
		kxScalar lowest = 0;
		for (int i = 0; i < 8; ++i)
		{
			kxVector3 corner;
			boxShape.getVertex(i, corner);
			lowest = kxMin(lowest, (kxMatrix3x3(rotation) * corner).y());
		}
		Body box(&boxShape, pose(kxVector3(0.2f, -lowest - 0.01f, -0.1f), rotation));

		TestDispatcher dispatcher;
		kxBoxBoxCollisionAlgorithm::CreateFunc boxBox;
		Step closedForm(dispatcher, boxBox, box, ground);
		const kxPersistentManifold* m1 = closedForm.run(box, ground);
		Step general(dispatcher, dispatcher.convexConvexCreateFunc(), box, ground);
		const kxPersistentManifold* m2 = general.run(box, ground);
		ASSERT_GT(m1->getNumContacts(), 0);
		ASSERT_EQ(m2->getNumContacts(), 1);

		const kxManifoldPoint& p1 = m1->getContactPoint(deepestIndex(*m1));
		const kxManifoldPoint& p2 = m2->getContactPoint(0);
		EXPECT_NEAR(p1.m_distance1, -0.01f, 1e-5f) << c.angle;
		const kxVector3 nLocal = kxMatrix3x3(rotation).transpose() * kxVector3(0, 1, 0);
		const kxScalar sharpExcess =
			boxShape.getMargin() * (kxFabs(nLocal.x()) + kxFabs(nLocal.y()) + kxFabs(nLocal.z()) - 1);
		EXPECT_NEAR(p2.m_distance1 - p1.m_distance1, sharpExcess, 1e-4f) << c.angle;
		EXPECT_NEAR(p1.m_normalWorldOnB.dot(p2.m_normalWorldOnB), 1.0f, 1e-4f) << c.angle;
		EXPECT_NEAR(p1.m_normalWorldOnB.y(), 1.0f, 1e-5f);
	}
}
