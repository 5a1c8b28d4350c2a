/*
 * Checks the closest-point query between a sphere and a convex shape against distances and normals
 * worked out by hand for a box and a cylinder. Each of those cases gives the sphere centre in the
 * convex shape's frame; expectCases carries it into the world through a tilted pose, runs the
 * query in both side orders and compares the answers. Expected distances are the signed gap from
 * the centre to the core, less the shape's margin and the sphere's radius, so overlaps are
 * negative. A last test covers the distance limit and non-finite positions.
 */
#include "collision/narrowphase/kxSphereConvexDetector.h"
#include "collision/narrowphase/kxPointCollector.h"
#include "collision/shapes/kxBoxShape.h"
#include "collision/shapes/kxCylinderShape.h"
#include "collision/shapes/kxCylinderShapeX.h"
#include "collision/shapes/kxSphereShape.h"

#include <gtest/gtest.h>
#include "support/GeometryTestSupport.h"

#include <cmath>
#include <limits>

namespace
{
struct Answer
{
	bool reported;
	kxScalar distance;
	kxVector3 normal;  // from B towards A
	kxVector3 point;   // on B
};

// The sphere is A and the convex shape B in the input whatever swap says; swap only changes how
// the result is reported. Check reported before using the other fields.
Answer query(const kxSphereShape& sphere, const kxTransform& ts, const kxConvexShape& convex, const kxTransform& tc,
			 bool swap = false)
{
	kxSphereConvexDetector detector(&sphere, &convex);
	kxDiscreteCollisionDetectorInterface::ClosestPointInput input;
	input.m_transformA = ts;
	input.m_transformB = tc;
	kxPointCollector out;
	detector.getClosestPoints(input, out, nullptr, swap);
	return {out.m_hasResult, out.m_distance, out.m_normalOnBInWorld, out.m_pointInWorld};
}

// A sphere centre in B's frame with the expected distance and normal (B's frame).
struct Case
{
	const char* name;
	kxVector3 centre;
	kxScalar distance;
	kxVector3 normal;
};

// Each case at poseB, both ways round: the point on B, back along the normal
// by the distance, lies on the sphere's surface.
void expectCases(const kxSphereShape& sphere, const kxConvexShape& convex, const kxTransform& poseB, const Case* cases,
				 size_t count)
{
	for (size_t i = 0; i < count; i++)
	{
		const Case& c = cases[i];
		const kxTransform spherePose = at(poseB(c.centre));
		// The sphere's surface point facing the shape: one radius from the centre against the
		// normal. In the box's face case that is y = 3 - 0.5 = 2.5 in B's frame, and the point on
		// B at y = 2 plus the distance 0.5 gives the same.
		const kxVector3 onSphere = spherePose.getOrigin() - poseB.getBasis() * c.normal * sphere.getRadius();
		const Answer a = query(sphere, spherePose, convex, poseB);
		ASSERT_TRUE(a.reported) << c.name;
		EXPECT_NEAR(a.distance, c.distance, 2e-6f) << c.name;
		expectNear(a.normal, poseB.getBasis() * c.normal, 2e-6f);
		expectNear(a.point + a.normal * a.distance, onSphere, 4e-6f);

		// Swapped: B is A, the point on the sphere, the normal reversed.
		const Answer s = query(sphere, spherePose, convex, poseB, true);
		ASSERT_TRUE(s.reported) << c.name;
		// Compared exactly, as is the normal below: swapping has to turn the same result around
		// without changing its rounding.
		EXPECT_EQ(s.distance, a.distance) << c.name;
		expectNear(s.normal, -a.normal, 0);
		expectNear(s.point, onSphere, 4e-6f);
	}
}
}  // namespace

TEST(kxSphereConvexDetector, SphereAgainstABoxCoreGrownByItsMargin)
{
	// A box of half extents (1, 2, 3), margin 0.04: core (0.96, 1.96, 2.96),
	// its edges and corners rounded by the margin. A sphere of radius 0.5.
	kxBoxShape box(kxVector3(1, 2, 3));
	kxSphereShape sphere(0.5f);
	const kxScalar m = box.getMargin();
	const kxScalar s3 = kxSqrt(3.0f);
	// With a margin of 0.04, the edge centre is (0.6, 0.8) off the core edge, length 1, giving
	// 0.46. Inside, the gap to the nearest core face counts as negative: 2.96 - 2.5 = 0.46 leads
	// to -1. At the centre the two x faces tie at 0.96, and +x is expected.
	const Case cases[] = {
		{"face", kxVector3(0.3f, 3, -1), 3 - 1.96f - m - 0.5f, kxVector3(0, 1, 0)},
		{"edge", kxVector3(0.96f + 0.6f, 1.96f + 0.8f, 0), 1 - m - 0.5f, kxVector3(0.6f, 0.8f, 0)},
		{"corner", kxVector3(-0.96f - 1, -1.96f - 1, 2.96f + 1), s3 - m - 0.5f, kxVector3(-1, -1, 1) / s3},
		{"inside, nearest face -z", kxVector3(0.1f, 0.2f, -2.5f), -(2.96f - 2.5f) - m - 0.5f, kxVector3(0, 0, -1)},
		{"inside, nearest face +x", kxVector3(0.9f, -1, 1), -(0.96f - 0.9f) - m - 0.5f, kxVector3(1, 0, 0)},
		{"at the centre: the x faces first", kxVector3(0, 0, 0), -0.96f - m - 0.5f, kxVector3(1, 0, 0)},
	};
	// Rotated and shifted, so an answer left in the box's own frame would fail.
	const kxTransform boxPose = at(kxVector3(4, -2, 1), kxQuaternion(kxVector3(1, 1, 0).normalized(), 0.9f));
	expectCases(sphere, box, boxPose, cases, sizeof(cases) / sizeof(cases[0]));
}

