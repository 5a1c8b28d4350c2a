#include "collision/narrowphase/kxBoxBoxDetector.h"
#include "collision/shapes/kxBoxShape.h"
#include "collision/narrowphase/kxGjkEpa2.h"
#include "collision/narrowphase/kxGjkPairDetector.h"
#include "collision/narrowphase/kxPointCollector.h"
#include "collision/narrowphase/kxVoronoiSimplexSolver.h"
#include "collision/NarrowphaseTestSupport.h"
#include "support/GeometryTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using kxtest::ContactList;
using kxtest::pose;

namespace
{
ContactList collide(const kxBoxShape& box1, const kxTransform& t1, const kxBoxShape& box2, const kxTransform& t2)
{
	kxBoxBoxDetector detector(&box1, &box2);
	kxDiscreteCollisionDetectorInterface::ClosestPointInput input;
	input.m_transformA = t1;
	input.m_transformB = t2;
	ContactList out;
	detector.getClosestPoints(input, out, nullptr);
	return out;
}
}  // namespace

TEST(kxBoxBoxDetector, SmallBoxRestingOnLargeBoxGivesItsFourBottomCorners)
{
	// Equal depth along box 1's y axis and box 2's: box 1's top face is the
	// reference and all four corners of box 2's bottom face survive clipping.
	const kxBoxShape big(kxVector3(2, 2, 2));
	const kxBoxShape small(kxVector3(0.5f, 0.5f, 0.5f));
	const ContactList out = collide(big, pose(kxVector3(0, 0, 0)), small, pose(kxVector3(0, 2.4f, 0)));

	ASSERT_EQ(out.contacts.size(), 4u);
	bool seen[4] = {false, false, false, false};
	for (const ContactList::Contact& c : out.contacts)
	{
		expectNear(c.normalOnB, kxVector3(0, -1, 0), 1e-6f);
		EXPECT_NEAR(c.depth, -0.1f, 1e-5f);
		EXPECT_NEAR(c.pointOnB.y(), 1.9f, 1e-5f);  // on box 2's bottom face
		EXPECT_NEAR(std::fabs(c.pointOnB.x()), 0.5f, 1e-5f);
		EXPECT_NEAR(std::fabs(c.pointOnB.z()), 0.5f, 1e-5f);
		seen[(c.pointOnB.x() > 0 ? 1 : 0) + (c.pointOnB.z() > 0 ? 2 : 0)] = true;
	}
	EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]);
}

TEST(kxBoxBoxDetector, TwistedFaceContactKeepsFourPointsSpreadAroundTheOctagon)
{
	// Same-size boxes, the upper one turned 45 degrees about the normal: the
	// clipped face is a regular octagon of radius 1/cos(22.5 deg) and four of
	// its corners, a quarter turn apart, are reported.
	const kxBoxShape box(kxVector3(1, 1, 1));
	const kxTransform twisted = pose(kxVector3(0, 1.9f, 0), kxQuaternion(kxVector3(0, 1, 0), KX_PI / 4));
	const ContactList out = collide(box, pose(kxVector3(0, 0, 0)), box, twisted);

	ASSERT_EQ(out.contacts.size(), 4u);
	const kxScalar octagonRadius = 1 / std::cos(KX_PI / 8);
	kxScalar angles[4];
	for (int i = 0; i < 4; ++i)
	{
		const ContactList::Contact& c = out.contacts[size_t(i)];
		EXPECT_NEAR(c.depth, -0.1f, 1e-5f);
		EXPECT_NEAR(c.pointOnB.y(), 0.9f, 1e-5f);
		EXPECT_NEAR(std::hypot(c.pointOnB.x(), c.pointOnB.z()), octagonRadius, 1e-4f);
		angles[i] = std::atan2(c.pointOnB.z(), c.pointOnB.x());
	}
	for (int i = 1; i < 4; ++i)
	{
		kxScalar step = std::fabs(angles[i] - angles[0]);
		step = std::fmod(step, KX_PI / 2);
		EXPECT_TRUE(step < 1e-3f || step > KX_PI / 2 - 1e-3f) << step;
	}
	for (int i = 0; i < 4; ++i)
		for (int j = i + 1; j < 4; ++j)
			EXPECT_GT(std::fabs(std::remainder(angles[i] - angles[j], 2 * KX_PI)), 1.0f);
}

