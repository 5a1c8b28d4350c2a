// Worked numbers and geometric facts of the convex primitives: sizes and
// margins, support points, bounding boxes and spheres, features, inertia.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "collision/shapes/kxBoxShape.h"
#include "collision/shapes/kxConvexInternalAabbCachingShape.h"
#include "collision/shapes/kxConvexPolyhedron.h"
#include "collision/shapes/kxCylinderShape.h"
#include "collision/shapes/kxCylinderShapeX.h"
#include "collision/shapes/kxCylinderShapeZ.h"
#include "collision/shapes/kxSphereShape.h"
#include "collision/shapes/kxTriangleShape.h"
#include "foundation/kxQuaternion.h"

namespace
{
// Absolute tolerance for sizes near 1; tests that rotate or add up more terms pass a wider one.
const float kTol = 1e-6f;

void expectVec(const kxVector3& v, float x, float y, float z, float tol = kTol)
{
	EXPECT_NEAR(v.x(), x, tol);
	EXPECT_NEAR(v.y(), y, tol);
	EXPECT_NEAR(v.z(), z, tol);
}

kxTransform rotated(const kxVector3& axis, float angle, const kxVector3& origin = kxVector3(0, 0, 0))
{
	// The angle is in radians, and the rotation is applied before the move to the origin given.
	return kxTransform(kxQuaternion(axis, angle), origin);
}
}  // namespace

TEST(kxBoxShape, MarginIsCappedAtATenthOfTheSmallestHalfExtent)
{
	struct Case
	{
		kxVector3 halfExtents;
		float margin;
	} cases[] = {
		{kxVector3(0.3f, 1.0f, 0.2f), 0.02f},  // a tenth of 0.2, below the default
		{kxVector3(1, 1, 1), 0.04f},           // default kept
		{kxVector3(0.1f, 0.5f, 0.5f), 0.01f},
		{kxVector3(2, 0.25f, 3), 0.025f},
	};
	for (const Case& c : cases)
	{
		kxBoxShape box(c.halfExtents);
		EXPECT_EQ(box.getShapeType(), SHAPE_BOX);
		// The margin is the smaller of 0.04 and a tenth of the smallest half extent: for (2, 0.25,
		// 3) that is 0.025, for a unit cube 0.04.
		EXPECT_NEAR(box.getMargin(), c.margin, kTol);
		const kxVector3 h = box.getHalfExtentsWithoutMargin();
		// The margin is taken out of the size passed in, not added to it: 0.3 with margin 0.02
		// leaves a core of 0.28, and adding the margin gives 0.3 back.
		expectVec(h, c.halfExtents.x() - c.margin, c.halfExtents.y() - c.margin, c.halfExtents.z() - c.margin);
		expectVec(box.getHalfExtentsWithMargin(), c.halfExtents.x(), c.halfExtents.y(), c.halfExtents.z());
		kxVector3 aabbMin, aabbMax;
		box.getAabb(kxTransform::getIdentity(), aabbMin, aabbMax);
		expectVec(aabbMax, c.halfExtents.x(), c.halfExtents.y(), c.halfExtents.z());
		expectVec(aabbMin, -c.halfExtents.x(), -c.halfExtents.y(), -c.halfExtents.z());
	}
}

TEST(kxBoxShape, ZeroAndNegativeZeroDirectionsPickThePositiveCorner)
{
	kxBoxShape box(kxVector3(0.3f, 1.0f, 0.2f));
	// Negative zero compares equal to zero, so a test of the form v >= 0 picks the positive side,
	// while one on the sign bit would pick the other.
	const kxVector3 dir(0.0f, -0.0f, 0.0f);
	expectVec(box.localGetSupportingVertexWithoutMargin(dir), 0.28f, 0.98f, 0.18f);
	expectVec(box.localGetSupportingVertex(dir), 0.3f, 1.0f, 0.2f);
	// Signs are taken per axis: -1 gives -0.3, 0.5 gives 1.0 and negative zero gives 0.2.
	expectVec(box.localGetSupportingVertex(kxVector3(-1, 0.5f, -0.0f)), -0.3f, 1.0f, 0.2f);
}

