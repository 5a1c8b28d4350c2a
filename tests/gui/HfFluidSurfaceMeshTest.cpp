// The fluid meshes of the demo's drawer, built from small fluids with known
// heights: the classic surface is the engine's own surface triangles, the
// water look's normals are those of the height field, its surface meets
// walls and shores level, and every triangle faces the way its normals do.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "collision/shapes/kxTriangleCallback.h"
#include "fluid/demo/HfFluidSurfaceMesh.h"
#include "fluid/kxHfFluid.h"

namespace
{
struct Triangle
{
	kxVector3 p[3];
};

class RecordTriangles : public kxTriangleCallback
{
public:
	std::vector<Triangle> triangles;
	void processTriangle(kxVector3* t, int, int) override { triangles.push_back({{t[0], t[1], t[2]}}); }
};

kxVector3 vertex(const HfFluidSurfaceMesh& mesh, unsigned int index)
{
	const float* p = &mesh.positions()[size_t(index) * 3];
	return kxVector3(p[0], p[1], p[2]);
}

kxVector3 normal(const HfFluidSurfaceMesh& mesh, unsigned int index)
{
	const float* n = &mesh.normals()[size_t(index) * 3];
	return kxVector3(n[0], n[1], n[2]);
}

// Every triangle of a mesh with normals winds counter-clockwise around the
// side its vertex normals point to (a side that ends in a point may leave a
// triangle without area), and those normals are unit vectors.
void expectWindingAgreesWithNormals(const HfFluidSurfaceMesh& mesh)
{
	const std::vector<unsigned int>& idx = mesh.indices();
	for (size_t t = 0; t < idx.size(); t += 3)
	{
		const kxVector3 a = vertex(mesh, idx[t]), b = vertex(mesh, idx[t + 1]), c = vertex(mesh, idx[t + 2]);
		const kxVector3 face = (b - a).cross(c - a);
		if (face.length2() == 0)
			continue;
		for (int k = 0; k < 3; ++k)
		{
			const kxVector3 n = normal(mesh, idx[t + k]);
			EXPECT_NEAR(n.length(), 1, 1e-5f);
			EXPECT_GT(face.dot(n), 0) << "triangle " << t / 3;
		}
	}
}

// A fluid of w x l nodes, cell width 1, with ground(i, j) and depth(i, j).
template <typename Ground, typename Depth>
std::unique_ptr<kxHfFluid> makeFluid(int w, int l, Ground ground, Depth depth)
{
	auto fluid = std::make_unique<kxHfFluid>(kxScalar(1), w, l);
	for (int j = 0; j < l; ++j)
		for (int i = 0; i < w; ++i)
		{
			const int k = fluid->arrayIndex(i, j);
			fluid->getGroundArray()[k] = ground(i, j);
			fluid->getEtaArray()[k] = depth(i, j);
		}
	fluid->prep();
	return fluid;
}
}  // namespace

TEST(HfFluidSurfaceMesh, ClassicSurfaceIsTheFluidsOwnSurfaceTriangles)
{
	// A sloping pool, wet in one corner only: the mesh holds the triangles
	// foreachSurfaceTriangle hands out, vertex for vertex and in its order.
	auto fluid = makeFluid(
		7, 6, [](int i, int j) { return kxScalar(0.5) * kxScalar(i + j); },
		[](int i, int j) { return i < 4 && j < 3 ? kxScalar(1.5) : kxScalar(0); });
	RecordTriangles engine;
	const kxVector3 everywhere(1e6f, 1e6f, 1e6f);
	fluid->foreachSurfaceTriangle(&engine, -everywhere, everywhere);
	ASSERT_FALSE(engine.triangles.empty());

	HfFluidSurfaceMesh mesh;
	mesh.buildClassic(*fluid);
	EXPECT_TRUE(mesh.normals().empty());
	ASSERT_EQ(size_t(mesh.numTriangles()), engine.triangles.size());
	for (size_t t = 0; t < engine.triangles.size(); ++t)
		for (int k = 0; k < 3; ++k)
			EXPECT_EQ(vertex(mesh, mesh.indices()[t * 3 + size_t(k)]), engine.triangles[t].p[k])
				<< "triangle " << t << ", vertex " << k;
}

