#include "fluid/demo/HfFluidSurfaceMesh.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "fluid/kxHfFluid.h"
#include "foundation/kxHashMap.h"

void HfFluidSurfaceMesh::clear()
{
	m_positions.clear();
	m_normals.clear();
	m_indices.clear();
}

void HfFluidSurfaceMesh::setNodePositions(const kxHfFluid& fluid, const kxScalar* heights)
{
	const int w = fluid.getWidthNodes();
	const int l = fluid.getLengthNodes();
	m_positions.resize(size_t(w) * size_t(l) * 3);
	float* p = m_positions.data();
	for (int j = 0; j < l; ++j)
		for (int i = 0; i < w; ++i, p += 3)
		{
			p[0] = fluid.widthPos(i);
			p[1] = heights[fluid.arrayIndex(i, j)];
			p[2] = fluid.lengthPos(j);
		}
}

void HfFluidSurfaceMesh::setNodeNormals(int w, int l, kxScalar cellWidth)
{
	m_normals.resize(m_positions.size());
	auto height = [&](int i, int j) { return m_positions[(size_t(j) * size_t(w) + size_t(i)) * 3 + 1]; };
	for (int j = 0; j < l; ++j)
		for (int i = 0; i < w; ++i)
		{
			// Central differences, one-sided on the grid's edges. The normal of
			// y = h(x, z) is (-dh/dx, 1, -dh/dz); times the cell width that is
			// (-height step per cell in x, cell width, -step per cell in z).
			const int i0 = i > 0 ? i - 1 : i;
			const int i1 = i < w - 1 ? i + 1 : i;
			const int j0 = j > 0 ? j - 1 : j;
			const int j1 = j < l - 1 ? j + 1 : j;
			const float dx = (height(i1, j) - height(i0, j)) / float(i1 - i0 > 0 ? i1 - i0 : 1);
			const float dz = (height(i, j1) - height(i, j0)) / float(j1 - j0 > 0 ? j1 - j0 : 1);
			const float nx = -dx;
			const float ny = cellWidth;
			const float nz = -dz;
			const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
			float* n = &m_normals[(size_t(j) * size_t(w) + size_t(i)) * 3];
			n[0] = nx / length;
			n[1] = ny / length;
			n[2] = nz / length;
		}
}

void HfFluidSurfaceMesh::addCell(int w, int i, int j)
{
	const unsigned int a = unsigned(i + j * w);  // (i, j)
	const unsigned int b = a + unsigned(w);      // (i, j + 1)
	const unsigned int c = a + 1;                // (i + 1, j)
	const unsigned int d = b + 1;                // (i + 1, j + 1)
	const unsigned int cell[6] = {a, b, c, c, b, d};
	m_indices.insert(m_indices.end(), cell, cell + 6);
}

unsigned int HfFluidSurfaceMesh::addVertex(float x, float y, float z, float nx, float ny, float nz)
{
	const unsigned int index = unsigned(m_positions.size() / 3);
	const bool withNormals = !m_normals.empty();
	const float p[3] = {x, y, z};
	const float n[3] = {nx, ny, nz};
	m_positions.insert(m_positions.end(), p, p + 3);
	if (withNormals)
		m_normals.insert(m_normals.end(), n, n + 3);
	return index;
}

void HfFluidSurfaceMesh::addFlatRectangle(int w, int i0, int j0, int i1, int j1)
{
	auto node = [w](int i, int j) { return unsigned(i + j * w); };
	const float* corner = &m_positions[size_t(node(i0, j0)) * 3];
	const float* opposite = &m_positions[size_t(node(i1, j1)) * 3];
	const unsigned int centre =
		addVertex((corner[0] + opposite[0]) * 0.5f, corner[1], (corner[2] + opposite[2]) * 0.5f, 0, 1, 0);
	// The rim counter-clockwise seen from above (+y): along +z on the low-x
	// side, +x on the high-z side, -z on the high-x side, -x on the low-z side.
	std::vector<unsigned int> rim;
	for (int j = j0; j < j1; ++j)
		rim.push_back(node(i0, j));
	for (int i = i0; i < i1; ++i)
		rim.push_back(node(i, j1));
	for (int j = j1; j > j0; --j)
		rim.push_back(node(i1, j));
	for (int i = i1; i > i0; --i)
		rim.push_back(node(i, j0));
	for (size_t k = 0; k < rim.size(); ++k)
	{
		const unsigned int fan[3] = {centre, rim[k], rim[(k + 1) % rim.size()]};
		m_indices.insert(m_indices.end(), fan, fan + 3);
	}
}