TEST(kxBoxShape, MarginAndScalingChangesKeepTheOuterSize)
{
	kxBoxShape box(kxVector3(0.3f, 1.0f, 0.2f));
	// A new margin has to resize the core with it: 0.3 - 0.01 = 0.29 in x. Changing the margin
	// alone would shrink the outer box to 0.29.
	box.setMargin(0.01f);
	EXPECT_FLOAT_EQ(box.getMargin(), 0.01f);
	expectVec(box.getHalfExtentsWithMargin(), 0.3f, 1.0f, 0.2f);
	expectVec(box.getHalfExtentsWithoutMargin(), 0.29f, 0.99f, 0.19f);

	// Scaling multiplies the unscaled outer size; negative factors count by magnitude.
	box.setLocalScaling(kxVector3(2, -1, 0.5f));
	// The stored scaling is already the magnitude, so the sign of the -1 cannot be read back.
	expectVec(box.getLocalScaling(), 2, 1, 0.5f);
	expectVec(box.getHalfExtentsWithMargin(), 0.6f, 1.0f, 0.1f);
	// The margin is not scaled along with the box; the core takes up the difference, 0.6 - 0.01 in
	// x.
	EXPECT_FLOAT_EQ(box.getMargin(), 0.01f);
	// Because the unscaled size is the base, setting 1 restores it exactly and repeated calls do
	// not pile up.
	box.setLocalScaling(kxVector3(1, 1, 1));
	expectVec(box.getHalfExtentsWithMargin(), 0.3f, 1.0f, 0.2f);
}

TEST(kxBoxShape, RotatedBoxBoundsFollowTheAbsoluteBasis)
{
	kxBoxShape box(kxVector3(0.3f, 1.0f, 0.2f));
	kxVector3 aabbMin, aabbMax;
	box.getAabb(rotated(kxVector3(0, 0, 1), KX_HALF_PI, kxVector3(5, 0, 0)), aabbMin, aabbMax);
	// Each world half extent is the sum of |basis entry| times local half extent. After a quarter
	// turn x takes the local y extent, 5 - 1 = 4, and y takes 0.3.
	expectVec(aabbMin, 4.0f, -0.3f, -0.2f, 1e-5f);
	expectVec(aabbMax, 6.0f, 0.3f, 0.2f, 1e-5f);

	box.getAabb(rotated(kxVector3(0, 0, 1), KX_PI / 4), aabbMin, aabbMax);
	// At 45 degrees both entries are sqrt(0.5), so x and y each get sqrt(0.5) * (0.3 + 1.0), about
	// 0.919.
	const float e = std::sqrt(0.5f) * 1.3f;
	expectVec(aabbMax, e, e, 0.2f, 1e-5f);
}