TEST(kxSphereConvexDetector, SphereAgainstACylinderCoreGrownByItsMargin)
{
	// A cylinder along x, radius 1, half height 2, margin 0.04: core radius
	// 0.96, half height 1.96. A sphere of radius 0.25.
	kxCylinderShapeX cylinder(kxVector3(2, 1, 1));
	kxSphereShape sphere(0.25f);
	const kxScalar m = cylinder.getMargin();
	// The rim centre is 0.3 past the end and 0.4 outside the side, along (0.6, 0.8) in y and z:
	// length 0.5, normal (0.3, 0.24, 0.32) / 0.5. Inside, the smaller gap decides: 0.16 to the
	// side against 0.96 to the end, then 0.06 to the end against about 0.82 to the side. On the
	// axis no radial direction exists, so a fixed +y is expected.
	const Case cases[] = {
		{"side", kxVector3(0.5f, 0, 3), 3 - 0.96f - m - 0.25f, kxVector3(0, 0, 1)},
		{"end", kxVector3(-4, 0.3f, -0.4f), 4 - 1.96f - m - 0.25f, kxVector3(-1, 0, 0)},
		{"rim", kxVector3(1.96f + 0.3f, 0.96f * 0.6f + 0.4f * 0.6f, 0.96f * 0.8f + 0.4f * 0.8f), 0.5f - m - 0.25f,
		 kxVector3(0.6f, 0.48f, 0.64f)},
		{"inside, nearer the side", kxVector3(1, 0.8f, 0), -(0.96f - 0.8f) - m - 0.25f, kxVector3(0, 1, 0)},
		{"inside, nearer the end", kxVector3(-1.9f, 0.1f, 0.1f), -(1.96f - 1.9f) - m - 0.25f, kxVector3(-1, 0, 0)},
		{"on the axis at mid height", kxVector3(0, 0, 0), -0.96f - m - 0.25f, kxVector3(0, 1, 0)},
	};
	const kxTransform cylinderPose = at(kxVector3(-3, 5, 2), kxQuaternion(kxVector3(0, 1, 1).normalized(), -1.2f));
	expectCases(sphere, cylinder, cylinderPose, cases, sizeof(cases) / sizeof(cases[0]));
}

TEST(kxSphereConvexDetector, ReportsOnlyWithinTheMaximumDistanceAndNeverForNonFinitePoses)
{
	kxBoxShape box(kxVector3(1, 1, 1));
	kxSphereShape sphere(0.5f);
	kxSphereConvexDetector detector(&sphere, &box);
	kxDiscreteCollisionDetectorInterface::ClosestPointInput input;
	input.m_transformB.setIdentity();
	// 0.5 apart: reported within 0.6, not within 0.4; overlaps always.
	struct Case
	{
		kxScalar x, maxDistance;
		bool reported;
	};
	// At x = 2 the gap is 2 - 1 - 0.5 = 0.5. At x = 1.2 it is -0.3, which is reported even with a
	// limit of 0.
	const Case cases[] = {{2, 0.6f, true}, {2, 0.4f, false}, {1.2f, 0, true}};
	for (const Case& c : cases)
	{
		input.m_transformA = at(kxVector3(c.x, 0, 0));
		input.m_maximumDistanceSquared = c.maxDistance * c.maxDistance;
		kxPointCollector out;
		detector.getClosestPoints(input, out, nullptr);
		EXPECT_EQ(out.m_hasResult, c.reported) << c.x << " " << c.maxDistance;
	}
	const kxScalar bad[] = {std::numeric_limits<kxScalar>::quiet_NaN(), std::numeric_limits<kxScalar>::infinity()};
	for (kxScalar value : bad)
	{
		// Raises the limit again, since the loop above left it at 0.
		input.m_maximumDistanceSquared = KX_LARGE_FLOAT;
		input.m_transformA = at(kxVector3(value, 0, 0));
		kxPointCollector out;
		detector.getClosestPoints(input, out, nullptr);
		EXPECT_FALSE(out.m_hasResult);
	}
}
