#include "fluid/kxHfFluid.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "foundation/kxAlignedAllocator.h"
#include "foundation/kxMinMax.h"
#include "collision/shapes/kxTriangleCallback.h"
#include "fluid/kxHfFluidCollisionShape.h"

kxScalar kxHfFluid::total_volume = kxScalar(0);

namespace
{
const int kBufferAlignment = 16;
// Height of the fluid's local bounding box: room above the grid for waves.
const kxScalar kLocalAabbHeight = kxScalar(20);

const kxScalar kDefaultGravity = kxScalar(-10);
const kxScalar kDefaultVolumeDisplacementScale = kxScalar(0.5);
const kxScalar kDefaultHorizontalVelocityScale = kxScalar(0.5);
const kxScalar kDefaultHeightEpsilon = kxScalar(0.001);
const kxScalar kDefaultEtaEpsilon = kxScalar(0.01);

const uint32_t kFnvOffsetBasis = 2166136261u;
const uint32_t kFnvPrime = 16777619u;

void* kxAllocateZeroed(size_t bytes)
{
	void* block = kxAlignedAlloc(bytes, kBufferAlignment);
	memset(block, 0, bytes);
	return block;
}

kxScalar* kxAllocateFloats(size_t count) { return static_cast<kxScalar*>(kxAllocateZeroed(count * sizeof(kxScalar))); }

// Cell coordinate of a local position along one axis, truncated toward zero.
// The product is clamped in float before the conversion: boxes as wide as
// +-1e18 do not fit an int. Every iterator range is limited to
// [1, nodes - 1] afterwards, so clamping to [-1, nodes + 1] changes no range.
int kxCellCoordinate(kxScalar position, kxScalar cellWidthInv, int nodes)
{
	kxScalar cell = position * cellWidthInv;
	if (!(cell >= kxScalar(-1)))  // NaN lands here too
		cell = kxScalar(-1);
	if (cell > kxScalar(nodes + 1))
		cell = kxScalar(nodes + 1);
	return int(cell);
}

// Grid coordinate limited to [0, nodes - 1]; NaN maps to 0, so a departure
// point can never leave the buffers.
kxScalar kxClampToGrid(kxScalar x, int nodes)
{
	const kxScalar last = kxScalar(nodes - 1);
	if (!(x > kxScalar(0)))
		return kxScalar(0);
	return x < last ? x : last;
}

// Extremes of a field over the four diagonal neighbours of cell index k.
kxScalar kxDiagonalMin(const kxScalar* f, int k, int w)
{
	return kxMin(kxMin(f[k - w - 1], f[k + w - 1]), kxMin(f[k - w + 1], f[k + w + 1]));
}

kxScalar kxDiagonalMax(const kxScalar* f, int k, int w)
{
	return kxMax(kxMax(f[k - w - 1], f[k + w - 1]), kxMax(f[k - w + 1], f[k + w + 1]));
}

// Grid node (a, b) lifted to the given field's value, in the local frame.
kxVector3 kxGridVertex(const kxHfFluid& fluid, const kxScalar* field, int a, int b)
{
	return kxVector3(fluid.widthPos(a), field[fluid.arrayIndex(a, b)], fluid.lengthPos(b));
}

// The two triangles of cell (i, j) over a field, both tagged with (i, j).
void kxEmitCellTriangles(const kxHfFluid& fluid, const kxScalar* field, int i, int j, kxTriangleCallback* callback)
{
	kxVector3 triangle[3];
	triangle[0] = kxGridVertex(fluid, field, i, j);
	triangle[1] = kxGridVertex(fluid, field, i, j + 1);
	triangle[2] = kxGridVertex(fluid, field, i + 1, j);
	callback->processTriangle(triangle, i, j);
	triangle[0] = kxGridVertex(fluid, field, i + 1, j);
	triangle[1] = kxGridVertex(fluid, field, i, j + 1);
	triangle[2] = kxGridVertex(fluid, field, i + 1, j + 1);
	callback->processTriangle(triangle, i, j);
}

// Bilinear sample of a field at grid coordinates (x, z) inside
// [0, w - 1] x [0, l - 1]. On the last column (row) the far sample is that
// same column (row), whose weight is zero there, so no read leaves the grid.
inline kxScalar kxSampleBilinear(const kxScalar* field, int w, int l, kxScalar x, kxScalar z)
{
	const int i0 = int(x);
	const int j0 = int(z);
	const kxScalar fx = x - kxScalar(i0);
	const kxScalar fz = z - kxScalar(j0);
	const int i1 = i0 + 1 < w ? i0 + 1 : i0;
	const int j1 = j0 + 1 < l ? j0 + 1 : j0;
	const kxScalar* row0 = field + j0 * w;
	const kxScalar* row1 = field + j1 * w;
	return (1 - fx) * ((1 - fz) * row0[i0] + fz * row1[i0]) + fx * ((1 - fz) * row0[i1] + fz * row1[i1]);
}

// Value of a field carried to grid position (x, z) by the velocity (u, v):
// the field at the departure point one step back, clamped into the grid.
// cellsPerSpeed = dt / cell width turns a velocity into cells per step.
inline kxScalar kxAdvectPoint(const kxScalar* field, int w, int l, kxScalar x, kxScalar z, kxScalar u, kxScalar v,
							  kxScalar cellsPerSpeed)
{
	const kxScalar fromX = kxClampToGrid(x - cellsPerSpeed * u, w);
	const kxScalar fromZ = kxClampToGrid(z - cellsPerSpeed * v, l);
	return kxSampleBilinear(field, w, l, fromX, fromZ);
}

// Semi-Lagrangian step of one field over the wet interior cells. New values
// are gathered into temp first so that every cell samples the old field;
// dry cells keep their value. velocityAt(k, u, v) gives the fluid's own
// velocity at the field's sample point of cell index k; the uniform velocity
// (globalU, globalV) is added to it.
template <class VelocityAt>
void kxAdvectWetInterior(kxScalar* field, kxScalar* temp, const unsigned char* flags, int w, int l,
						 kxScalar cellsPerSpeed, kxScalar globalU, kxScalar globalV, VelocityAt velocityAt)
{
	for (int j = 1; j < l - 1; j++)
		for (int i = 1; i < w - 1; i++)
		{
			const int k = i + j * w;
			if (!flags[k])
				continue;
			kxScalar u, v;
			velocityAt(k, u, v);
			temp[k] = kxAdvectPoint(field, w, l, kxScalar(i), kxScalar(j), u + globalU, v + globalV, cellsPerSpeed);
		}
	for (int j = 1; j < l - 1; j++)
		for (int i = 1; i < w - 1; i++)
		{
			const int k = i + j * w;
			if (flags[k])
				field[k] = temp[k];
		}
}
}  // namespace