TEST(kxBoxShape, FeaturesDescribeTheBox)
{
	kxBoxShape box(kxVector3(0.3f, 1.0f, 0.2f));
	const kxVector3 outer = box.getHalfExtentsWithMargin();
	const kxVector3 core = box.getHalfExtentsWithoutMargin();
	ASSERT_EQ(box.getNumVertices(), 8);
	for (int i = 0; i < 8; i++)
	{
		kxVector3 v;
		box.getVertex(i, v);
		// Bits 0, 1 and 2 of the index flip x, y and z: vertex 5 is (-0.3, 1.0, -0.2). Vertices
		// lie on the outer box, margin included.
		expectVec(v, (i & 1) ? -outer.x() : outer.x(), (i & 2) ? -outer.y() : outer.y(),
				  (i & 4) ? -outer.z() : outer.z());
	}
	// Every edge joins two corners along one axis, and all 12 are distinct.
	ASSERT_EQ(box.getNumEdges(), 12);
	int edgesPerAxis[3] = {0, 0, 0};
	for (int i = 0; i < 12; i++)
	{
		kxVector3 a, b;
		box.getEdge(i, a, b);
		const kxVector3 d = (b - a).absolute();
		const int axis = d.maxAxis();
		EXPECT_NEAR(d[axis], 2 * outer[axis], kTol);
		// The length equals the largest component just when the other two are zero, so the edge
		// runs along one axis.
		EXPECT_NEAR(d.length(), d[axis], kTol);
		edgesPerAxis[axis]++;
		for (int j = 0; j < i; j++)
		{
			kxVector3 c, e;
			box.getEdge(j, c, e);
			// An edge given with its ends swapped is still the same edge, so both orders are
			// compared.
			EXPECT_FALSE((a == c && b == e) || (a == e && b == c)) << i << " " << j;
		}
	}
	EXPECT_EQ(edgesPerAxis[0], 4);
	EXPECT_EQ(edgesPerAxis[1], 4);
	EXPECT_EQ(edgesPerAxis[2], 4);
	kxVector3 a, b;
	// An index past the last edge gives an edge of zero length.
	box.getEdge(12, a, b);
	EXPECT_EQ(a, b);

	// Planes: outward normals, constant = minus the core half extent; the
	// support against the normal is the far corner of the outer box.
	ASSERT_EQ(box.getNumPlanes(), 6);
	const float expectedNormals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
	for (int i = 0; i < 6; i++)
	{
		kxVector3 plane;
		box.getPlaneEquation(plane, i);
		expectVec(plane, expectedNormals[i][0], expectedNormals[i][1], expectedNormals[i][2]);
		// Planes come in pairs per axis, so i / 2 is the axis. The constant sits in w and uses the
		// core, not the outer size: -0.28 for the x pair.
		EXPECT_NEAR(plane.w(), -core[i / 2], kTol);
		kxVector3 normal, support;
		box.getPlane(normal, support, i);
		// Unlike the plane constant, this point lies on the outer box, on the side the normal
		// points away from: -0.3 for the x pair.
		EXPECT_NEAR(support.dot(normal), -outer[i / 2], kTol);
		kxVector3 pen;
		box.getPreferredPenetrationDirection(i, pen);
		EXPECT_EQ(pen, normal);
	}
	EXPECT_EQ(box.getNumPreferredPenetrationDirections(), 6);
	// The odd value 7 shows that an index past the last plane leaves the output as it was.
	kxVector3 untouched(7, 7, 7);
	box.getPlaneEquation(untouched, 6);
	expectVec(untouched, 7, 7, 7);

	// The test is against the core and includes its surface: a core corner passes with tolerance
	// 0.
	EXPECT_TRUE(box.isInside(kxVector3(0.28f, -0.98f, 0.18f), 0));
	EXPECT_FALSE(box.isInside(kxVector3(0.29f, 0, 0), 0));
	// The point is 0.01 beyond the core at 0.28, within the 0.011 allowed.
	EXPECT_TRUE(box.isInside(kxVector3(0.29f, 0, 0), 0.011f));
}

TEST(kxBoxShape, PolyhedralFeaturesBuildTheTriangulatedBox)
{
	kxBoxShape box(kxVector3(0.5f, 0.5f, 0.5f));
	// The polyhedron is built on request, so it is null until the call below.
	EXPECT_EQ(box.getConvexPolyhedron(), nullptr);
	ASSERT_TRUE(box.initializePolyhedralFeatures());
	const kxConvexPolyhedron* poly = box.getConvexPolyhedron();
	ASSERT_NE(poly, nullptr);
	EXPECT_EQ(poly->m_vertices.size(), 8);
	// Six faces of two triangles, three indices each.
	EXPECT_EQ(poly->m_indices.size(), 36);
	// Taking absolute values folds the eight corners onto one point. The 0.5 shows that the margin
	// is included, since the core would give 0.46.
	for (int i = 0; i < poly->m_vertices.size(); i++)
		expectVec(poly->m_vertices[i].absolute(), 0.5f, 0.5f, 0.5f, 1e-6f);
	// Rebuilding replaces the old polyhedron (the sanitizer build checks it is freed).
	ASSERT_TRUE(box.initializePolyhedralFeatures());
	EXPECT_EQ(box.getConvexPolyhedron()->m_vertices.size(), 8);
}

