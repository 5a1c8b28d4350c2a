// Convex hulls of point clouds and of shapes, checked for what a hull is:
// a closed, consistently wound triangle mesh (every edge shared by exactly
// two triangles, once in each direction, V - E + F = 2) with every input point
// on the inner side of every face.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "collision/shapes/HullLibrary.h"
#include "collision/shapes/kxBoxShape.h"
#include "collision/shapes/kxCylinderShape.h"
#include "collision/shapes/kxShapeHull.h"
#include "collision/shapes/kxSphereShape.h"

namespace
{
void expectClosedConvexHull(const kxVector3* vertices, int numVertices, const unsigned int* indices, int numIndices,
							const std::vector<kxVector3>& inputs, float tol)
{
	ASSERT_EQ(numIndices % 3, 0);
	const int numTriangles = numIndices / 3;
	std::map<std::pair<unsigned, unsigned>, int> directedEdges;
	std::set<unsigned> used;
	for (int i = 0; i < numIndices; i++)
	{
		ASSERT_LT(indices[i], unsigned(numVertices));
		used.insert(indices[i]);
	}
	EXPECT_EQ(int(used.size()), numVertices) << "every output vertex is used";
	for (int t = 0; t < numTriangles; t++)
	{
		const unsigned* tri = indices + 3 * t;
		for (int k = 0; k < 3; k++)
			directedEdges[std::make_pair(tri[k], tri[(k + 1) % 3])]++;
	}
	for (const auto& e : directedEdges)
	{
		EXPECT_EQ(e.second, 1) << "edge " << e.first.first << "-" << e.first.second << " used twice the same way";
		EXPECT_EQ(directedEdges.count(std::make_pair(e.first.second, e.first.first)), 1u)
			<< "edge " << e.first.first << "-" << e.first.second << " has no opposite triangle";
	}
	const int numEdges = int(directedEdges.size()) / 2;
	EXPECT_EQ(numVertices - numEdges + numTriangles, 2);

	for (int t = 0; t < numTriangles; t++)
	{
		const kxVector3& a = vertices[indices[3 * t]];
		const kxVector3& b = vertices[indices[3 * t + 1]];
		const kxVector3& c = vertices[indices[3 * t + 2]];
		kxVector3 n = (b - a).cross(c - a);
		ASSERT_GT(n.length2(), 0.0f) << "degenerate triangle " << t;
		n.normalize();
		for (const kxVector3& p : inputs)
			EXPECT_LE(n.dot(p - a), tol) << "input point outside face " << t;
		for (int v = 0; v < numVertices; v++)
			EXPECT_LE(n.dot(vertices[v] - a), tol) << "hull vertex outside face " << t;
	}
}

void expectClosedConvexHull(const HullResult& r, const std::vector<kxVector3>& inputs, float tol)
{
	ASSERT_FALSE(r.mPolygons);
	ASSERT_EQ(r.mNumIndices, 3 * r.mNumFaces);
	ASSERT_EQ(int(r.mNumOutputVertices), r.m_OutputVertices.size());
	ASSERT_EQ(int(r.mNumIndices), r.m_Indices.size());
	ASSERT_GT(r.mNumFaces, 0u);
	expectClosedConvexHull(&r.m_OutputVertices[0], int(r.mNumOutputVertices), &r.m_Indices[0], int(r.mNumIndices),
						   inputs, tol);
}

HullError buildHull(const std::vector<kxVector3>& points, HullResult& result, unsigned flags = QF_TRIANGLES,
					unsigned maxVertices = 4096)
{
	HullDesc desc;
	desc.mFlags = flags;
	desc.mVcount = unsigned(points.size());
	desc.mVertices = points.empty() ? nullptr : points.data();
	desc.mVertexStride = sizeof(kxVector3);
	desc.mMaxVertices = maxVertices;
	HullLibrary lib;
	return lib.CreateConvexHull(desc, result);
}

// Deterministic pseudo-random numbers in [-1, 1).
struct Lcg
{
	unsigned state = 12345;
	float next()
	{
		state = state * 1664525u + 1013904223u;
		return float(state >> 8) / float(1 << 23) - 1.0f;
	}
};

std::vector<kxVector3> vertexSet(const HullResult& r)
{
	return std::vector<kxVector3>(&r.m_OutputVertices[0], &r.m_OutputVertices[0] + r.mNumOutputVertices);
}

// How far outside the hull an input point may lie: the build merges points
// closer than 0.001 of the cloud's size per axis and skips points less than
// 0.001 of its diagonal outside the current hull.
float hullTolerance(const std::vector<kxVector3>& points)
{
	kxVector3 lo = points[0], hi = points[0];
	for (const kxVector3& p : points)
	{
		lo.setMin(p);
		hi.setMax(p);
	}
	return 0.002f * (hi - lo).length() + 1e-5f;
}

bool contains(const std::vector<kxVector3>& set, const kxVector3& v, float tol)
{
	for (const kxVector3& p : set)
		if ((p - v).length() <= tol)
			return true;
	return false;
}
}  // namespace