kxHfFluid::kxHfFluid(kxScalar cellWidth, int widthNodes, int lengthNodes)
	: m_widthNodes(0),
	  m_lengthNodes(0),
	  m_cellWidth(0),
	  m_gridWidth(0),
	  m_gridLength(0),
	  m_cellWidthInv(0),
	  m_temp(nullptr),
	  m_heightIndex(0),
	  m_height{nullptr, nullptr},
	  m_ground(nullptr),
	  m_eta(nullptr),
	  m_u(nullptr),
	  m_v(nullptr),
	  m_displacedIndex(0),
	  m_displaced{nullptr, nullptr},
	  m_flags(nullptr),
	  m_fillRatio(nullptr),
	  m_globalVelocityU(0),
	  m_globalVelocityV(0),
	  m_gravity(kDefaultGravity),
	  m_volumeDisplacementScale(kDefaultVolumeDisplacementScale),
	  m_horizontalVelocityScale(kDefaultHorizontalVelocityScale),
	  m_heightEpsilon(kDefaultHeightEpsilon),
	  m_etaEpsilon(kDefaultEtaEpsilon),
	  m_fluidShape(nullptr)
{
	setDimensions(cellWidth, widthNodes, lengthNodes);
	allocateArrays();
	m_localAabbMin.setValue(0, 0, 0);
	m_localAabbMax.setValue(m_gridWidth, kLocalAabbHeight, m_gridLength);
	m_fluidShape = new kxHfFluidCollisionShape(this);
	setCollisionShape(m_fluidShape);
	m_internalType = CO_HF_FLUID;
}