TEST(kxSphereShape, ZeroDirectionFallsBackToMinusOneOneOne)
{
	kxSphereShape sphere(1.0f);
	const kxVector3 zero(0, 0, 0);
	// The fallback (-1, -1, -1) is normalised before it is scaled by the radius, so the point
	// still lies on the sphere.
	const float c = -1.0f / std::sqrt(3.0f);
	expectVec(sphere.localGetSupportingVertex(zero), c, c, c);
	// Without its margin the sphere is its centre, whatever the direction.
	expectVec(sphere.localGetSupportingVertexWithoutMargin(zero), 0, 0, 0);
	expectVec(sphere.localGetSupportVertexNonVirtual(zero), c, c, c);
	// Tiny but not almost-zero directions are normalised as they are.
	expectVec(sphere.localGetSupportingVertex(kxVector3(0, 1e-6f, 0)), 0, 1, 0);
}

TEST(kxSphereShape, UnitSphereBoundsAndBoundingSphere)
{
	kxSphereShape sphere(1.0f);
	EXPECT_EQ(sphere.getShapeType(), SHAPE_SPHERE);
	kxVector3 aabbMin, aabbMax;
	sphere.getAabb(kxTransform::getIdentity(), aabbMin, aabbMax);
	expectVec(aabbMin, -1, -1, -1);
	expectVec(aabbMax, 1, 1, 1);

	// Starts away from the answer to show that the call writes the centre.
	kxVector3 center(9, 9, 9);
	float radius = 0;
	sphere.getBoundingSphere(center, radius);
	expectVec(center, 0, 0, 0);
	// The bounding sphere is built around the bounding box, so its radius is the half diagonal of
	// a cube of half extent 1, not the sphere's own radius.
	EXPECT_NEAR(radius, std::sqrt(3.0f), 1e-6f);
	EXPECT_NEAR(sphere.getAngularMotionDisc(), std::sqrt(3.0f), 1e-6f);
	// The factor passed in is multiplied by the angular motion disc, so the threshold grows with
	// the shape.
	EXPECT_NEAR(sphere.getContactBreakingThreshold(0.5f), 0.5f * std::sqrt(3.0f), 1e-6f);

	// A rotated, moved sphere keeps its cube-shaped box around the new centre.
	sphere.getAabb(rotated(kxVector3(1, 2, 3), 0.7f, kxVector3(1, 2, 3)), aabbMin, aabbMax);
	expectVec(aabbMin, 0, 1, 2, 1e-6f);
	expectVec(aabbMax, 2, 3, 4, 1e-6f);
}

TEST(kxSphereShape, MarginIsTheScaledRadius)
{
	kxSphereShape sphere(0.5f);
	EXPECT_FLOAT_EQ(sphere.getMargin(), 0.5f);
	sphere.setMargin(0.1f);  // stored, but the sphere stays all margin
	EXPECT_FLOAT_EQ(sphere.getMargin(), 0.5f);
	// The raw stored value differs from the effective margin here, so code that wants the sphere's
	// real margin has to use the other getters.
	EXPECT_FLOAT_EQ(sphere.getMarginNV(), 0.1f);
	sphere.setLocalScaling(kxVector3(3, 1, 1));
	// A sphere keeps one radius under unequal scaling, 0.5 * 3 = 1.5, and the support along z
	// below uses it although the z factor is 1.
	EXPECT_FLOAT_EQ(sphere.getRadius(), 1.5f);
	EXPECT_FLOAT_EQ(sphere.getMargin(), 1.5f);
	EXPECT_FLOAT_EQ(sphere.getMarginNonVirtual(), 1.5f);
	expectVec(sphere.localGetSupportingVertex(kxVector3(0, 0, 2)), 0, 0, 1.5f);
}