TEST(kxBoxBoxDetector, ClippingADiamondAgainstASquareGivesTheOctagon)
{
	const kxScalar h[2] = {1, 1};
	const kxScalar r = std::sqrt(2.0f);
	const kxScalar diamond[8] = {r, 0, 0, r, -r, 0, 0, -r};
	kxScalar ret[16];
	ASSERT_EQ(kxBoxBoxDetector::intersectRectQuad2(h, diamond, ret), 8);
	for (int i = 0; i < 8; ++i)
	{
		// Every corner of the octagon lies on the square's boundary and on the diamond's.
		const kxScalar x = ret[2 * i];
		const kxScalar y = ret[2 * i + 1];
		EXPECT_NEAR(std::max(std::fabs(x), std::fabs(y)), 1.0f, 1e-6f);
		EXPECT_NEAR(std::fabs(x) + std::fabs(y), r, 1e-5f);
	}

	// A quad inside the rectangle comes back unchanged; one wholly outside vanishes.
	const kxScalar inside[8] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
	ASSERT_EQ(kxBoxBoxDetector::intersectRectQuad2(h, inside, ret), 4);
	for (int i = 0; i < 8; ++i)
		EXPECT_EQ(ret[i], inside[i]);
	const kxScalar outside[8] = {2, 2, 3, 2, 3, 3, 2, 3};
	EXPECT_EQ(kxBoxBoxDetector::intersectRectQuad2(h, outside, ret), 0);
}

TEST(kxBoxBoxDetector, CullingKeepsTheStartPointAndEvenAngularSteps)
{
	// Regular octagon, corner k at angle k * 45 degrees.
	kxScalar octagon[16];
	for (int k = 0; k < 8; ++k)
	{
		octagon[2 * k] = std::cos(k * KX_PI / 4);
		octagon[2 * k + 1] = std::sin(k * KX_PI / 4);
	}
	int out[4];
	kxBoxBoxDetector::cullPoints2(8, octagon, 4, 3, out);
	EXPECT_EQ(out[0], 3);
	EXPECT_EQ(out[1], 5);
	EXPECT_EQ(out[2], 7);
	EXPECT_EQ(out[3], 1);
}

TEST(kxBoxBoxDetector, CrossedEdgesGiveOneContactOnBoxTwosEdge)
{
	// Box 1 turned 45 degrees about z (top edge along z at height sqrt 2),
	// box 2 turned 45 degrees about x (bottom edge along x), 0.05 overlap.
	const kxBoxShape box(kxVector3(1, 1, 1));
	const kxScalar edgeHeight = std::sqrt(2.0f);
	const kxTransform t1 = pose(kxVector3(0, 0, 0), kxQuaternion(kxVector3(0, 0, 1), KX_PI / 4));
	const kxTransform t2 = pose(kxVector3(0, 2 * edgeHeight - 0.05f, 0), kxQuaternion(kxVector3(1, 0, 0), KX_PI / 4));
	const ContactList out = collide(box, t1, box, t2);

	ASSERT_EQ(out.contacts.size(), 1u);
	expectNear(out.contacts[0].normalOnB, kxVector3(0, -1, 0), 1e-4f);
	EXPECT_NEAR(out.contacts[0].depth, -0.05f, 1e-4f);
	expectNear(out.contacts[0].pointOnB, kxVector3(0, edgeHeight - 0.05f, 0), 1e-4f);
}

TEST(kxBoxBoxDetector, SeparatedBoxesReportNothing)
{
	const kxBoxShape box(kxVector3(1, 1, 1));
	const kxTransform poses[] = {
		pose(kxVector3(2.01f, 0, 0)),  // along a face axis of both
		pose(kxVector3(0, 0, -2.01f)),
		pose(kxVector3(2, 2, 0), kxQuaternion(kxVector3(0, 0, 1), KX_PI / 4)),  // only box 2's face axes separate
		// edge-edge gap of 0.01
		pose(kxVector3(0, 2 * std::sqrt(2.0f) + 0.01f, 0), kxQuaternion(kxVector3(1, 0, 0), KX_PI / 4)),
	};
	const kxTransform edgeUp = pose(kxVector3(0, 0, 0), kxQuaternion(kxVector3(0, 0, 1), KX_PI / 4));
	for (size_t i = 0; i < 3; ++i)
		EXPECT_TRUE(collide(box, pose(kxVector3(0, 0, 0)), box, poses[i]).contacts.empty()) << i;
	EXPECT_TRUE(collide(box, edgeUp, box, poses[3]).contacts.empty());
}