kxHfFluid::~kxHfFluid()
{
	delete m_fluidShape;
	releaseArrays();
}

void kxHfFluid::getAabb(kxVector3& aabbMin, kxVector3& aabbMax) const
{
	aabbMin = m_localAabbMin;
	aabbMax = m_localAabbMax;
}

void kxHfFluid::setDimensions(kxScalar cellWidth, int widthNodes, int lengthNodes)
{
	m_gridWidth = cellWidth * kxScalar(widthNodes);
	m_widthNodes = widthNodes;
	m_lengthNodes = lengthNodes;
	m_gridLength = cellWidth * kxScalar(lengthNodes);
	m_cellWidth = cellWidth;
	m_cellWidthInv = kxScalar(1) / cellWidth;
}

void kxHfFluid::setGridDimensions(kxScalar cellWidth, int widthNodes, int lengthNodes)
{
	setDimensions(cellWidth, widthNodes, lengthNodes);
	allocateArrays();
}

void kxHfFluid::releaseArrays()
{
	kxScalar** floatBuffers[] = {&m_temp, &m_height[0], &m_height[1], &m_ground, &m_eta,
								 &m_u, &m_v, &m_displaced[0], &m_displaced[1], &m_fillRatio};
	for (kxScalar** buffer : floatBuffers)
	{
		kxAlignedFree(*buffer);
		*buffer = nullptr;
	}
	kxAlignedFree(m_flags);
	m_flags = nullptr;
}

void kxHfFluid::allocateArrays()
{
	releaseArrays();
	m_heightIndex = 0;
	const size_t n = size_t(m_widthNodes) * size_t(m_lengthNodes);
	m_temp = kxAllocateFloats(n);
	m_height[0] = kxAllocateFloats(n);
	m_height[1] = kxAllocateFloats(n);
	m_ground = kxAllocateFloats(n);
	m_eta = kxAllocateFloats(n);
	m_u = kxAllocateFloats(n);
	m_v = kxAllocateFloats(n);
	m_displaced[0] = kxAllocateFloats(n);
	m_displaced[1] = kxAllocateFloats(n);
	m_fillRatio = kxAllocateFloats(n);
	m_flags = static_cast<unsigned char*>(kxAllocateZeroed(n));
	printBufferReport();
}

void kxHfFluid::printBufferReport() const
{
	// The report counts the buffers of the solver's working set (temp,
	// heights, velocities, eta, fill ratio) as fixed figures.
	const int tempBuffers = 1;
	const int heightBuffers = 2;
	const int velocityBuffers = 4;
	const int etaBuffers = 1;
	const int fillRatioBuffers = 1;
	const int totalBuffers = tempBuffers + heightBuffers + velocityBuffers + etaBuffers + fillRatioBuffers;
	const long long bufferBytes = (long long)m_widthNodes * m_lengthNodes * (long long)sizeof(kxScalar);
	printf("[HfFluid] Fluid buffer size %lld bytes\n", bufferBytes);
	printf("[HfFluid] Temp %d buffers\n", tempBuffers);
	printf("[HfFluid] Height %d buffers\n", heightBuffers);
	printf("[HfFluid] Velocity %d buffers\n", velocityBuffers);
	printf("[HfFluid] Eta %d buffers\n", etaBuffers);
	printf("[HfFluid] Fill Ratio %d buffers\n", fillRatioBuffers);
	printf("[HfFluid] ===============================\n");
	printf("[HfFluid] Total %d buffers\n", totalBuffers);
	printf("[HfFluid] Total %lld KB\n", bufferBytes * totalBuffers / 1024);
}

void kxHfFluid::setFluidHeight(int index, kxScalar depth)
{
	m_eta[index] = depth;
	m_flags[index] = 1;
	getHeightArray()[index] = depth + m_ground[index];
}