template <typename Drawn, typename Flat>
void HfFluidSurfaceMesh::addCells(int w, int l, Drawn drawn, Flat flat)
{
	auto height = [&](int i, int j) { return m_positions[(size_t(j) * size_t(w) + size_t(i)) * 3 + 1]; };
	// A cell that can join a rectangle, and the height it is at.
	auto level = [&](int i, int j, float& y)
	{
		y = height(i, j);
		return drawn(i, j) && flat(i, j) && height(i + 1, j) == y && height(i, j + 1) == y && height(i + 1, j + 1) == y;
	};
	std::vector<char> done(size_t(w) * size_t(l), 0);
	auto isDone = [&](int i, int j) { return done[size_t(j) * size_t(w) + size_t(i)] != 0; };
	for (int i = 1; i < w - 1; ++i)
		for (int j = 1; j < l - 1; ++j)
		{
			if (isDone(i, j) || !drawn(i, j))
				continue;
			float y = 0;
			int i1 = i + 1, j1 = j + 1;
			if (level(i, j, y))
			{
				// Grow along j while the cells are flat at y, then along i
				// while whole columns of that run are.
				float other = 0;
				while (j1 < l - 1 && !isDone(i, j1) && level(i, j1, other) && other == y)
					++j1;
				auto columnFits = [&](int ci)
				{
					for (int cj = j; cj < j1; ++cj)
						if (isDone(ci, cj) || !level(ci, cj, other) || other != y)
							return false;
					return true;
				};
				while (i1 < w - 1 && columnFits(i1))
					++i1;
			}
			if ((i1 - i) * (j1 - j) <= kMinMergedCells)
			{
				// Too small to merge: this cell alone, in the walk's order.
				i1 = i + 1;
				j1 = j + 1;
				addCell(w, i, j);
			}
			else
			{
				addFlatRectangle(w, i, j, i1, j1);
			}
			for (int ci = i; ci < i1; ++ci)
				for (int cj = j; cj < j1; ++cj)
					done[size_t(cj) * size_t(w) + size_t(ci)] = 1;
		}
}

void HfFluidSurfaceMesh::addSide(int a, int b, kxScalar bottomA, kxScalar bottomB, float nx, float nz)
{
	// Copies of the two node positions: the side has normals of its own.
	const float ax = m_positions[size_t(a) * 3], ay = m_positions[size_t(a) * 3 + 1],
				az = m_positions[size_t(a) * 3 + 2];
	const float bx = m_positions[size_t(b) * 3], by = m_positions[size_t(b) * 3 + 1],
				bz = m_positions[size_t(b) * 3 + 2];
	const unsigned int aTop = addVertex(ax, ay, az, nx, 0, nz);
	const unsigned int bTop = addVertex(bx, by, bz, nx, 0, nz);
	const unsigned int aBottom = addVertex(ax, bottomA, az, nx, 0, nz);
	const unsigned int bBottom = addVertex(bx, bottomB, bz, nx, 0, nz);
	// Counter-clockwise seen from outside when a -> b runs with the outside
	// on its right, looking down.
	const unsigned int quad[6] = {aTop, aBottom, bTop, bTop, aBottom, bBottom};
	m_indices.insert(m_indices.end(), quad, quad + 6);
}

bool HfFluidSurfaceMesh::flatAround(int w, int i, int j) const
{
	// Lighting at the corners is that of a level plane: the normals point
	// straight up (so the fan, lit by its centre's normal, looks the same).
	for (int cj = j; cj <= j + 1; ++cj)
		for (int ci = i; ci <= i + 1; ++ci)
			if (m_normals[(size_t(cj) * size_t(w) + size_t(ci)) * 3 + 1] != 1.0f)
				return false;
	return true;
}

void HfFluidSurfaceMesh::buildClassic(const kxHfFluid& fluid)
{
	clear();
	const int w = fluid.getWidthNodes();
	const int l = fluid.getLengthNodes();
	setNodePositions(fluid, fluid.getHeightArray());
	const unsigned char* flags = fluid.getFlagsArray();
	const kxScalar* eta = fluid.getEtaArray();
	// Cells on the ground are left alone: they may lie in the plane of the
	// ground view, drawn before them, which has to keep winning there.
	auto wet = [&](int i, int j) { return eta[fluid.arrayIndex(i, j)] > 0; };
	addCells(
		w, l, [&](int i, int j) { return flags[fluid.arrayIndex(i, j)] != 0; },
		[&](int i, int j) { return wet(i, j) && wet(i + 1, j) && wet(i, j + 1) && wet(i + 1, j + 1); });
}