TEST(HfFluidSurfaceMesh, TerrainNormalsAreThoseOfThePlaneAndItsSidesReachTheFloor)
{
	// Ground rising 0.5 per cell along x from height 2: on the interior the
	// normal of y = 2 + 0.5 x is (-0.5, 1, 0) / |...| exactly (the central
	// difference of a linear function is its slope).
	const int w = 6, l = 5;
	auto fluid = makeFluid(
		w, l, [](int i, int) { return kxScalar(2) + kxScalar(0.5) * kxScalar(i); },
		[](int, int) { return kxScalar(0); });
	HfFluidSurfaceMesh mesh;
	const kxScalar floor = -1;
	mesh.buildTerrain(*fluid, floor);

	const kxVector3 expected = kxVector3(-0.5f, 1, 0).normalized();
	for (int j = 1; j < l - 1; ++j)
		for (int i = 1; i < w - 1; ++i)
		{
			const kxVector3 n = normal(mesh, unsigned(fluid->arrayIndex(i, j)));
			EXPECT_NEAR(n.x(), expected.x(), 1e-6f);
			EXPECT_NEAR(n.y(), expected.y(), 1e-6f);
			EXPECT_NEAR(n.z(), expected.z(), 1e-6f);
		}

	// Cells 1 ... w - 2 by 1 ... l - 2, two triangles each, and one side
	// quad per cell along each of the four edges (the ground is above the
	// floor everywhere), from the ground down to the floor.
	const int cells = (w - 2) * (l - 2);
	const int sides = 2 * (w - 2) + 2 * (l - 2);
	EXPECT_EQ(mesh.numTriangles(), 2 * cells + 2 * sides);
	int onFloor = 0;
	for (int v = w * l; v < mesh.numVertices(); ++v)
		onFloor += vertex(mesh, unsigned(v)).y() == floor;
	EXPECT_EQ(onFloor, 2 * sides);
	expectWindingAgreesWithNormals(mesh);
}

TEST(HfFluidSurfaceMesh, WaterMeetsWallsLevelAndLeavesDryGroundOut)
{
	// A pool of depth 2 on flat ground 0 in columns 1 ... 4, a wall of
	// height 5 (dry) at column 5, dry ground 0 beyond it in column 6.
	const int w = 8, l = 5;
	auto fluid = makeFluid(
		w, l, [](int i, int) { return i == 5 ? kxScalar(5) : kxScalar(0); },
		[](int i, int) { return i >= 1 && i <= 4 ? kxScalar(2) : kxScalar(0); });
	HfFluidSurfaceMesh mesh;
	mesh.buildWater(*fluid);

	// The wall's nodes, next to water, are at the water's level 2 (the
	// surface runs level into the wall instead of up its face); the nodes
	// beyond it keep their ground, no water reaching them.
	for (int j = 1; j < l - 1; ++j)
	{
		EXPECT_FLOAT_EQ(vertex(mesh, unsigned(fluid->arrayIndex(5, j))).y(), 2) << "row " << j;
		EXPECT_FLOAT_EQ(vertex(mesh, unsigned(fluid->arrayIndex(6, j))).y(), 0) << "row " << j;
	}
	// Every drawn cell has water at a corner: none lies wholly beyond the
	// wall (cells of column 6 and up).
	for (size_t t = 0; t < mesh.indices().size(); t += 3)
		for (int k = 0; k < 3; ++k)
		{
			const kxVector3 p = vertex(mesh, mesh.indices()[t + size_t(k)]);
			if (p.y() != 0 || unsigned(mesh.indices()[t + size_t(k)]) >= unsigned(w * l))
				continue;
			EXPECT_LE(p.x(), 6) << "triangle " << t / 3;
		}
	// The flat water's normals point straight up.
	const kxVector3 up = normal(mesh, unsigned(fluid->arrayIndex(2, 2)));
	EXPECT_NEAR(up.y(), 1, 1e-6f);
	expectWindingAgreesWithNormals(mesh);
}

