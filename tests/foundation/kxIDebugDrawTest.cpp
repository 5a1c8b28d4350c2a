/*
 * Checks the debug-draw shape helpers by letting a recorder collect the lines they emit and then
 * examining those lines. Where drawing order is irrelevant, segments are reduced to unordered
 * pairs of rounded end points and compared as sets. Other tests index the recorded lines directly,
 * so they also fix the order in which a helper emits its parts. Records pile up in a recorder, so
 * a test that reuses one for another shape calls clear() in between.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

#include "foundation/kxQuaternion.h"
#include "foundation/kxRecordingDebugDraw.h"

namespace
{
typedef kxRecordingDebugDraw::Line Line;

const kxVector3 kRed(1, 0, 0);
const kxScalar kTol = 1e-5f;

// A segment as an unordered pair of rounded endpoints, for distinctness checks.
typedef std::tuple<long, long, long> Key3;
// Rounding to thousandths turns coordinates into integers, so small float differences vanish and
// the tuples have the strict order std::set needs; 0.5 becomes 500. Distinct points closer than
// about a thousandth can merge, so test shapes must be larger than that.
Key3 key(const kxVector3& v) { return Key3(lroundf(v.x() * 1000), lroundf(v.y() * 1000), lroundf(v.z() * 1000)); }
std::pair<Key3, Key3> segmentKey(const Line& l)
{
	const Key3 a = key(l.from), b = key(l.to);
	// The smaller key goes first, so a line drawn from A to B equals one drawn from B to A.
	return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
}

std::set<std::pair<Key3, Key3>> distinctSegments(const kxRecordingDebugDraw& d)
{
	// Repeated segments collapse in the set, so a test that must rule out double drawing has to
	// check lineCount() as well.
	std::set<std::pair<Key3, Key3>> s;
	for (int i = 0; i < d.lineCount(); i++)
		s.insert(segmentKey(d.lines()[i]));
	return s;
}

// The 12 edges of the box [lo, hi]: corner pairs differing in one coordinate.
std::set<std::pair<Key3, Key3>> boxEdges(const kxVector3& lo, const kxVector3& hi)
{
	std::set<std::pair<Key3, Key3>> edges;
	for (int c = 0; c < 8; c++)
		for (int axis = 0; axis < 3; axis++)
			if (!(c & (1 << axis)))
			{
				// Bit k of a corner number picks hi or lo on axis k. An edge starts only at the
				// corner whose axis bit is clear, which halves the 8 * 3 candidates to 12; corner
				// 1 with axis 1 gives the edge from 1 to 3.
				const int d = c | (1 << axis);
				kxVector3 a, b;
				for (int k = 0; k < 3; k++)
				{
					a[k] = (c & (1 << k)) ? hi[k] : lo[k];
					b[k] = (d & (1 << k)) ? hi[k] : lo[k];
				}
				Line l{a, b, kRed};
				edges.insert(segmentKey(l));
			}
	return edges;
}

TEST(kxIDebugDraw, AabbDrawsEachOfTheTwelveEdgesOnce)
{
	kxRecordingDebugDraw d;
	const kxVector3 lo(0, 0, 0), hi(1, 1, 1);
	d.drawAabb(lo, hi, kRed);
	EXPECT_EQ(d.lineCount(), 12);
	EXPECT_EQ(distinctSegments(d), boxEdges(lo, hi));
	for (int i = 0; i < d.lineCount(); i++)
		EXPECT_EQ(d.lines()[i].color[0], 1.f);
}

TEST(kxIDebugDraw, BoxDrawsTheSameEdgesAndFollowsTheTransform)
{
	const kxVector3 lo(-1, -2, -3), hi(4, 5, 6);
	kxRecordingDebugDraw aabb, box;
	aabb.drawAabb(lo, hi, kRed);
	box.drawBox(lo, hi, kRed);
	EXPECT_EQ(box.lineCount(), 12);
	EXPECT_EQ(distinctSegments(box), distinctSegments(aabb));

	// A quarter turn about z and a shift: every corner goes through the transform.
	kxTransform t;
	t.setIdentity();
	// The turn maps (x, y, z) to (-y, x, z) and the shift adds 10 to x, so corner (-1, -2, -3)
	// lands at (12, -1, -3).
	t.setRotation(kxQuaternion(kxVector3(0, 0, 1), KX_HALF_PI));
	t.setOrigin(kxVector3(10, 0, 0));
	kxRecordingDebugDraw moved;
	moved.drawBox(lo, hi, t, kRed);
	ASSERT_EQ(moved.lineCount(), 12);
	for (int i = 0; i < 12; i++)
	{
		// Line i is compared with line i, so both drawBox overloads must emit the edges in the
		// same order and direction.
		EXPECT_LT((moved.lines()[i].from - t * box.lines()[i].from).length(), kTol);
		EXPECT_LT((moved.lines()[i].to - t * box.lines()[i].to).length(), kTol);
	}
}

TEST(kxIDebugDraw, FullCircleArcWithStepTenHasThirtySixSegmentsOnTheCircle)
{
	kxRecordingDebugDraw d;
	const kxVector3 center(1, 2, 3);
	d.drawArc(center, kxVector3(0, 1, 0), kxVector3(1, 0, 0), 2, 2, 0, KX_2_PI, kRed, false, 10);
	ASSERT_EQ(d.lineCount(), 36);
	for (int i = 0; i < 36; i++)
	{
		const Line& l = d.lines()[i];
		EXPECT_NEAR((l.from - center).length(), 2.f, kTol);
		EXPECT_NEAR((l.to - center).length(), 2.f, kTol);
		EXPECT_NEAR(l.from.y(), 2.f, kTol);  // in the plane normal to y
		if (i > 0)
		{
			EXPECT_EQ(l.from, d.lines()[i - 1].to);  // a connected polyline
		}
	}
	// Closed: ends where it started.
	EXPECT_LT((d.lines()[35].to - d.lines()[0].from).length(), kTol);
}

TEST(kxIDebugDraw, NarrowArcIsOneSegmentAndSectorAddsTheRadii)
{
	kxRecordingDebugDraw d;
	const kxVector3 center(0, 0, 0);
	// 0.1 radian is about 5.7 degrees, less than the 10 degree step, and must still give one
	// segment instead of none.
	d.drawArc(center, kxVector3(0, 0, 1), kxVector3(1, 0, 0), 1, 1, 0, 0.1f, kRed, false, 10);
	EXPECT_EQ(d.lineCount(), 1);

	d.clear();
	d.drawArc(center, kxVector3(0, 0, 1), kxVector3(1, 0, 0), 1, 3, 0, KX_HALF_PI, kRed, true, 10);
	// A quarter turn in 10 degree steps makes 9 segments, and the sector flag adds one radius at
	// each end.
	ASSERT_EQ(d.lineCount(), 2 + 9);
	EXPECT_EQ(d.lines()[0].from, center);
	EXPECT_LT((d.lines()[0].to - kxVector3(1, 0, 0)).length(), kTol);
	// The last radius ends at radiusB along normal x axis = y.
	const Line& last = d.lines()[d.lineCount() - 1];
	EXPECT_EQ(last.from, center);
	EXPECT_LT((last.to - kxVector3(0, 3, 0)).length(), 1e-4f);
}

TEST(kxIDebugDraw, SpherePatchStaysOnTheSphereAndJoinsThePoles)
{
	const kxVector3 center(1, 1, 1);
	const kxScalar radius = 2;
	const kxVector3 up(0, 1, 0), axis(1, 0, 0);
	const kxVector3 upPole = center + up * radius, downPole = center - up * radius;

	struct Case
	{
		kxScalar minTh, maxTh, minPs, maxPs, step;
	};
	// The four limits are in radians, but step is in degrees.
	const Case cases[] = {
		{-KX_HALF_PI, KX_HALF_PI, -KX_PI, KX_PI, 10},  // closed full sphere
		{-KX_HALF_PI, KX_HALF_PI, 1, -1, 10},          // minPs > maxPs: full circle
		{-0.3f, 0.6f, -0.5f, 1.2f, 10},                // open patch
		{-KX_HALF_PI, KX_HALF_PI, -KX_PI, KX_PI, 1},   // finer than a row can hold
	};
	for (const Case& c : cases)
	{
		kxRecordingDebugDraw d;
		d.drawSpherePatch(center, up, axis, radius, c.minTh, c.maxTh, c.minPs, c.maxPs, kRed, c.step);
		ASSERT_GT(d.lineCount(), 0);
		bool touchesUp = false, touchesDown = false, touchesCenter = false;
		for (int i = 0; i < d.lineCount(); i++)
		{
			const Line& l = d.lines()[i];
			for (const kxVector3& p : {l.from, l.to})
			{
				const kxScalar r = (p - center).length();
				// A point at the centre can only come from a corner radius, the one exception to
				// lying on the sphere.
				if (r < kTol)
					touchesCenter = true;
				else
					EXPECT_NEAR(r, radius, 1e-4f);
				touchesUp |= (p - upPole).length() < kTol;
				touchesDown |= (p - downPole).length() < kTol;
			}
		}
		// Testing minTh alone is enough because in these cases either both latitude limits reach
		// the poles or neither does.
		const bool full = c.minTh <= -KX_HALF_PI;
		EXPECT_EQ(touchesUp, full);
		EXPECT_EQ(touchesDown, full);
		// Open patches draw radii from the center at their four corners.
		EXPECT_EQ(touchesCenter, c.minTh > -KX_HALF_PI);
	}
}

TEST(kxIDebugDraw, SpherePatchWithReversedLongitudeStartsOneStepPastMinusPi)
{
	kxRecordingDebugDraw d;
	const kxScalar step = 10 * KX_RADS_PER_DEG;
	// A single latitude band near the equator: first row at th = -0.1.
	d.drawSpherePatch(kxVector3(0, 0, 0), kxVector3(0, 0, 1), kxVector3(1, 0, 0), 1, -0.1f, 0.1f, 2, 1, kRed, 10);
	ASSERT_GT(d.lineCount(), 0);
	// The first grid point lies at longitude -pi + step.
	const kxVector3 p = d.lines()[0].from;
	// The limits 2 and 1 are reversed, so the full circle is drawn and its first longitude is
	// about -3.1416 + 0.1745 = -2.967.
	EXPECT_NEAR(kxAtan2(p.y(), p.x()), -KX_PI + step, 1e-4f);
	EXPECT_NEAR(p.z(), kxSin(-0.1f), 1e-5f);
}

TEST(kxIDebugDraw, SphereIsThreeDiamondsThroughTheAxisPoints)
{
	kxRecordingDebugDraw d;
	const kxVector3 c(3, 0, 0);
	d.drawSphere(c, 0.5f, kRed);
	ASSERT_EQ(d.lineCount(), 12);
	std::set<Key3> ends;
	for (int i = 0; i < 12; i++)
	{
		EXPECT_NEAR((d.lines()[i].from - c).length(), 0.5f, kTol);
		ends.insert(key(d.lines()[i].from));
		ends.insert(key(d.lines()[i].to));
	}
	// Three diamonds of four edges share these six points, which gives the 12 distinct segments
	// checked next.
	EXPECT_EQ(ends.size(), 6u);  // only the six axis points
	EXPECT_EQ(distinctSegments(d).size(), 12u);
}

TEST(kxIDebugDraw, LineCountsOfTheShapeHelpers)
{
	kxTransform t;
	t.setIdentity();
	t.setOrigin(kxVector3(0, 1, 0));
	struct Case
	{
		const char* name;
		int lines;
		// Lambdas without captures convert to a plain function pointer, so each table row can
		// carry its own call.
		void (*draw)(kxIDebugDraw&, const kxTransform&);
	};
	// The sums name the parts: a capsule is two caps of 12 lines plus 4 side lines, and a cone is
	// 4 lines from the apex plus a circle of 36 segments.
	const Case cases[] = {
		{"triangle", 3,
		 [](kxIDebugDraw& d, const kxTransform&)
		 { d.drawTriangle(kxVector3(0, 0, 0), kxVector3(1, 0, 0), kxVector3(0, 1, 0), kRed, 1); }},
		{"triangle with normals", 3,
		 [](kxIDebugDraw& d, const kxTransform&)
		 {
			 const kxVector3 n(0, 0, 1);
			 d.drawTriangle(kxVector3(0, 0, 0), kxVector3(1, 0, 0), kxVector3(0, 1, 0), n, n, n, kRed, 1);
		 }},
		{"transform", 3, [](kxIDebugDraw& d, const kxTransform& tr) { d.drawTransform(tr, 2); }},
		{"capsule", 2 * 12 + 4, [](kxIDebugDraw& d, const kxTransform& tr) { d.drawCapsule(0.5f, 1, 1, tr, kRed); }},
		{"cylinder", 2 + 2 * 36, [](kxIDebugDraw& d, const kxTransform& tr) { d.drawCylinder(0.5f, 1, 2, tr, kRed); }},
		{"cone", 4 + 36, [](kxIDebugDraw& d, const kxTransform& tr) { d.drawCone(0.5f, 2, 0, tr, kRed); }},
		{"plane", 2, [](kxIDebugDraw& d, const kxTransform& tr) { d.drawPlane(kxVector3(0, 1, 0), 3, tr, kRed); }},
	};
	for (const Case& c : cases)
	{
		kxRecordingDebugDraw d;
		c.draw(d, t);
		EXPECT_EQ(d.lineCount(), c.lines) << c.name;
	}
}

TEST(kxIDebugDraw, ShapeHelperGeometry)
{
	kxTransform t;
	t.setIdentity();
	t.setOrigin(kxVector3(0, 1, 0));
	kxRecordingDebugDraw d;

	d.drawTransform(t, 2);
	EXPECT_EQ(d.lines()[0].to, kxVector3(2, 1, 0));
	EXPECT_EQ(d.lines()[1].color, kxVector3(0, 0.7f, 0));
	EXPECT_EQ(d.lines()[2].to, kxVector3(0, 1, 2));

	// Cone along x: apex at +height/2, base circle of the radius at -height/2.
	d.clear();
	d.drawCone(0.5f, 2, 0, t, kRed);
	for (int i = 0; i < 4; i++)
	{
		EXPECT_EQ(d.lines()[i].from, kxVector3(1, 1, 0));
		EXPECT_NEAR(d.lines()[i].to.x(), -1.f, kTol);
	}
	for (int i = 4; i < d.lineCount(); i++)
		EXPECT_NEAR((d.lines()[i].from - kxVector3(-1, 1, 0)).length(), 0.5f, kTol);

	// Plane y = 3 in the frame shifted by 1: lines of length 200 in the plane y = 4.
	d.clear();
	d.drawPlane(kxVector3(0, 1, 0), 3, t, kRed);
	for (int i = 0; i < 2; i++)
	{
		const Line& l = d.lines()[i];
		EXPECT_NEAR((l.to - l.from).length(), 200.f, 1e-3f);
		EXPECT_NEAR(l.from.y(), 4.f, kTol);
		EXPECT_NEAR(l.to.y(), 4.f, kTol);
	}
	// Perpendicular lines have a zero dot product. The tolerance is wide because both vectors are
	// 200 long, so rounding errors grow with products of up to 40000.
	EXPECT_NEAR((d.lines()[0].to - d.lines()[0].from).dot(d.lines()[1].to - d.lines()[1].from), 0.f, 1e-2f);

	// Capsule along y: side lines at distance r from the axis, between the cap centres.
	d.clear();
	d.drawCapsule(0.5f, 1, 1, t, kRed);
	for (int i = 24; i < 28; i++)
	{
		const Line& l = d.lines()[i];
		EXPECT_NEAR(l.from.y(), 0.f, kTol);
		EXPECT_NEAR(l.to.y(), 2.f, kTol);
		EXPECT_NEAR(kxVector3(l.from.x(), 0, l.from.z()).length(), 0.5f, kTol);
	}
}

TEST(kxIDebugDraw, RecorderKeepsContactsTextsWarningsAndTheFromColour)
{
	kxRecordingDebugDraw d(kxIDebugDraw::DRAW_WIREFRAME);
	EXPECT_EQ(d.getDebugMode(), 1);
	d.setDebugMode(kxIDebugDraw::DRAW_AABB | kxIDebugDraw::DRAW_CONTACT_POINTS);
	// The mode is a bit mask that the setter replaces; had the wireframe bit survived, the result
	// would be 11.
	EXPECT_EQ(d.getDebugMode(), 10);

	d.drawLine(kxVector3(0, 0, 0), kxVector3(1, 0, 0), kRed, kxVector3(0, 0, 1));
	ASSERT_EQ(d.lineCount(), 1);
	// The call gives one colour for each end, but a recorded line holds a single colour, the first
	// one.
	EXPECT_EQ(d.lines()[0].color, kRed);

	d.drawContactPoint(kxVector3(1, 2, 3), kxVector3(0, 1, 0), -0.5f, 7, kRed);
	d.draw3dText(kxVector3(0, 1, 0), "label");
	d.reportErrorWarning("%s%s%n");
	ASSERT_EQ(d.contactPointCount(), 1);
	EXPECT_EQ(d.contactPoints()[0].distance, -0.5f);
	EXPECT_EQ(d.contactPoints()[0].lifeTime, 7);
	ASSERT_EQ(d.textCount(), 1);
	EXPECT_EQ(d.texts()[0].text, "label");
	ASSERT_EQ(d.warningCount(), 1);
	// The text must be stored as it came. Treated as a format string, it would read arguments that
	// were not passed.
	EXPECT_EQ(d.warnings()[0], "%s%s%n");

	d.clear();
	EXPECT_EQ(d.lineCount() + d.contactPointCount() + d.textCount() + d.warningCount(), 0);
	// clear() drops the records but leaves the debug mode as it was.
	EXPECT_EQ(d.getDebugMode(), 10);
}
}  // namespace