TEST(HullLibrary, RandomCloudsGiveClosedHullsEnclosingEveryPoint)
{
	Lcg rng;
	struct Cloud
	{
		const char* name;
		std::vector<kxVector3> points;
	};
	std::vector<Cloud> clouds(4);
	clouds[0].name = "cube";
	for (int i = 0; i < 300; i++)
		clouds[0].points.push_back(kxVector3(rng.next(), rng.next() * 2, rng.next() * 0.5f));
	clouds[1].name = "ball";
	while (clouds[1].points.size() < 300)
	{
		kxVector3 p(rng.next(), rng.next(), rng.next());
		if (p.length2() <= 1)
			clouds[1].points.push_back(p * 3 + kxVector3(10, -5, 2));
	}
	// Points on the faces and edges of a cube, its corners last: many exact
	// ties for the support search, which must still pick corners, and
	// coplanar points for the extrusion.
	clouds[2].name = "cube surface";
	for (int pass = 0; pass < 2; pass++)
		for (int i = 0; i <= 4; i++)
			for (int j = 0; j <= 4; j++)
				for (int k = 0; k <= 4; k++)
				{
					const int onBoundary = (i % 4 == 0) + (j % 4 == 0) + (k % 4 == 0);
					if (onBoundary > 0 && (onBoundary == 3) == (pass == 1))
						clouds[2].points.push_back(kxVector3(i * 0.5f - 1, j * 0.5f - 1, k * 0.5f - 1));
				}
	clouds[3].name = "sphere surface";
	for (int i = 0; i < 200; i++)
	{
		kxVector3 p(rng.next(), rng.next(), rng.next());
		if (p.length2() > 0.01f)
			clouds[3].points.push_back(p.normalized());
	}
	for (const Cloud& cloud : clouds)
	{
		SCOPED_TRACE(cloud.name);
		HullResult r;
		ASSERT_EQ(buildHull(cloud.points, r), QE_OK);
		expectClosedConvexHull(r, cloud.points, hullTolerance(cloud.points));
		// Hull vertices are input points.
		for (const kxVector3& v : vertexSet(r))
			EXPECT_TRUE(contains(cloud.points, v, 1e-5f));
	}
	// The cube surface reduces to its 8 corners.
	HullResult cube;
	ASSERT_EQ(buildHull(clouds[2].points, cube), QE_OK);
	EXPECT_EQ(cube.mNumOutputVertices, 8u);
	EXPECT_EQ(cube.mNumFaces, 12u);
}

TEST(HullLibrary, FlatInputBecomesAThinBox)
{
	// All in the plane z = 0, spanning 2 x 1: a box twice as wide on x and y
	// and 0.05 times the smaller extent thick on z, around the centre (1, 0.5, 0).
	const std::vector<kxVector3> flat = {kxVector3(0, 0, 0), kxVector3(2, 0, 0), kxVector3(0, 1, 0), kxVector3(2, 1, 0),
										 kxVector3(1, 0.5f, 0)};
	HullResult r;
	ASSERT_EQ(buildHull(flat, r), QE_OK);
	ASSERT_EQ(r.mNumOutputVertices, 8u);
	EXPECT_EQ(r.mNumFaces, 12u);
	const std::vector<kxVector3> hull = vertexSet(r);
	for (int i = 0; i < 8; i++)
		EXPECT_TRUE(contains(
			hull, kxVector3(1 + (i & 1 ? 2.0f : -2.0f), 0.5f + (i & 2 ? 1.0f : -1.0f), i & 4 ? 0.05f : -0.05f), 1e-6f))
			<< i;
	expectClosedConvexHull(r, flat, 1e-5f);

	// A single point: a box of half size 0.01 around it.
	HullResult single;
	ASSERT_EQ(buildHull({kxVector3(3, 4, 5)}, single), QE_OK);
	ASSERT_EQ(single.mNumOutputVertices, 8u);
	for (const kxVector3& v : vertexSet(single))
		EXPECT_NEAR((v - kxVector3(3, 4, 5)).absolute().length(), 0.01f * std::sqrt(3.0f), 1e-5f);

	HullResult none;
	EXPECT_EQ(buildHull({}, none), QE_FAIL);
}