TEST(HfFluidSurfaceMesh, FlatWaterIsFewFansWithoutCracks)
{
	// A 12 x 12 pool of depth 1 on flat ground with one raised column at
	// (5, 5): of the walked 10 x 10 cells all but the four around the bump
	// are flat. Flat rectangles become fans, and the mesh stays closed:
	// every edge inside it is shared by exactly two triangles, so that the
	// edges used once are the outline of the 10 x 10 cells (length 40), with
	// no edge of a fan passing a vertex of its neighbours; and the triangles
	// cover the 100 cells once (their area seen from above).
	const int n = 12;
	auto fluid = makeFluid(
		n, n, [](int, int) { return kxScalar(0); },
		[](int i, int j) { return i == 5 && j == 5 ? kxScalar(1.5) : kxScalar(1); });
	HfFluidSurfaceMesh mesh;
	mesh.buildClassic(*fluid);
	EXPECT_LT(mesh.numTriangles(), 2 * 10 * 10 / 2);

	struct Edge
	{
		kxVector3 a, b;
		int uses;
	};
	std::vector<Edge> edges;
	kxScalar area = 0;
	const std::vector<unsigned int>& idx = mesh.indices();
	for (size_t t = 0; t < idx.size(); t += 3)
	{
		const kxVector3 p[3] = {vertex(mesh, idx[t]), vertex(mesh, idx[t + 1]), vertex(mesh, idx[t + 2])};
		const kxVector3 face = (p[1] - p[0]).cross(p[2] - p[0]);
		EXPECT_GT(face.y(), 0) << "triangle " << t / 3 << " is not counter-clockwise seen from above";
		area += kxScalar(0.5) * face.y();
		for (int k = 0; k < 3; ++k)
		{
			const kxVector3& a = p[k];
			const kxVector3& b = p[(k + 1) % 3];
			bool found = false;
			for (Edge& e : edges)
				if ((e.a == a && e.b == b) || (e.a == b && e.b == a))
				{
					++e.uses;
					found = true;
				}
			if (!found)
				edges.push_back({a, b, 1});
		}
	}
	kxScalar outline = 0;
	for (const Edge& e : edges)
	{
		EXPECT_LE(e.uses, 2);
		if (e.uses == 1)
			outline += (e.b - e.a).length();
	}
	EXPECT_NEAR(outline, 40, 1e-4f);
	EXPECT_NEAR(area, 100, 1e-3f);

	// The water look of a pool without the bump: one fan over the 40 rim
	// nodes and two triangles of side per cell along the four edges.
	auto calm = makeFluid(
		n, n, [](int, int) { return kxScalar(0); }, [](int, int) { return kxScalar(1); });
	HfFluidSurfaceMesh water;
	water.buildWater(*calm);
	EXPECT_EQ(water.numTriangles(), 40 + 4 * 10 * 2);
	expectWindingAgreesWithNormals(water);
}

TEST(HfFluidSurfaceMesh, GroundKeyFollowsTheGroundAndThePlacement)
{
	auto flat = [](int, int) { return kxScalar(0); };
	auto a = makeFluid(5, 5, flat, flat);
	auto b = makeFluid(5, 5, flat, flat);
	EXPECT_EQ(HfFluidSurfaceMesh::groundKey(*a), HfFluidSurfaceMesh::groundKey(*b));
	const unsigned int key = HfFluidSurfaceMesh::groundKey(*a);

	b->getEtaArray()[7] = 3;  // water alone leaves the ground as it is
	EXPECT_EQ(HfFluidSurfaceMesh::groundKey(*b), key);
	b->getGroundArray()[7] = kxScalar(0.25);
	EXPECT_NE(HfFluidSurfaceMesh::groundKey(*b), key);
	kxTransform moved;
	moved.setIdentity();
	moved.setOrigin(kxVector3(0, 1, 0));
	a->setWorldTransform(moved);
	EXPECT_NE(HfFluidSurfaceMesh::groundKey(*a), key);
}