void kxHfFluid::addFluidHeight(int i, int j, kxScalar delta)
{
	const int k = arrayIndex(i, j);
	m_eta[k] += delta;
	m_flags[k] = 1;
	getHeightArray()[k] = m_ground[k] + m_eta[k];
}

void kxHfFluid::addDisplaced(int i, int j, kxScalar volume)
{
	m_displaced[m_displacedIndex][arrayIndex(i, j)] += volume;
}

void kxHfFluid::prep()
{
	const int n = m_widthNodes * m_lengthNodes;
	for (int k = 0; k < n; k++)
		m_height[0][k] = m_height[1][k] = m_eta[k] + m_ground[k];
	computeFlagsAndFillRatio();
}

void kxHfFluid::getAabbForColumn(int i, int j, kxVector3& aabbMin, kxVector3& aabbMax) const
{
	const kxVector3& o = m_worldTransform.getOrigin();
	const int k = arrayIndex(i, j);
	aabbMin.setValue(o.x() + m_cellWidth * kxScalar(i), o.y() + m_ground[k], o.z() + m_cellWidth * kxScalar(j));
	aabbMax.setValue(o.x() + m_cellWidth * kxScalar(i + 1), o.y() + getHeightArray()[k],
					 o.z() + m_cellWidth * kxScalar(j + 1));
}

kxScalar kxHfFluid::bilinearInterpolate(const kxScalar* field, kxScalar x, kxScalar z) const
{
	return kxSampleBilinear(field, m_widthNodes, m_lengthNodes, x, z);
}

void kxHfFluid::foreachGroundTriangle(kxTriangleCallback* callback, const kxVector3& aabbMin,
									  const kxVector3& aabbMax) const
{
	const int i0 = kxMax(1, kxCellCoordinate(aabbMin.x(), m_cellWidthInv, m_widthNodes));
	const int j0 = kxMax(1, kxCellCoordinate(aabbMin.z(), m_cellWidthInv, m_lengthNodes));
	const int i1 = kxMin(m_widthNodes - 1, kxCellCoordinate(aabbMax.x(), m_cellWidthInv, m_widthNodes) + 1);
	const int j1 = kxMin(m_lengthNodes - 1, kxCellCoordinate(aabbMax.z(), m_cellWidthInv, m_lengthNodes) + 1);
	for (int i = i0; i < i1; i++)
		for (int j = j0; j < j1; j++)
			kxEmitCellTriangles(*this, m_ground, i, j, callback);
}

void kxHfFluid::foreachSurfaceTriangle(kxTriangleCallback* callback, const kxVector3& aabbMin,
									   const kxVector3& /*aabbMax*/) const
{
	const int i0 = kxMax(1, kxCellCoordinate(aabbMin.x(), m_cellWidthInv, m_widthNodes));
	const int j0 = kxMax(1, kxCellCoordinate(aabbMin.z(), m_cellWidthInv, m_lengthNodes));
	const kxScalar* height = getHeightArray();
	for (int i = i0; i < m_widthNodes - 1; i++)
		for (int j = j0; j < m_lengthNodes - 1; j++)
			if (m_flags[arrayIndex(i, j)])
				kxEmitCellTriangles(*this, height, i, j, callback);
}

void kxHfFluid::foreachFluidColumn(kxHfFluidColumnCallback* callback, const kxVector3& aabbMin,
								   const kxVector3& aabbMax)
{
	const int i0 = kxMax(1, kxCellCoordinate(aabbMin.x(), m_cellWidthInv, m_widthNodes));
	const int j0 = kxMax(1, kxCellCoordinate(aabbMin.z(), m_cellWidthInv, m_lengthNodes));
	const int i1 = kxMin(m_widthNodes - 2, kxCellCoordinate(aabbMax.x(), m_cellWidthInv, m_widthNodes) + 1);
	const int j1 = kxMin(m_lengthNodes - 2, kxCellCoordinate(aabbMax.z(), m_cellWidthInv, m_lengthNodes) + 1);
	for (int i = i0; i < i1; i++)
		for (int j = j0; j < j1; j++)
			if (m_flags[arrayIndex(i, j)] && !callback->processColumn(this, i, j))
				return;
}