void HfFluidSurfaceMesh::buildWater(const kxHfFluid& fluid)
{
	clear();
	const int w = fluid.getWidthNodes();
	const int l = fluid.getLengthNodes();
	const kxScalar* height = fluid.getHeightArray();
	const kxScalar* eta = fluid.getEtaArray();
	const kxScalar* ground = fluid.getGroundArray();
	auto holdsWater = [&](int i, int j) { return eta[fluid.arrayIndex(i, j)] >= kMinWaterDepth; };

	// The water level of every node: its own height where it holds water,
	// else the mean level of its eight neighbours that do (its ground when
	// none does).
	std::vector<kxScalar> level(size_t(w) * size_t(l));
	for (int j = 0; j < l; ++j)
		for (int i = 0; i < w; ++i)
		{
			const int k = fluid.arrayIndex(i, j);
			level[size_t(k)] = height[k];
			if (holdsWater(i, j))
				continue;
			kxScalar sum = 0;
			int count = 0;
			for (int nj = j - 1; nj <= j + 1; ++nj)
				for (int ni = i - 1; ni <= i + 1; ++ni)
					if (ni >= 0 && ni < w && nj >= 0 && nj < l && holdsWater(ni, nj))
					{
						sum += height[fluid.arrayIndex(ni, nj)];
						++count;
					}
			if (count > 0)
				level[size_t(k)] = sum / kxScalar(count);
		}
	setNodePositions(fluid, level.data());
	setNodeNormals(w, l, fluid.getCellWidth());

	const unsigned char* flags = fluid.getFlagsArray();
	auto drawn = [&](int i, int j)
	{
		return flags[fluid.arrayIndex(i, j)] &&
			   (holdsWater(i, j) || holdsWater(i + 1, j) || holdsWater(i, j + 1) || holdsWater(i + 1, j + 1));
	};
	addCells(w, l, drawn, [&](int i, int j) { return flatAround(w, i, j); });

	// Sides where drawn cells meet the grid's edges, from the ground up to
	// the level of each node (no height where the ground is above it).
	auto side = [&](int ai, int aj, int bi, int bj, float nx, float nz)
	{
		const int a = fluid.arrayIndex(ai, aj);
		const int b = fluid.arrayIndex(bi, bj);
		const kxScalar bottomA = kxMin(ground[a], level[size_t(a)]);
		const kxScalar bottomB = kxMin(ground[b], level[size_t(b)]);
		if (level[size_t(a)] - bottomA >= kMinWaterDepth || level[size_t(b)] - bottomB >= kMinWaterDepth)
			addSide(a, b, bottomA, bottomB, nx, nz);
	};
	for (int j = 1; j < l - 1; ++j)
	{
		if (drawn(1, j))
			side(1, j, 1, j + 1, -1, 0);
		if (drawn(w - 2, j))
			side(w - 1, j + 1, w - 1, j, 1, 0);
	}
	for (int i = 1; i < w - 1; ++i)
	{
		if (drawn(i, 1))
			side(i + 1, 1, i, 1, 0, -1);
		if (drawn(i, l - 2))
			side(i, l - 1, i + 1, l - 1, 0, 1);
	}
}

void HfFluidSurfaceMesh::buildTerrain(const kxHfFluid& fluid, kxScalar floorHeight)
{
	clear();
	const int w = fluid.getWidthNodes();
	const int l = fluid.getLengthNodes();
	const kxScalar* ground = fluid.getGroundArray();
	setNodePositions(fluid, ground);
	setNodeNormals(w, l, fluid.getCellWidth());
	addCells(
		w, l, [](int, int) { return true; }, [&](int i, int j) { return flatAround(w, i, j); });

	auto side = [&](int ai, int aj, int bi, int bj, float nx, float nz)
	{
		const int a = fluid.arrayIndex(ai, aj);
		const int b = fluid.arrayIndex(bi, bj);
		if (ground[a] > floorHeight || ground[b] > floorHeight)
			addSide(a, b, floorHeight, floorHeight, nx, nz);
	};
	for (int j = 1; j < l - 1; ++j)
	{
		side(1, j, 1, j + 1, -1, 0);
		side(w - 1, j + 1, w - 1, j, 1, 0);
	}
	for (int i = 1; i < w - 1; ++i)
	{
		side(i + 1, 1, i, 1, 0, -1);
		side(i, l - 1, i + 1, l - 1, 0, 1);
	}
}

void HfFluidSurfaceMesh::draw() const
{
	if (m_indices.empty())
		return;
	glEnableClientState(GL_VERTEX_ARRAY);
	glVertexPointer(3, GL_FLOAT, 0, m_positions.data());
	if (!m_normals.empty())
	{
		glEnableClientState(GL_NORMAL_ARRAY);
		glNormalPointer(GL_FLOAT, 0, m_normals.data());
	}
	glDrawElements(GL_TRIANGLES, GLsizei(m_indices.size()), GL_UNSIGNED_INT, m_indices.data());
	glDisableClientState(GL_NORMAL_ARRAY);
	glDisableClientState(GL_VERTEX_ARRAY);
}

unsigned int HfFluidSurfaceMesh::groundKey(const kxHfFluid& fluid)
{
	const int size[2] = {fluid.getWidthNodes(), fluid.getLengthNodes()};
	const kxScalar cellWidth = fluid.getCellWidth();
	const kxVector3& origin = fluid.getWorldTransform().getOrigin();
	const kxScalar at[3] = {origin.x(), origin.y(), origin.z()};
	uint32_t key = kxFnvHashBytes(kxFnvOffsetBasis, size, sizeof(size));
	key = kxFnvHashBytes(key, &cellWidth, sizeof(cellWidth));
	key = kxFnvHashBytes(key, at, sizeof(at));
	return kxFnvHashBytes(key, fluid.getGroundArray(), sizeof(kxScalar) * size_t(size[0]) * size_t(size[1]));
}
