#include "collision/dispatch/kxConvexConcaveCollisionAlgorithm.h"
#include "collision/shapes/kxBoxShape.h"
#include "collision/shapes/kxSphereShape.h"
#include "collision/NarrowphaseTestSupport.h"

#include <gtest/gtest.h>

using kxtest::Body;
using kxtest::pose;
using kxtest::TestDispatcher;
using kxtest::TriangleListShape;

namespace
{
// The square [-2, 2] x [-2, 2] of the plane y = 0 as two triangles, 0 with x + z < 0, 1 with x + z > 0.
void addGroundSquare(TriangleListShape& shape)
{
	shape.addTriangle(kxVector3(-2, 0, -2), kxVector3(-2, 0, 2), kxVector3(2, 0, -2));
	shape.addTriangle(kxVector3(2, 0, 2), kxVector3(2, 0, -2), kxVector3(-2, 0, 2));
}

// A convex-concave algorithm for the pair (first, second), swapped when the
// concave body comes first, with one step's result.
struct Pair
{
	TestDispatcher& dispatcher;
	Body& first;
	Body& second;
	kxCollisionAlgorithm* algorithm;

	Pair(TestDispatcher& d, Body& b0, Body& b1, bool concaveFirst) : dispatcher(d), first(b0), second(b1)
	{
		kxCollisionAlgorithmConstructionInfo ci(&dispatcher, nullptr);
		kxConvexConcaveCollisionAlgorithm::CreateFunc direct;
		kxConvexConcaveCollisionAlgorithm::SwappedCreateFunc swapped;
		algorithm = concaveFirst ? swapped.CreateCollisionAlgorithm(ci, &first.wrap, &second.wrap)
								 : direct.CreateCollisionAlgorithm(ci, &first.wrap, &second.wrap);
	}
	~Pair() { dispatcher.destroy(algorithm); }

	kxPersistentManifold* step()
	{
		kxManifoldArray manifolds;
		algorithm->getAllContactManifolds(manifolds);
		kxManifoldResult result(&first.wrap, &second.wrap);
		algorithm->processCollision(&first.wrap, &second.wrap, kxDispatcherInfo(), &result);
		// The triangle wrappers were swapped in and out again.
		EXPECT_EQ(result.getBody0Wrap(), &first.wrap);
		EXPECT_EQ(result.getBody1Wrap(), &second.wrap);
		return manifolds[0];
	}
};
}  // namespace

TEST(kxConvexConcaveCollisionAlgorithm, TwoTrianglesFeedOneManifoldWithTheirOwnIndices)
{
	// A box sunk 0.01 into the ground across the diagonal between the two
	// triangles: each triangle's child reports one point into the shared
	// manifold, which belongs to the pair (convex, concave) in either order.
	TriangleListShape groundShape;
	groundShape.setMargin(0);
	addGroundSquare(groundShape);
	kxBoxShape boxShape(kxVector3(0.5f, 0.5f, 0.5f));

	for (int concaveFirst = 0; concaveFirst < 2; ++concaveFirst)
	{
		TestDispatcher dispatcher;
		Body box(&boxShape, pose(kxVector3(0.1f, 0.49f, -0.1f), kxQuaternion(kxVector3(0, 1, 0), 0.2f)));
		Body ground(&groundShape, pose(kxVector3(0, 0, 0)));
		{
			Pair pair(dispatcher, concaveFirst ? ground : box, concaveFirst ? box : ground, concaveFirst != 0);
			const kxPersistentManifold* manifold = pair.step();
			EXPECT_EQ(manifold->getBody0(), &box.object);
			EXPECT_EQ(manifold->getBody1(), &ground.object);
			ASSERT_EQ(manifold->getNumContacts(), 2);
			bool seen[2] = {false, false};
			for (int i = 0; i < 2; ++i)
			{
				const kxManifoldPoint& pt = manifold->getContactPoint(i);
				EXPECT_NEAR(pt.m_distance1, -0.01f, 1e-4f);
				EXPECT_NEAR(pt.m_normalWorldOnB.y(), 1.0f, 1e-4f);  // from the ground up to the box
				// The triangle's identifiers sit on the concave body's side.
				EXPECT_EQ(pt.m_partId1, 0);
				EXPECT_EQ(pt.m_index0, -1);
				ASSERT_TRUE(pt.m_index1 == 0 || pt.m_index1 == 1);
				seen[pt.m_index1] = true;
				// The point on the ground lies in the triangle it names.
				const kxVector3& onGround = pt.m_positionWorldOnB;
				EXPECT_EQ(onGround.x() + onGround.z() > 0, pt.m_index1 == 1);
			}
			EXPECT_TRUE(seen[0] && seen[1]);
			// One child algorithm per triangle, each gone again after its triangle.
			EXPECT_EQ(dispatcher.m_algorithmsFound, 2);
			EXPECT_EQ(dispatcher.m_algorithmBlocks, 1);
		}
		EXPECT_EQ(dispatcher.m_manifoldRequests, 1);
		EXPECT_EQ(dispatcher.m_manifoldReleases, 1);
	}
}