void kxHfFluid::predictMotion(kxScalar dt)
{
	transferDisplaced(dt);
	advectEta(dt);
	advectVelocityU(dt);
	advectVelocityV(dt);
	updateHeight(dt);
	computeFlagsAndFillRatio();
	updateVelocity(dt);
	setReflectBoundaryLeft();
	setReflectBoundaryRight();
	setReflectBoundaryTop();
	setReflectBoundaryBottom();
	debugTests();
}

void kxHfFluid::transferDisplaced(kxScalar /*dt*/)
{
	const int w = m_widthNodes;
	const int l = m_lengthNodes;
	const int current = m_displacedIndex;
	const int previous = (current + 1) % 2;
	const kxScalar* now = m_displaced[current];
	kxScalar* before = m_displaced[previous];
	const kxScalar cellArea = m_cellWidth * m_cellWidth;
	// Columns next to the wall ring are left out: their diagonal neighbours
	// would be wall cells.
	for (int j = 2; j < l - 2; j++)
		for (int i = 2; i < w - 2; i++)
		{
			const int k = i + j * w;
			// Change of displaced volume turned into depth: what leaves the
			// column is spread in equal quarters over its diagonal neighbours.
			const kxScalar depth = (now[k] - before[k]) / cellArea * m_volumeDisplacementScale;
			const kxScalar quarter = depth * kxScalar(0.25);
			m_eta[k - w - 1] += quarter;
			m_eta[k + w - 1] += quarter;
			m_eta[k - w + 1] += quarter;
			m_eta[k + w + 1] += quarter;
			m_eta[k] -= depth;
			before[k] = 0;
		}
	// The buffer just cleared collects the next step's volumes; the one just
	// read becomes the previous step's.
	m_displacedIndex = previous;
}

kxScalar kxHfFluid::advect(const kxScalar* field, kxScalar x, kxScalar z, kxScalar u, kxScalar v,
						   kxScalar dt) const
{
	return kxAdvectPoint(field, m_widthNodes, m_lengthNodes, x, z, u, v, m_cellWidthInv * dt);
}

void kxHfFluid::advectEta(kxScalar dt)
{
	// Cell-centred velocity: the mean of the two faces of the cell.
	kxAdvectWetInterior(m_eta, m_temp, m_flags, m_widthNodes, m_lengthNodes, m_cellWidthInv * dt, m_globalVelocityU,
						m_globalVelocityV, [this](int k, kxScalar& u, kxScalar& v) {
							u = kxScalar(0.5) * (m_u[k] + m_u[k + 1]);
							v = kxScalar(0.5) * (m_v[k] + m_v[k + m_widthNodes]);
						});
}

void kxHfFluid::advectVelocityU(kxScalar dt)
{
	// z velocity at the x face: the mean of the z faces of this cell and of
	// the next cell along x.
	kxAdvectWetInterior(m_u, m_temp, m_flags, m_widthNodes, m_lengthNodes, m_cellWidthInv * dt, m_globalVelocityU,
						m_globalVelocityV, [this](int k, kxScalar& u, kxScalar& v) {
							const int w = m_widthNodes;
							u = m_u[k];
							v = kxScalar(0.25) * (m_v[k] + m_v[k + 1] + m_v[k + w] + m_v[k + w + 1]);
						});
}

void kxHfFluid::advectVelocityV(kxScalar dt)
{
	// x velocity at the z face: the mean of the x faces of this cell and of
	// the next cell along z.
	kxAdvectWetInterior(m_v, m_temp, m_flags, m_widthNodes, m_lengthNodes, m_cellWidthInv * dt, m_globalVelocityU,
						m_globalVelocityV, [this](int k, kxScalar& u, kxScalar& v) {
							const int w = m_widthNodes;
							u = kxScalar(0.25) * (m_u[k] + m_u[k + 1] + m_u[k + w] + m_u[k + w + 1]);
							v = m_v[k];
						});
}

