#ifndef HF_FLUID_SURFACE_MESH_H
#define HF_FLUID_SURFACE_MESH_H

// Triangle meshes of a fluid for drawing from vertex arrays: one vertex per
// grid node (in the fluid's local frame: x = i * cell width, z = j * cell
// width, y a height) and an index list, so that a surface of w x l nodes is
// sent as at most (w - 2) x (l - 2) x 2 triangles over w x l vertices.
//
// Cells are those the fluid's own iterators walk: columns i = 1 ... w - 2,
// rows j = 1 ... l - 2, cell (i, j) spanning nodes i, i + 1 and j, j + 1,
// each split into the triangles (i, j) (i, j + 1) (i + 1, j) and
// (i + 1, j) (i, j + 1) (i + 1, j + 1), counter-clockwise seen from above.
// Where flat cells (all corners at one height, and flat around them) form a
// rectangle of more than kMinMergedCells cells, the rectangle is drawn as a
// fan around its centre over every node of its rim instead: the same plane
// in far fewer triangles, and without cracks against the cells around it
// (every rim node is a vertex, so no edge of a neighbour ends halfway along
// an edge of the fan).
//
//   buildClassic  the wet cells of the height field, positions only: the
//                 triangles foreachSurfaceTriangle hands out, in its order.
//   buildWater    the water as a volume: the wet cells of the water level
//                 (where a node holds no water, the mean level of its
//                 neighbours that do, so that the surface meets sloping
//                 ground and walls in a level shoreline instead of climbing
//                 them), cells without water at any corner left out, and
//                 sides where the water reaches the edge of the grid, from
//                 the ground up to the level; per-vertex normals.
//   buildTerrain  the ground of every cell with per-vertex normals, and
//                 sides along the edges of the grid from the ground down to
//                 a given height (a floor the fluid stands on).
// Normals are unit vectors from central differences of the heights.

#include <vector>

#include "foundation/kxScalar.h"

class kxHfFluid;

class HfFluidSurfaceMesh
{
public:
	// A column shallower than this (world units) holds no water of its own
	// in the water look.
	static constexpr kxScalar kMinWaterDepth = kxScalar(0.01);
	// Flat rectangles of at most this many cells stay cells.
	static const int kMinMergedCells = 4;

	void buildClassic(const kxHfFluid& fluid);
	void buildWater(const kxHfFluid& fluid);
	void buildTerrain(const kxHfFluid& fluid, kxScalar floorHeight);

	// Draws the triangles with vertex (and normal, when built) arrays in
	// the current frame; nothing when there are none.
	void draw() const;

	int numTriangles() const { return int(m_indices.size() / 3); }
	int numVertices() const { return int(m_positions.size() / 3); }
	const std::vector<float>& positions() const { return m_positions; }
	const std::vector<float>& normals() const { return m_normals; }  // empty for buildClassic
	const std::vector<unsigned int>& indices() const { return m_indices; }

	// A number that changes with everything buildTerrain and the fluid's
	// ground view depend on: grid size, cell width, the fluid's world
	// origin and its ground heights.
	static unsigned int groundKey(const kxHfFluid& fluid);

private:
	// Node vertices from a height field of w x l values (row-major).
	void setNodePositions(const kxHfFluid& fluid, const kxScalar* heights);
	// Per-node normals from the node heights set by setNodePositions.
	void setNodeNormals(int w, int l, kxScalar cellWidth);
	void addCell(int w, int i, int j);
	// Adds every cell (i, j) of the walked range for which drawn(i, j),
	// merging rectangles of cells for which flat(i, j) and whose corners all
	// have the same height into fans.
	template <typename Drawn, typename Flat>
	void addCells(int w, int l, Drawn drawn, Flat flat);
	// Whether the normals at the four corners of cell (i, j) point straight up.
	bool flatAround(int w, int i, int j) const;
	// The fan over the rim of the rectangle of cells [i0, i1) x [j0, j1).
	void addFlatRectangle(int w, int i0, int j0, int i1, int j1);
	// A vertical quad between nodes a and b, from their heights (the node
	// vertices) down to bottomA, bottomB, facing outwards along normal.
	void addSide(int a, int b, kxScalar bottomA, kxScalar bottomB, float nx, float nz);
	// Appends a vertex (with its normal when the mesh has normals).
	unsigned int addVertex(float x, float y, float z, float nx, float ny, float nz);
	void clear();

	std::vector<float> m_positions;
	std::vector<float> m_normals;
	std::vector<unsigned int> m_indices;
};

#endif