TEST(kxConvexConcaveCollisionAlgorithm, SphereOnTheMeshUsesTheSphereTriangleChild)
{
	TestDispatcher dispatcher;
	TriangleListShape groundShape;
	addGroundSquare(groundShape);
	kxSphereShape sphereShape(0.5f);
	Body sphere(&sphereShape, pose(kxVector3(-1, -0.55f, -0.5f)));
	Body ground(&groundShape, pose(kxVector3(0, -1, 0)));  // the triangles one unit lower

	Pair pair(dispatcher, sphere, ground, false);
	const kxPersistentManifold* manifold = pair.step();
	ASSERT_EQ(manifold->getNumContacts(), 1);
	const kxManifoldPoint& pt = manifold->getContactPoint(0);
	EXPECT_NEAR(pt.m_distance1, -0.05f, 1e-6f);
	EXPECT_NEAR(pt.m_positionWorldOnB.y(), -1.0f, 1e-6f);
	EXPECT_EQ(pt.m_index1, 0);
}

TEST(kxConvexConcaveCollisionAlgorithm, NoTriangleNearTheBoxMeansNoChildAndStalePointsGo)
{
	TestDispatcher dispatcher;
	TriangleListShape groundShape;
	addGroundSquare(groundShape);
	kxBoxShape boxShape(kxVector3(0.5f, 0.5f, 0.5f));
	Body box(&boxShape, pose(kxVector3(0, 0.49f, 0)));
	Body ground(&groundShape, pose(kxVector3(0, 0, 0)));
	Pair pair(dispatcher, box, ground, false);

	ASSERT_GT(pair.step()->getNumContacts(), 0);
	const int found = dispatcher.m_algorithmsFound;
	box.object.getWorldTransform().setOrigin(kxVector3(0, 3, 0));
	EXPECT_EQ(pair.step()->getNumContacts(), 0);
	EXPECT_EQ(dispatcher.m_algorithmsFound, found);

	// clearCache empties the manifold.
	box.object.getWorldTransform().setOrigin(kxVector3(0, 0.49f, 0));
	ASSERT_GT(pair.step()->getNumContacts(), 0);
	static_cast<kxConvexConcaveCollisionAlgorithm*>(pair.algorithm)->clearCache();
	kxManifoldArray manifolds;
	pair.algorithm->getAllContactManifolds(manifolds);
	EXPECT_EQ(manifolds[0]->getNumContacts(), 0);
}

TEST(kxConvexConcaveCollisionAlgorithm, TimeOfImpactOfASphereFallingThroughTheMesh)
{
	// Swept radius 0.5 against triangles grown by the default margin 0.04:
	// from y = 5 to y = -5 the sphere touches with its centre at 0.54.
	TriangleListShape groundShape;
	addGroundSquare(groundShape);
	kxBoxShape boxShape(kxVector3(0.5f, 0.5f, 0.5f));

	for (int concaveFirst = 0; concaveFirst < 2; ++concaveFirst)
	{
		TestDispatcher dispatcher;
		Body box(&boxShape, pose(kxVector3(0.3f, 5, 0.2f)));
		Body ground(&groundShape, pose(kxVector3(0, 0, 0)));
		box.object.setInterpolationWorldTransform(pose(kxVector3(0.3f, -5, 0.2f)));
		box.object.setCcdSweptSphereRadius(0.5f);
		box.object.setCcdMotionThreshold(1);

		Body& first = concaveFirst ? ground : box;
		Body& second = concaveFirst ? box : ground;
		Pair pair(dispatcher, first, second, concaveFirst != 0);
		const int before = groundShape.m_trianglesReported;
		const kxScalar fraction =
			pair.algorithm->calculateTimeOfImpact(&first.object, &second.object, kxDispatcherInfo(), nullptr);
		EXPECT_NEAR(fraction, (5 - 0.54f) / 10, 1e-3f);
		EXPECT_EQ(box.object.getHitFraction(), fraction);
		EXPECT_EQ(groundShape.m_trianglesReported - before, 2);

		// A later sweep that finds nothing earlier than the stored hit fraction reports 1.
		EXPECT_EQ(pair.algorithm->calculateTimeOfImpact(&first.object, &second.object, kxDispatcherInfo(), nullptr), 1);

		// Under the motion threshold: 1 without visiting a triangle.
		box.object.setHitFraction(1);
		box.object.setInterpolationWorldTransform(pose(kxVector3(0.3f, 4.5f, 0.2f)));
		const int quiet = groundShape.m_trianglesReported;
		EXPECT_EQ(pair.algorithm->calculateTimeOfImpact(&first.object, &second.object, kxDispatcherInfo(), nullptr), 1);
		EXPECT_EQ(groundShape.m_trianglesReported, quiet);
	}
}