void kxHfFluid::updateHeight(kxScalar dt)
{
	const int w = m_widthNodes;
	const int l = m_lengthNodes;
	kxScalar* h = getHeightArray();
	for (int j = 1; j < l - 1; j++)
		for (int i = 1; i < w - 1; i++)
		{
			const int k = i + j * w;
			if (m_flags[k])
			{
				// Depth changes with the divergence of the face velocities.
				const kxScalar divergence = (m_u[k + 1] - m_u[k]) + (m_v[k + w] - m_v[k]);
				m_eta[k] -= kxScalar(0.5) * m_eta[k] * dt * m_cellWidthInv * divergence;
				h[k] = m_ground[k] + kxMax(m_eta[k], kxScalar(0));
			}
			else
			{
				h[k] = m_ground[k] + m_eta[k];
			}
		}
}

kxScalar kxHfFluid::computeHmin(int i, int j) const
{
	const kxScalar* h = getHeightArray();
	const int k = arrayIndex(i, j);
	return kxScalar(0.5) * (h[k] + kxDiagonalMin(h, k, m_widthNodes));
}

kxScalar kxHfFluid::computeHmax(int i, int j) const
{
	const kxScalar* h = getHeightArray();
	const int k = arrayIndex(i, j);
	return m_heightEpsilon + kxScalar(0.5) * (h[k] + kxDiagonalMax(h, k, m_widthNodes));
}

kxScalar kxHfFluid::computeEtaMax(int i, int j) const
{
	const int k = arrayIndex(i, j);
	return kxScalar(0.5) * (m_eta[k] + kxDiagonalMax(m_eta, k, m_widthNodes));
}

void kxHfFluid::computeFlagsAndFillRatio()
{
	const int w = m_widthNodes;
	const int l = m_lengthNodes;
	const kxScalar* h = getHeightArray();
	for (int j = 1; j < l - 1; j++)
		for (int i = 1; i < w - 1; i++)
		{
			const int k = i + j * w;
			const kxScalar hmin = computeHmin(i, j);
			// Dry: not above its lowest neighbours and no real fluid around.
			if (h[k] <= hmin && computeEtaMax(i, j) < m_etaEpsilon)
			{
				m_flags[k] = 0;
				m_fillRatio[k] = 0;
				continue;
			}
			m_flags[k] = 1;
			const kxScalar hmax = computeHmax(i, j);
			// hmax - hmin is at least m_heightEpsilon. A wet column below all
			// its diagonal neighbours (a pit) would give a negative ratio; the
			// ratio is a fullness in [0, 1].
			if (h[k] > hmax)
				m_fillRatio[k] = 1;
			else
				m_fillRatio[k] = kxMax(kxScalar(0), (h[k] - hmin) / (hmax - hmin));
		}
}

void kxHfFluid::updateVelocity(kxScalar dt)
{
	const int w = m_widthNodes;
	const int l = m_lengthNodes;
	const kxScalar* h = getHeightArray();
	// Faces accelerate down the surface slope (gravity is negative).
	const kxScalar factor = dt * m_gravity * m_cellWidthInv;
	for (int j = 1; j < l - 1; j++)
		for (int i = 2; i < w - 1; i++)
		{
			const int k = i + j * w;
			if (m_flags[k])
				m_u[k] += factor * (h[k] - h[k - 1]);
		}
	for (int j = 2; j < l - 1; j++)
		for (int i = 1; i < w - 1; i++)
		{
			const int k = i + j * w;
			if (m_flags[k])
				m_v[k] += factor * (h[k] - h[k - w]);
		}
}

void kxHfFluid::reflectEdge(int firstWall, int along, int inward, int count, kxScalar* normalVelocity,
							kxScalar* tangentialVelocity)
{
	kxScalar* h = getHeightArray();
	for (int n = 0; n < count; n++)
	{
		const int wall = firstWall + n * along;
		const int inside = wall + inward;
		h[wall] = h[inside];
		normalVelocity[inside] = 0;
		tangentialVelocity[wall] = 0;
	}
}