TEST(HullLibrary, NearDuplicatesMergeKeepingTheOuterOne)
{
	std::vector<kxVector3> points;
	for (int i = 0; i < 8; i++)
	{
		const kxVector3 corner(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f);
		points.push_back(corner);
		points.push_back(corner * 0.9995f);  // within 0.001 of the cube's size: merged
	}
	points.push_back(kxVector3(1.0005f, 1.0005f, 1.0005f));  // merged, and farther out
	HullResult r;
	ASSERT_EQ(buildHull(points, r), QE_OK);
	ASSERT_EQ(r.mNumOutputVertices, 8u);
	EXPECT_TRUE(contains(vertexSet(r), kxVector3(1.0005f, 1.0005f, 1.0005f), 1e-6f));
	EXPECT_FALSE(contains(vertexSet(r), kxVector3(1, 1, 1), 1e-6f));
	expectClosedConvexHull(r, points, 1e-5f);
}

TEST(HullLibrary, OutputFormsAndVertexLimit)
{
	std::vector<kxVector3> points;
	points.reserve(8);
	for (int i = 0; i < 8; i++)
		points.push_back(kxVector3(i & 1 ? 1.0f : -1.0f, i & 2 ? 2.0f : -2.0f, i & 4 ? 3.0f : -3.0f));
	HullResult plain, reversed, polygons;
	ASSERT_EQ(buildHull(points, plain), QE_OK);
	ASSERT_EQ(buildHull(points, reversed, QF_TRIANGLES | QF_REVERSE_ORDER), QE_OK);
	ASSERT_EQ(buildHull(points, polygons, 0), QE_OK);
	ASSERT_EQ(reversed.mNumIndices, plain.mNumIndices);
	for (unsigned t = 0; t < plain.mNumFaces; t++)
	{
		EXPECT_EQ(reversed.m_Indices[3 * t], plain.m_Indices[3 * t + 2]);
		EXPECT_EQ(reversed.m_Indices[3 * t + 1], plain.m_Indices[3 * t + 1]);
		EXPECT_EQ(reversed.m_Indices[3 * t + 2], plain.m_Indices[3 * t]);
	}
	EXPECT_TRUE(polygons.mPolygons);
	ASSERT_EQ(polygons.mNumIndices, 4 * plain.mNumFaces);
	for (unsigned t = 0; t < plain.mNumFaces; t++)
	{
		EXPECT_EQ(polygons.m_Indices[4 * t], 3u);
		for (int k = 0; k < 3; k++)
			EXPECT_EQ(polygons.m_Indices[4 * t + 1 + k], plain.m_Indices[3 * t + k]);
	}
	HullLibrary lib;
	lib.ReleaseResult(plain);
	EXPECT_EQ(plain.m_OutputVertices.size(), 0);
	EXPECT_EQ(plain.m_Indices.size(), 0);

	// A vertex limit of 6 stops the growth after the tetrahedron and two more points.
	std::vector<kxVector3> sphere;
	for (int i = 0; i < 40; i++)
	{
		const float z = 1.0f - 2.0f * (i + 0.5f) / 40;
		const float r = std::sqrt(1 - z * z);
		sphere.push_back(kxVector3(r * std::cos(2.399963f * i), r * std::sin(2.399963f * i), z));
	}
	HullResult limited;
	ASSERT_EQ(buildHull(sphere, limited, QF_TRIANGLES, 6), QE_OK);
	EXPECT_EQ(limited.mNumOutputVertices, 6u);
	EXPECT_EQ(limited.mNumFaces, 8u);
	expectClosedConvexHull(&limited.m_OutputVertices[0], 6, &limited.m_Indices[0], int(limited.mNumIndices), {}, 1e-5f);
}

TEST(kxShapeHull, SampleDirectionsAreTheIcosahedronPoints)
{
	const kxVector3* dirs = kxShapeHull::getUnitSpherePoints();
	EXPECT_EQ(dirs[0], kxVector3(0, 0, -1));
	EXPECT_EQ(dirs[1], kxVector3(0.723608f, -0.525725f, -0.447219f));
	EXPECT_EQ(dirs[10], kxVector3(0.894426f, 0, 0.447216f));
	EXPECT_EQ(dirs[11], kxVector3(0, 0, 1));
	for (int i = 0; i < kxShapeHull::NUM_UNITSPHERE_POINTS; i++)
	{
		EXPECT_NEAR(dirs[i].length(), 1.0f, 1e-5f) << i;
		EXPECT_EQ(dirs[i].w(), 0.0f);
	}
	// Direction 12 is the midpoint of the edge between vertices 0 and 1.
	EXPECT_NEAR((dirs[12] - (dirs[0] + dirs[1]).normalized()).length(), 0, 1e-5f);
	// The 12 vertices are 63.4 degrees from their neighbours, the midpoints
	// 31.7 degrees from their edge ends; no two directions are closer.
	for (int i = 0; i < kxShapeHull::NUM_UNITSPHERE_POINTS; i++)
		for (int j = 0; j < i; j++)
			EXPECT_LT(dirs[i].dot(dirs[j]), std::cos(0.55f)) << i << " " << j;
}