TEST(kxCylinderShape, AxisVariantsMapSizesAndSupports)
{
	// Outer half extents are (radius along the first radial axis, half height
	// along the cylinder axis); margin 0.04 (a tenth of 1 is larger).
	kxCylinderShape cy(kxVector3(1, 2, 1));
	kxCylinderShapeX cx(kxVector3(2, 1, 1));
	kxCylinderShapeZ cz(kxVector3(1, 1, 2));
	struct Case
	{
		const kxCylinderShape* shape;
		const char* name;
		int upAxis;
		kxVector3 axisDir;
		// A direction along the axis has no radial part to normalise, so the point goes to the rim
		// on the first radial axis.
		kxVector3 alongAxis;  // core support along +axis
		kxVector3 radialDir;
		// The radial part is normalised on its own: (3, 4) has length 5, giving 0.6 and 0.8 of the
		// core radius 0.96. The -0.5 along the axis matters just by its sign and picks the lower
		// cap, -1.96.
		kxVector3 alongRadial;  // core support along radialDir
	} cases[] = {
		{&cy, "CylinderY", 1, kxVector3(0, 1, 0), kxVector3(0.96f, 1.96f, 0), kxVector3(3, -0.5f, 4),
		 kxVector3(0.96f * 0.6f, -1.96f, 0.96f * 0.8f)},
		{&cx, "CylinderX", 0, kxVector3(1, 0, 0), kxVector3(1.96f, 0.96f, 0), kxVector3(-0.5f, 3, 4),
		 kxVector3(-1.96f, 0.96f * 0.6f, 0.96f * 0.8f)},
		{&cz, "CylinderZ", 2, kxVector3(0, 0, 1), kxVector3(0.96f, 0, 1.96f), kxVector3(3, 4, -0.5f),
		 kxVector3(0.96f * 0.6f, 0.96f * 0.8f, -1.96f)},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		EXPECT_EQ(c.shape->getShapeType(), SHAPE_CYLINDER);
		EXPECT_STREQ(c.shape->getName(), c.name);
		EXPECT_EQ(c.shape->getUpAxis(), c.upAxis);
		EXPECT_FLOAT_EQ(c.shape->getMargin(), 0.04f);
		EXPECT_FLOAT_EQ(c.shape->getRadius(), 1.0f);
		EXPECT_FLOAT_EQ(c.shape->getHalfHeight(), 2.0f);
		const kxVector3 a = c.shape->localGetSupportingVertexWithoutMargin(c.axisDir);
		expectVec(a, c.alongAxis.x(), c.alongAxis.y(), c.alongAxis.z());
		const kxVector3 r = c.shape->localGetSupportingVertexWithoutMargin(c.radialDir);
		expectVec(r, c.alongRadial.x(), c.alongRadial.y(), c.alongRadial.z(), 1e-6f);
		kxVector3 aabbMin, aabbMax;
		c.shape->getAabb(kxTransform::getIdentity(), aabbMin, aabbMax);
		// The axis component picks the half height 2 and the others the radius 1; the margin added
		// to the core brings back the outer size.
		expectVec(aabbMax, c.axisDir.x() ? 2 : 1, c.axisDir.y() ? 2 : 1, c.axisDir.z() ? 2 : 1);
	}
}

TEST(kxTriangleShape, SupportBoundsAndInertia)
{
	kxTriangleShape tri(kxVector3(0, 0, 0), kxVector3(1, 0, 0), kxVector3(0, 1, 0));
	EXPECT_EQ(tri.getShapeType(), SHAPE_TRIANGLE);
	// The corner with the largest dot product wins: 0, 1 and 0.5 here.
	expectVec(tri.localGetSupportingVertexWithoutMargin(kxVector3(1, 0.5f, 0)), 1, 0, 0);
	expectVec(tri.localGetSupportingVertexWithoutMargin(kxVector3(-1, 2, 0)), 0, 1, 0);
	// Ties go to the earlier corner: 0 against 1 and 2 along +z, 1 against 2 along (1, 1, 0).
	expectVec(tri.localGetSupportingVertexWithoutMargin(kxVector3(0, 0, 1)), 0, 0, 0);
	// Corners 1 and 2 both score 1, so a later corner has to be strictly better to replace an
	// earlier one.
	expectVec(tri.localGetSupportingVertexWithoutMargin(kxVector3(1, 1, 0)), 1, 0, 0);

	// The box comes from supports that carry the margin, plus the margin again.
	const float m = tri.getMargin();
	EXPECT_FLOAT_EQ(m, 0.04f);
	kxVector3 aabbMin, aabbMax;
	tri.getAabb(kxTransform::getIdentity(), aabbMin, aabbMax);
	// Each side moves out by 0.08. The flat triangle therefore gets a box 0.16 thick in z.
	expectVec(aabbMin, -2 * m, -2 * m, -2 * m);
	expectVec(aabbMax, 1 + 2 * m, 1 + 2 * m, 2 * m);

	// Filled with 5 to show that the zero result is written; the triangle reports no inertia even
	// for mass 3.
	kxVector3 inertia(5, 5, 5);
	tri.calculateLocalInertia(3.0f, inertia);
	expectVec(inertia, 0, 0, 0);
}