// Each wall needs the wall row or column and its neighbour, hence two nodes
// across it.
void kxHfFluid::setReflectBoundaryLeft()
{
	if (m_widthNodes >= 2)
		reflectEdge(0, m_widthNodes, 1, m_lengthNodes, m_u, m_v);
}

void kxHfFluid::setReflectBoundaryRight()
{
	if (m_widthNodes >= 2)
		reflectEdge(m_widthNodes - 1, m_widthNodes, -1, m_lengthNodes, m_u, m_v);
}

void kxHfFluid::setReflectBoundaryTop()
{
	if (m_lengthNodes >= 2)
		reflectEdge((m_lengthNodes - 1) * m_widthNodes, 1, -m_widthNodes, m_widthNodes, m_v, m_u);
}

void kxHfFluid::setReflectBoundaryBottom()
{
	if (m_lengthNodes >= 2)
		reflectEdge(0, 1, m_widthNodes, m_widthNodes, m_v, m_u);
}

void kxHfFluid::absorbEdge(int firstWall, int along, int inward, int count, kxScalar dt)
{
	kxScalar* h = m_height[m_heightIndex];
	const kxScalar* hOther = m_height[1 - m_heightIndex];
	const kxScalar gravity = kxFabs(m_gravity);
	for (int n = 0; n < count; n++)
	{
		const int wall = firstWall + n * along;
		const int inside = wall + inward;
		// Shallow-water wave speed of the neighbouring column; a negative
		// depth carries no wave.
		const kxScalar speed = kxSqrt(gravity * kxMax(m_eta[inside], kxScalar(0)));
		// Outgoing-wave condition: the wall surface blends the neighbour's
		// other and current surfaces; the faster its waves, the more the
		// current surface counts, so a wave leaves instead of reflecting.
		const kxScalar travel = speed * dt;
		h[wall] = (m_cellWidthInv * hOther[inside] + travel * h[inside]) / (m_cellWidthInv + travel);
		m_u[inside] = 0;
		m_v[inside] = 0;
	}
}

void kxHfFluid::setAbsorbBoundaryLeft(kxScalar dt)
{
	if (m_widthNodes >= 2)
		absorbEdge(0, m_widthNodes, 1, m_lengthNodes, dt);
}

void kxHfFluid::setAbsorbBoundaryRight(kxScalar dt)
{
	if (m_widthNodes >= 2)
		absorbEdge(m_widthNodes - 1, m_widthNodes, -1, m_lengthNodes, dt);
}

void kxHfFluid::setAbsorbBoundaryTop(kxScalar dt)
{
	if (m_lengthNodes >= 2)
		absorbEdge((m_lengthNodes - 1) * m_widthNodes, 1, -m_widthNodes, m_widthNodes, dt);
}

void kxHfFluid::setAbsorbBoundaryBottom(kxScalar dt)
{
	if (m_lengthNodes >= 2)
		absorbEdge(0, 1, m_widthNodes, m_widthNodes, dt);
}

void kxHfFluid::debugTests()
{
	const int n = m_widthNodes * m_lengthNodes;
	const kxScalar cellArea = m_cellWidth * m_cellWidth;
	// Summed in double so that the delta shows real volume changes rather
	// than the rounding of a long float sum.
	double sum = 0;
	for (int k = 0; k < n; k++)
		sum += double(m_eta[k] * cellArea);
	const kxScalar volume = kxScalar(sum);
	printf("volume = %f volume delta = %f\n", double(volume), double(volume - total_volume));
	total_volume = volume;
}

unsigned int kxHfFluid::hashState() const
{
	const unsigned char* bytes = reinterpret_cast<const unsigned char*>(getHeightArray());
	const size_t count = size_t(m_widthNodes) * size_t(m_lengthNodes) * sizeof(kxScalar);
	uint32_t hash = kFnvOffsetBasis;
	for (size_t b = 0; b < count; b++)
		hash = (hash ^ bytes[b]) * kFnvPrime;
	return hash;
}
