/*
 * Checks sphere against triangle contacts at three levels: the direct collide call in the
 * triangle's frame, the world-space getClosestPoints with its side swap, and the collision
 * algorithm that stores into a manifold. They share one right triangle and a radius of 0.5, so the
 * expected points, normals and depths follow from where the centre is placed. Depth is the
 * distance minus the radius, negative when overlapping, and a small threshold lets slightly
 * separated pairs still count as contacts.
 */
#include "collision/narrowphase/kxSphereTriangleDetector.h"
#include "collision/dispatch/kxSphereTriangleCollisionAlgorithm.h"
#include "collision/shapes/kxSphereShape.h"
#include "collision/shapes/kxTriangleShape.h"
#include "collision/NarrowphaseTestSupport.h"
#include "support/GeometryTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using kxtest::Body;
using kxtest::ContactList;
using kxtest::pose;
using kxtest::TestDispatcher;

namespace
{
const kxVector3 kP0(0, 0, 0);
const kxVector3 kP1(1, 0, 0);
const kxVector3 kP2(0, 1, 0);
const kxScalar kRadius = 0.5f;
const kxScalar kThreshold = 0.02f;
}  // namespace

TEST(kxSphereTriangleDetector, FaceEdgeAndVertexContactsMatchClosedForms)
{
	// Triangle (0,0,0), (1,0,0), (0,1,0) in the z = 0 plane, sphere radius 0.5.
	// Expected: the closest point of the triangle to the centre, the unit
	// vector from it to the centre, and the distance minus the radius.
	const kxSphereShape sphere(kRadius);
	const kxTriangleShape triangle(kP0, kP1, kP2);
	kxSphereTriangleDetector detector(&sphere, &triangle, kThreshold);

	struct Case
	{
		const char* what;
		kxVector3 centre;
		kxVector3 closest;
	};
	// The centres cover both sides of the face, two edges, two vertices and a slight separation.
	// The vertex 0 case is (-0.2, -0.2, 0.1) from its corner, length 0.3, so its depth is -0.2.
	// The last centre is 0.51 above the face: a depth of +0.01, within the 0.02 allowed.
	const Case cases[] = {
		{"above the face", kxVector3(0.25f, 0.25f, 0.3f), kxVector3(0.25f, 0.25f, 0)},
		{"below the face", kxVector3(0.2f, 0.3f, -0.4f), kxVector3(0.2f, 0.3f, 0)},
		{"beside edge 0", kxVector3(0.5f, -0.3f, 0.2f), kxVector3(0.5f, 0, 0)},
		{"beside the long edge, in plane", kxVector3(0.7f, 0.7f, 0), kxVector3(0.5f, 0.5f, 0)},
		{"beyond vertex 0", kxVector3(-0.2f, -0.2f, 0.1f), kP0},
		{"beyond vertex 1", kxVector3(1.3f, -0.1f, -0.2f), kP1},
		{"just within the threshold", kxVector3(0.3f, 0.3f, 0.51f), kxVector3(0.3f, 0.3f, 0)},
	};
	for (const Case& c : cases)
	{
		kxVector3 point;
		kxVector3 normal;
		kxScalar depth = 0;
		ASSERT_TRUE(detector.collide(c.centre, point, normal, depth, kThreshold)) << c.what;
		const kxVector3 toCentre = c.centre - c.closest;
		expectNear(point, c.closest, 1e-6f);
		// The normal follows the side the centre is on, so below the face it points along -z
		// rather than along the winding normal.
		expectNear(normal, toCentre.normalized(), 1e-5f);
		EXPECT_NEAR(depth, toCentre.length() - kRadius, 1e-6f) << c.what;
	}

	// Farther than radius plus threshold, off the face or off every edge.
	const kxVector3 misses[] = {kxVector3(0.3f, 0.3f, 0.53f), kxVector3(0.5f, -0.53f, 0), kxVector3(-0.4f, -0.4f, 0)};
	for (const kxVector3& centre : misses)
	{
		kxVector3 point;
		kxVector3 normal;
		kxScalar depth = 0;
		EXPECT_FALSE(detector.collide(centre, point, normal, depth, kThreshold));
	}
}

TEST(kxSphereTriangleDetector, CentreOnTheFacePushesOutAlongTheFaceNormal)
{
	const kxSphereShape sphere(kRadius);
	const kxTriangleShape triangle(kP0, kP1, kP2);
	kxSphereTriangleDetector detector(&sphere, &triangle, kThreshold);
	kxVector3 point;
	kxVector3 normal;
	kxScalar depth = 0;
	// The closest point is the centre itself, so the vector between them is zero and gives no
	// direction. The winding normal is expected instead, (1, 0, 0) x (0, 1, 0) = (0, 0, 1), with
	// the whole radius as penetration.
	ASSERT_TRUE(detector.collide(kxVector3(0.2f, 0.2f, 0), point, normal, depth, kThreshold));
	expectNear(normal, kxVector3(0, 0, 1), 0);
	EXPECT_FLOAT_EQ(depth, -kRadius);
	expectNear(point, kxVector3(0.2f, 0.2f, 0), 0);
}