TEST(kxTriangleShape, PlaneFeaturesAndInsideTest)
{
	kxTriangleShape tri(kxVector3(0, 0, 1), kxVector3(2, 0, 1), kxVector3(0, 2, 1));
	kxVector3 normal, point;
	tri.getPlaneEquation(0, normal, point);
	// The normal follows the corner order: the first edge (2, 0, 0) crossed with (0, 2, 0) points
	// along +z, and swapping two corners would flip it.
	expectVec(normal, 0, 0, 1);
	expectVec(point, 0, 0, 1);
	EXPECT_EQ(tri.getNumPreferredPenetrationDirections(), 2);
	kxVector3 dir;
	tri.getPreferredPenetrationDirection(1, dir);
	// The two directions are the normal and its opposite, as a triangle can be left from either
	// side.
	expectVec(dir, 0, 0, -1);
	kxVector3 a, b;
	// Edge 2 closes the loop, from the last corner back to the first.
	tri.getEdge(2, a, b);
	expectVec(a, 0, 2, 1);
	expectVec(b, 0, 0, 1);

	EXPECT_TRUE(tri.isInside(kxVector3(0.5f, 0.5f, 1), 0.001f));
	EXPECT_TRUE(tri.isInside(kxVector3(1, 1, 1), 0.001f));           // on the long edge
	// The sum x + y is 2.2 against 2 on the edge, a distance of about 0.141.
	EXPECT_FALSE(tri.isInside(kxVector3(1.1f, 1.1f, 1), 0.001f));    // beyond it
	EXPECT_FALSE(tri.isInside(kxVector3(-0.1f, 0.5f, 1), 0.001f));   // beyond another edge
	EXPECT_FALSE(tri.isInside(kxVector3(0.5f, 0.5f, 1.1f), 0.01f));  // off the plane
	// The tolerance loosens both tests: the point is 0.05 off the plane and 0.1 beyond an edge,
	// each below 0.2.
	EXPECT_TRUE(tri.isInside(kxVector3(-0.1f, 0.5f, 1.05f), 0.2f));
}

TEST(kxCollisionShape, TemporalBoxGrowsByTheSweptMotion)
{
	kxBoxShape box(kxVector3(1, 1, 1));
	const kxTransform t(kxQuaternion(kxVector3(0, 1, 0), 0.3f), kxVector3(1, 2, 3));
	kxVector3 aabbMin, aabbMax, tMin, tMax;
	box.getAabb(t, aabbMin, aabbMax);
	box.calculateTemporalAabb(t, kxVector3(0, 0, 0), kxVector3(0, 0, 0), 0.5f, tMin, tMax);
	// Without motion the result must equal the plain box exactly, so no tolerance is used.
	EXPECT_EQ(tMin, aabbMin);
	EXPECT_EQ(tMax, aabbMax);

	// Linear motion extends one side per axis; rotation grows all sides by
	// |w| * disc * dt, with the disc of a unit cube sqrt(3).
	box.calculateTemporalAabb(t, kxVector3(1, -2, 0), kxVector3(0, 0, 2), 0.5f, tMin, tMax);
	const float grow = 2 * std::sqrt(3.0f) * 0.5f;
	// In half a second x gains 1 * 0.5 on its positive side; grow is about 1.732 and applies to
	// all axes.
	expectVec(tMax - aabbMax, 0.5f + grow, grow, grow, 1e-5f);
	// The -2 in y moves the lower side by 1 and leaves the upper side with the rotation part
	// alone.
	expectVec(aabbMin - tMin, grow, 1 + grow, grow, 1e-5f);
	EXPECT_EQ(tMin.w(), 0);
	EXPECT_EQ(tMax.w(), 0);
}