TEST(kxShapeHull, SphereHullHasFortyTwoVerticesAndEightyTriangles)
{
	kxSphereShape sphere(1.0f);
	kxShapeHull hull(&sphere);
	EXPECT_EQ(hull.numTriangles(), 0);
	ASSERT_TRUE(hull.buildHull(sphere.getMargin()));
	EXPECT_EQ(hull.numVertices(), 42);
	EXPECT_EQ(hull.numTriangles(), 80);
	EXPECT_EQ(hull.numIndices(), 240);
	for (int i = 0; i < hull.numVertices(); i++)
		EXPECT_NEAR(hull.getVertexPointer()[i].length(), 1.0f, 1e-5f);
	expectClosedConvexHull(hull.getVertexPointer(), hull.numVertices(), hull.getIndexPointer(), hull.numIndices(), {},
						   1e-5f);
}

TEST(kxShapeHull, BoxHullIsItsEightGrownCorners)
{
	kxBoxShape box(kxVector3(0.3f, 1.0f, 0.2f));
	kxShapeHull hull(&box);
	ASSERT_TRUE(hull.buildHull(box.getMargin()));
	ASSERT_EQ(hull.numVertices(), 8);
	EXPECT_EQ(hull.numTriangles(), 12);
	std::vector<kxVector3> corners;
	for (int i = 0; i < 8; i++)
	{
		kxVector3 v;
		box.getVertex(i, v);
		corners.push_back(v);
	}
	for (int i = 0; i < 8; i++)
		EXPECT_TRUE(contains(corners, hull.getVertexPointer()[i], 1e-6f));
	expectClosedConvexHull(hull.getVertexPointer(), 8, hull.getIndexPointer(), hull.numIndices(), corners, 1e-6f);
	// The six preferred directions went into the scratch slots.
	EXPECT_EQ(kxShapeHull::getUnitSpherePoints()[kxShapeHull::NUM_UNITSPHERE_POINTS + 3], kxVector3(0, -1, 0));
}

TEST(kxShapeHull, CylinderHullEnclosesItsSamples)
{
	kxCylinderShape cylinder(kxVector3(0.5f, 1.5f, 0.5f));
	kxShapeHull hull(&cylinder);
	ASSERT_TRUE(hull.buildHull(cylinder.getMargin()));
	std::vector<kxVector3> samples;
	samples.reserve(kxShapeHull::NUM_UNITSPHERE_POINTS);
	for (int i = 0; i < kxShapeHull::NUM_UNITSPHERE_POINTS; i++)
		samples.push_back(cylinder.localGetSupportingVertex(kxShapeHull::getUnitSpherePoints()[i]));
	expectClosedConvexHull(hull.getVertexPointer(), hull.numVertices(), hull.getIndexPointer(), hull.numIndices(),
						   samples, 1e-5f);
	// Every vertex sits beyond a core cap, near the rim of the margin-grown cylinder.
	for (int i = 0; i < hull.numVertices(); i++)
	{
		const kxVector3& v = hull.getVertexPointer()[i];
		EXPECT_GE(std::fabs(v.y()), 1.46f - 1e-6f);
		EXPECT_LE(std::sqrt(v.x() * v.x() + v.z() * v.z()), 0.5f + 1e-5f);
	}
}

namespace
{
// A sphere that asks for more preferred directions than the sample table has room for.
class ManyDirectionsSphere : public kxSphereShape
{
public:
	ManyDirectionsSphere() : kxSphereShape(1.0f) {}
	int getNumPreferredPenetrationDirections() const override { return 30; }
	void getPreferredPenetrationDirection(int index, kxVector3& dir) const override
	{
		const float a = 0.3f * index;
		dir.setValue(std::cos(a) * 0.6f, std::sin(a) * 0.6f, 0.8f);
	}
};
}  // namespace

TEST(kxShapeHull, PreferredDirectionsBeyondTheScratchSlotsAreIgnored)
{
	ManyDirectionsSphere sphere;
	kxShapeHull hull(&sphere);
	ASSERT_TRUE(hull.buildHull(sphere.getMargin()));
	const kxVector3* dirs = kxShapeHull::getUnitSpherePoints();
	kxVector3 last;
	sphere.getPreferredPenetrationDirection(kxShapeHull::MAX_PREFERRED_PENETRATION_DIRECTIONS - 1, last);
	EXPECT_EQ(dirs[kxShapeHull::NUM_UNITSPHERE_POINTS + kxShapeHull::MAX_PREFERRED_PENETRATION_DIRECTIONS - 1], last);
	EXPECT_GT(hull.numVertices(), 42);
	EXPECT_LE(hull.numVertices(), 62);
	expectClosedConvexHull(hull.getVertexPointer(), hull.numVertices(), hull.getIndexPointer(), hull.numIndices(), {},
						   1e-5f);
}