TEST(kxSphereTriangleDetector, ReportsInWorldFrameAndSwapsSidesOnRequest)
{
	// Triangle and sphere placed by a common rigid motion: the world result
	// is the local closed form carried by the triangle's transform.
	const kxSphereShape sphere(kRadius);
	const kxTriangleShape triangle(kP0, kP1, kP2);
	kxSphereTriangleDetector detector(&sphere, &triangle, kThreshold);
	// Both a rotation and an offset, so a result left in the triangle's frame would fail.
	const kxTransform triPose = pose(kxVector3(3, -1, 2), kxQuaternion(kxVector3(1, 2, -1), 0.8f));
	const kxVector3 localCentre(0.25f, 0.25f, 0.3f);

	kxDiscreteCollisionDetectorInterface::ClosestPointInput input;
	input.m_transformA = pose(triPose(localCentre));
	input.m_transformB = triPose;
	// A direction takes only the rotation, while the point on the next line takes the full
	// transform.
	const kxVector3 worldNormal = triPose.getBasis() * kxVector3(0, 0, 1);
	const kxVector3 onTriangle = triPose(kxVector3(0.25f, 0.25f, 0));

	ContactList direct;
	detector.getClosestPoints(input, direct, nullptr, false);
	ASSERT_EQ(direct.contacts.size(), 1u);
	expectNear(direct.contacts[0].normalOnB, worldNormal, 1e-5f);
	expectNear(direct.contacts[0].pointOnB, onTriangle, 1e-5f);
	EXPECT_NEAR(direct.contacts[0].depth, -0.2f, 1e-5f);

	// Swapped: the triangle is side A, so the point lies on the sphere and
	// the normal points from the sphere towards the triangle.
	ContactList swapped;
	detector.getClosestPoints(input, swapped, nullptr, true);
	ASSERT_EQ(swapped.contacts.size(), 1u);
	expectNear(swapped.contacts[0].normalOnB, -worldNormal, 1e-5f);
	// The sphere's surface point is one radius from the centre against the normal: 0.3 - 0.5 =
	// -0.2 along the face normal, so 0.2 behind the face. The depth is the same in either order.
	expectNear(swapped.contacts[0].pointOnB, onTriangle - worldNormal * 0.2f, 1e-5f);
	EXPECT_NEAR(swapped.contacts[0].depth, -0.2f, 1e-5f);
}

TEST(kxSphereTriangleCollisionAlgorithm, BothBodyOrdersStoreTheSameContact)
{
	kxSphereShape sphereShape(kRadius);
	kxTriangleShape triangleShape(kP0, kP1, kP2);
	const kxVector3 centre(0.25f, 0.25f, 0.4f);

	for (int swapped = 0; swapped < 2; ++swapped)
	{
		// Created anew for each order, so the release count checked at the end belongs to this
		// pass alone.
		TestDispatcher dispatcher;
		Body sphere(&sphereShape, pose(centre));
		Body triangle(&triangleShape, pose(kxVector3(0, 0, 0)));
		Body& first = swapped ? triangle : sphere;
		Body& second = swapped ? sphere : triangle;

		kxCollisionAlgorithm* algorithm = dispatcher.findAlgorithm(&first.wrap, &second.wrap);
		kxManifoldResult result(&first.wrap, &second.wrap);
		algorithm->processCollision(&first.wrap, &second.wrap, kxDispatcherInfo(), &result);
		const kxPersistentManifold* manifold = result.getPersistentManifold();
		ASSERT_EQ(manifold->getNumContacts(), 1);
		// Body 0 is whichever body was passed first. The normal and the A and B positions below
		// therefore depend on the order, while the depth of 0.4 - 0.5 = -0.1 does not.
		EXPECT_EQ(manifold->getBody0(), &first.object);
		const kxManifoldPoint& pt = manifold->getContactPoint(0);
		EXPECT_NEAR(pt.m_distance1, -0.1f, 1e-6f);
		// From body 1 towards body 0.
		expectNear(pt.m_normalWorldOnB, kxVector3(0, 0, swapped ? -1.0f : 1.0f), 1e-6f);
		const kxVector3 onSphere = centre - kxVector3(0, 0, kRadius);
		const kxVector3 onTriangle(0.25f, 0.25f, 0);
		expectNear(pt.m_positionWorldOnA, swapped ? onTriangle : onSphere, 1e-6f);
		expectNear(pt.m_positionWorldOnB, swapped ? onSphere : onTriangle, 1e-6f);
		// The result is 1 in both orders, even though the pair overlaps here.
		EXPECT_EQ(algorithm->calculateTimeOfImpact(&first.object, &second.object, kxDispatcherInfo(), nullptr), 1);

		// Moved out of reach: the owned manifold is refreshed empty.
		sphere.object.getWorldTransform().setOrigin(kxVector3(0.25f, 0.25f, 2));
		kxManifoldResult later(&first.wrap, &second.wrap);
		algorithm->processCollision(&first.wrap, &second.wrap, kxDispatcherInfo(), &later);
		EXPECT_EQ(manifold->getNumContacts(), 0);
		// The manifold belongs to the algorithm and is released with it, exactly once, so the
		// pointer must not be used after this call.
		dispatcher.destroy(algorithm);
		EXPECT_EQ(dispatcher.m_manifoldReleases, 1);
	}
}