TEST(kxBoxBoxDetector, SwappingTheBoxesFlipsTheNormalAndKeepsTheDepth)
{
	const kxBoxShape a(kxVector3(1, 0.5f, 0.7f));
	const kxBoxShape b(kxVector3(0.6f, 0.8f, 0.4f));
	const kxTransform ta = pose(kxVector3(0.1f, -0.2f, 0.3f), kxQuaternion(kxVector3(1, 2, 3), 0.3f));
	const kxTransform tb = pose(kxVector3(0.9f, 0.7f, 0.1f), kxQuaternion(kxVector3(-2, 1, 1), 0.5f));

	const ContactList ab = collide(a, ta, b, tb);
	const ContactList ba = collide(b, tb, a, ta);
	ASSERT_FALSE(ab.contacts.empty());
	ASSERT_FALSE(ba.contacts.empty());
	const ContactList::Contact& dab = ab.contacts[size_t(ab.deepest())];
	const ContactList::Contact& dba = ba.contacts[size_t(ba.deepest())];
	EXPECT_NEAR(dab.depth, dba.depth, 1e-4f);
	expectNear(dab.normalOnB, -dba.normalOnB, 1e-4f);
}

TEST(kxBoxBoxDetector, RandomPosesAgreeWithThePenetrationSolver)
{
	// The deepest reported depth is the overlap along the chosen axis, which
	// is at least the minimum translation distance and, because face axes win
	// over slightly shallower edge axes, at most 5 % above it. Margins are 0 so
	// that the penetration solver, which rounds a box's core by its margin,
	// sees the same sharp boxes.
	std::mt19937 rng(1234);
	std::uniform_real_distribution<float> size(0.2f, 2.0f);
	std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
	auto randomRotation = [&]()
	{
		kxVector3 axis(unit(rng), unit(rng), unit(rng));
		if (axis.length2() < 1e-4f)
			axis.setValue(1, 0, 0);
		return kxQuaternion(axis, KX_PI * unit(rng));
	};

	kxVoronoiSimplexSolver simplex;
	int penetrating = 0;
	int separated = 0;
	for (int i = 0; i < 4000; ++i)
	{
		kxBoxShape a(kxVector3(size(rng), size(rng), size(rng)));
		kxBoxShape b(kxVector3(size(rng), size(rng), size(rng)));
		a.setMargin(0);
		b.setMargin(0);
		const kxTransform ta = pose(kxVector3(unit(rng), unit(rng), unit(rng)), randomRotation());
		const kxTransform tb = pose(kxVector3(unit(rng), unit(rng), unit(rng)) * 2.5f, randomRotation());
		const ContactList out = collide(a, ta, b, tb);

		for (const ContactList::Contact& c : out.contacts)
		{
			ASSERT_TRUE(std::isfinite(c.depth) && std::isfinite(c.pointOnB.x()) && std::isfinite(c.pointOnB.y()) &&
						std::isfinite(c.pointOnB.z()));
			EXPECT_NEAR(c.normalOnB.length(), 1.0f, 1e-4f);
			EXPECT_LE(c.depth, 1e-4f);
			// The normal leads from B's side towards A's centre.
			EXPECT_GE(c.normalOnB.dot(ta.getOrigin() - tb.getOrigin()), -1e-4f);
		}

		kxGjkEpaSolver2::sResults epa;
		const bool overlap = kxGjkEpaSolver2::Penetration(&a, ta, &b, tb, kxVector3(1, 0, 0), epa);
		if (overlap && -epa.distance > 1e-3f)
		{
			++penetrating;
			ASSERT_FALSE(out.contacts.empty()) << i;
			const kxScalar mtd = -epa.distance;
			const kxScalar depth = -out.contacts[size_t(out.deepest())].depth;
			EXPECT_LE(depth, 1.05f * mtd + 1e-3f) << i;
			EXPECT_GE(depth, mtd - 1e-3f) << i;
			continue;
		}
		kxGjkPairDetector gjk(&a, &b, &simplex, nullptr);
		kxDiscreteCollisionDetectorInterface::ClosestPointInput input;
		input.m_transformA = ta;
		input.m_transformB = tb;
		kxPointCollector distance;
		gjk.getClosestPoints(input, distance, nullptr);
		if (distance.m_hasResult && distance.m_distance > 1e-3f)
		{
			++separated;
			EXPECT_TRUE(out.contacts.empty()) << i;
		}
	}
	// Both kinds of pose were exercised.
	EXPECT_GT(penetrating, 1000);
	EXPECT_GT(separated, 1000);
}