TEST(kxConvexShape, ProjectGivesTheIntervalAlongADirection)
{
	kxBoxShape box(kxVector3(0.3f, 1.0f, 0.2f));
	float lo = 0, hi = 0;
	box.project(kxTransform(kxMatrix3x3::getIdentity(), kxVector3(5, 0, 0)), kxVector3(1, 0, 0), lo, hi);
	// The direction has unit length, so the interval is a distance along it: 5 - 0.3 to 5 + 0.3.
	EXPECT_NEAR(lo, 4.7f, 1e-6f);
	EXPECT_NEAR(hi, 5.3f, 1e-6f);
	kxSphereShape sphere(2.0f);
	sphere.project(rotated(kxVector3(1, 0, 0), 1.0f, kxVector3(0, 1, 0)), kxVector3(0, 1, 0), lo, hi);
	// The rotation drops out for a sphere: centre 1 plus and minus radius 2.
	EXPECT_NEAR(lo, -1.0f, 1e-5f);
	EXPECT_NEAR(hi, 3.0f, 1e-5f);
}

namespace
{
// A capsule-like test shape: a segment core from (-L, 0, 0) to (L, 0, 0)
// grown by the margin, keeping its local box.
class SegmentShape : public kxConvexInternalAabbCachingShape
{
public:
	// The local box is not computed here, so it stays invalid until recalcLocalAabb or a rescale.
	explicit SegmentShape(float halfLength) : m_halfLength(halfLength) { m_shapeType = SHAPE_CAPSULE; }
	const char* getName() const override { return "Segment"; }
	void calculateLocalInertia(kxScalar, kxVector3& inertia) const override { inertia.setZero(); }
	kxVector3 localGetSupportingVertexWithoutMargin(const kxVector3& v) const override
	{
		// The core query has to apply the scaling itself and leave the margin out, since the
		// callers add that. A direction with x = 0 picks the positive end.
		return kxVector3((v.x() >= 0 ? m_halfLength : -m_halfLength) * m_localScaling.x(), 0, 0);
	}
	void batchedUnitVectorGetSupportingVertexWithoutMargin(const kxVector3* v, kxVector3* out, int n) const override
	{
		// The caller provides room for n results; for n = 0 nothing is written.
		for (int i = 0; i < n; i++)
			out[i] = localGetSupportingVertexWithoutMargin(v[i]);
	}
	float m_halfLength;
};
}  // namespace

TEST(kxConvexInternalAabbCachingShape, CachedBoxAddsTheMarginOnTopOfTheSupports)
{
	SegmentShape segment(2.0f);
	EXPECT_FALSE(segment.isLocalAabbValid());
	// Has to come before the first getAabb, which relies on the cached box.
	segment.recalcLocalAabb();
	EXPECT_TRUE(segment.isLocalAabbValid());
	const float m = segment.getMargin();
	kxVector3 aabbMin, aabbMax;
	segment.getAabb(kxTransform(kxMatrix3x3::getIdentity(), kxVector3(0, 0, 1)), aabbMin, aabbMax);
	// The support along +x is 2 + m, and the box adds m again: 2.08 with the default 0.04. In y
	// and z the segment has no width, so 2 * m is all there is.
	expectVec(aabbMax, 2 + 2 * m, 2 * m, 1 + 2 * m);
	expectVec(aabbMin, -2 - 2 * m, -2 * m, 1 - 2 * m);
	// Rescaling recomputes the cache.
	segment.setLocalScaling(kxVector3(-2, 1, 1));
	segment.getAabb(kxTransform::getIdentity(), aabbMin, aabbMax);
	// The factor -2 counts as 2, giving 2 * 2 = 4 for the core, while the margin part is not
	// scaled.
	expectVec(aabbMax, 4 + 2 * m, 2 * m, 2 * m);
}
