#include "fluid/kxHfFluid.h"

#include <climits>
#include <utility>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include "foundation/kxAlignedAllocator.h"
#include "foundation/kxAssert.h"
#include "foundation/kxHashMap.h"
#include "foundation/kxMinMax.h"
#include "collision/shapes/kxTriangleCallback.h"
#include "fluid/kxHfFluidCollisionShape.h"
#include "fluid/kxHfFluidWorkerPool.h"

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

// Wave speed^2 / (|g| depth) of each scheme's linearised equations: the
// advective height update scales the divergence by half the depth, the
// conservative one moves the full depth across the faces.
const kxScalar kAdvectiveWaveSpeedFactor = kxScalar(0.5);
const kxScalar kConservativeWaveSpeedFactor = kxScalar(1);
// Largest share of a column the conservative scheme lets flow out in one
// step, just under all of it so that rounding cannot take a column below
// zero. Within the stable step the outflow stays under half a column, so
// the limit only acts on steps the guard has not split.
const kxScalar kOutflowCap = kxScalar(1) - kxScalar(1.0 / 1024);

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

// a if c, else b, chosen bit for bit without a branch, so that row loops
// with a choice per cell still vectorise.
inline kxScalar kxSelect(bool c, kxScalar a, kxScalar b)
{
	uint32_t bitsA, bitsB;
	memcpy(&bitsA, &a, sizeof(bitsA));
	memcpy(&bitsB, &b, sizeof(bitsB));
	const uint32_t mask = 0u - uint32_t(c);
	const uint32_t bits = (bitsA & mask) | (bitsB & ~mask);
	kxScalar result;
	memcpy(&result, &bits, sizeof(result));
	return result;
}

// a where mask is all ones, b where it is 0, bit for bit.
inline kxScalar kxSelectBits(uint32_t mask, kxScalar a, kxScalar b)
{
	uint32_t bitsA, bitsB;
	memcpy(&bitsA, &a, sizeof(bitsA));
	memcpy(&bitsB, &b, sizeof(bitsB));
	const uint32_t bits = (bitsA & mask) | (bitsB & ~mask);
	kxScalar result;
	memcpy(&result, &bits, sizeof(result));
	return result;
}

// The smaller and larger of two values, as kxMin and kxMax choose them
// (b where they are equal or either is NaN). Written as a choice between
// floats, which the compiler turns into the processor's min and max
// instructions: they choose by the same rule, in a single operation.
inline kxScalar kxLesser(kxScalar a, kxScalar b) { return a < b ? a : b; }
inline kxScalar kxGreater(kxScalar a, kxScalar b) { return a > b ? a : b; }

// Grid coordinate limited to [0, last]; NaN maps to 0, so a departure point
// can never leave the buffers.
inline kxScalar kxClampToGrid(kxScalar x, kxScalar last)
{
	const kxScalar above = kxSelect(x > kxScalar(0), x, kxScalar(0));
	return kxSelect(above < last, above, last);
}

// Extremes of a field over the four diagonal neighbours of cell index k.
inline kxScalar kxDiagonalMin(const kxScalar* f, int k, int w)
{
	return kxLesser(kxLesser(f[k - w - 1], f[k + w - 1]), kxLesser(f[k - w + 1], f[k + w + 1]));
}

inline kxScalar kxDiagonalMax(const kxScalar* f, int k, int w)
{
	return kxGreater(kxGreater(f[k - w - 1], f[k + w - 1]), kxGreater(f[k - w + 1], f[k + w + 1]));
}

// Bits of |x| (the sign dropped); NaN stays above infinity.
inline uint32_t kxMagnitudeBits(kxScalar x)
{
	uint32_t bits;
	memcpy(&bits, &x, sizeof(bits));
	return bits & 0x7fffffffu;
}

// Bits of max(x, 0): a negative depth counts as none; a NaN of either sign
// stays above infinity.
inline uint32_t kxPositiveBits(kxScalar x)
{
	const uint32_t magnitude = kxMagnitudeBits(x);
	uint32_t bits;
	memcpy(&bits, &x, sizeof(bits));
	// Bitwise rather than logical operators: no branch, so the guard's
	// row loop vectorises.
	const uint32_t negativeNumber = (bits >> 31) & uint32_t(magnitude <= 0x7f800000u);
	return magnitude & (negativeNumber - 1u);
}

inline kxScalar kxFromBits(uint32_t bits)
{
	kxScalar x;
	memcpy(&x, &bits, sizeof(x));
	return x;
}

// Whether the face between cells a and b carries no flow. A dry column (no
// positive depth) has no water to give: a face between two dry columns, or
// between a wet column and a dry one whose ground is not below the wet
// surface (a bank), is a wall. Without this the dry column's ground would
// act as a water surface and drive currents out of a lake at rest.
inline bool kxFaceIsWall(kxScalar etaA, kxScalar groundA, kxScalar hA, kxScalar etaB, kxScalar groundB, kxScalar hB)
{
	const bool dryA = !(etaA > kxScalar(0));
	const bool dryB = !(etaB > kxScalar(0));
	return (dryA & (dryB | (groundA >= hB))) | (dryB & (groundB >= hA));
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
	const kxScalar fromX = kxClampToGrid(x - cellsPerSpeed * u, kxScalar(w - 1));
	const kxScalar fromZ = kxClampToGrid(z - cellsPerSpeed * v, kxScalar(l - 1));
	return kxSampleBilinear(field, w, l, fromX, fromZ);
}

// One row of a semi-Lagrangian step: out = the field carried by the flow to
// each wet interior cell of row j; dry cells, the wall columns and the wall
// rows copy their old value. velocityAt(k, u, v) gives the fluid's own
// velocity at the field's sample point of cell index k; the uniform velocity
// (globalU, globalV) is added to it.
//
// The row goes in runs of kAdvectRun cells: first how far each cell's value
// has come (its velocity times dt, in cells), then the departure points.
// Within the stable step (see kStableCourantNumber) a point lies less than
// a cell away and its four samples are among the 3 x 3 cells around it:
// they are chosen there without a branch (vectorised, kxAdvectNearRun).
// Farther points are sampled wherever they lie, one by one
// (kxAdvectFarRun). Every cell is sampled (the departure point is clamped
// into the grid, so this is safe) and the flag only picks the result. Both
// give kxAdvectPoint's result bit for bit.
const int kAdvectRun = 256;

// Row kernels that also get a build for processors with 256-bit vectors,
// picked when the program loads. Both builds do the same operations in the
// same order (no fused multiply-adds), so they give the same bits. The
// sanitizer builds keep the baseline build only (their runtimes are not up
// yet when the loader picks a build), so their runs check that one. The
// same holds for the kernels written out for those processors
// (KX_AVX2_KERNELS), which are chosen at run time.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__) && \
	!defined(__SANITIZE_THREAD__)
#define KX_ROW_KERNEL __attribute__((target_clones("avx2", "default")))
#define KX_AVX2_KERNELS 1
#else
#define KX_ROW_KERNEL
#define KX_AVX2_KERNELS 0
#endif

// The bilinear blend of kxSampleBilinear.
inline kxScalar kxBlend(kxScalar fx, kxScalar fz, kxScalar s00, kxScalar s10, kxScalar s01, kxScalar s11)
{
	return (1 - fx) * ((1 - fz) * s00 + fz * s01) + fx * ((1 - fz) * s10 + fz * s11);
}

// Cells k ... k + count - 1 (column i of cell k, row j) carried by moveX,
// moveZ cells, for departure points (x, z) with x - i and z - j in [-1, 1):
// there the clamp into the grid changes nothing (the run lies inside the
// wall ring), the departure cell is (i - 1 or i, j - 1 or j), and its
// fraction is x less that cell's column, exactly as kxSampleBilinear takes
// it. wet[n] is all ones for a wet cell, else 0. Returns nonzero if a point
// lies elsewhere: the run's results are then not to be used.
KX_ROW_KERNEL int kxAdvectNearRun(const kxScalar* __restrict field, kxScalar* __restrict out,
								  const uint32_t* __restrict wet, int k, int i, int j, int w, int count,
								  const kxScalar* __restrict moveX, const kxScalar* __restrict moveZ)
{
	// The 3 x 3 cells around every cell of the run lie inside the grid.
	KX_ASSERT(i >= 1 && j >= 1 && i + count <= w - 1 && k == i + j * w);
	const kxScalar row = kxScalar(j);
	int far = 0;
	for (int n = 0; n < count; n++)
	{
		const kxScalar column = kxScalar(i + n);
		const kxScalar x = column - moveX[n];
		const kxScalar z = row - moveZ[n];
		// NaN fails every comparison and so counts as far.
		far |= int(!((x >= column - 1) & (x < column + 1) & (z >= row - 1) & (z < row + 1)));
		const bool left = x < column;
		const bool below = z < row;
		const kxScalar fx = x - kxSelect(left, column - 1, column);
		const kxScalar fz = z - kxSelect(below, row - 1, row);
		// The departure cell's row and the one above it, columns i - 1 ...
		// i + 1; then the two columns of the departure cell.
		const kxScalar* f = field + k + n;
		const kxScalar lowLeft = kxSelect(below, f[-w - 1], f[-1]);
		const kxScalar lowMiddle = kxSelect(below, f[-w], f[0]);
		const kxScalar lowRight = kxSelect(below, f[-w + 1], f[1]);
		const kxScalar highLeft = kxSelect(below, f[-1], f[w - 1]);
		const kxScalar highMiddle = kxSelect(below, f[0], f[w]);
		const kxScalar highRight = kxSelect(below, f[1], f[w + 1]);
		const kxScalar s00 = kxSelect(left, lowLeft, lowMiddle);
		const kxScalar s10 = kxSelect(left, lowMiddle, lowRight);
		const kxScalar s01 = kxSelect(left, highLeft, highMiddle);
		const kxScalar s11 = kxSelect(left, highMiddle, highRight);
		out[k + n] = kxSelectBits(wet[n], kxBlend(fx, fz, s00, s10, s01, s11), f[0]);
	}
	return far;
}

#if KX_AVX2_KERNELS
// kxAdvectNearRun for processors with 256-bit vectors, eight cells at a
// time with the same operations in the same order. Where the eight
// departure cells all lie the same way (the flow is smooth across most of
// a grid), their four samples are loaded straight from that one place
// instead of being chosen from the 3 x 3 cells around each.
__attribute__((target("avx2"))) int kxAdvectNearRunAvx2(const kxScalar* field, kxScalar* out, const uint32_t* wet,
														int k, int i, int j, int w, int count, const kxScalar* moveX,
														const kxScalar* moveZ)
{
	const __m256 one = _mm256_set1_ps(1.0f);
	const __m256 eight = _mm256_set1_ps(8.0f);
	const __m256 row = _mm256_set1_ps(kxScalar(j));
	const __m256 rowBelow = _mm256_sub_ps(row, one);
	const __m256 rowAbove = _mm256_add_ps(row, one);
	__m256 column = _mm256_add_ps(_mm256_set1_ps(kxScalar(i)), _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7));
	__m256 farLanes = _mm256_setzero_ps();
	int n = 0;
	for (; n + 8 <= count; n += 8, column = _mm256_add_ps(column, eight))
	{
		const __m256 x = _mm256_sub_ps(column, _mm256_loadu_ps(moveX + n));
		const __m256 z = _mm256_sub_ps(row, _mm256_loadu_ps(moveZ + n));
		const __m256 columnLeft = _mm256_sub_ps(column, one);
		const __m256 nearX = _mm256_and_ps(_mm256_cmp_ps(x, columnLeft, _CMP_GE_OQ),
										   _mm256_cmp_ps(x, _mm256_add_ps(column, one), _CMP_LT_OQ));
		const __m256 nearZ =
			_mm256_and_ps(_mm256_cmp_ps(z, rowBelow, _CMP_GE_OQ), _mm256_cmp_ps(z, rowAbove, _CMP_LT_OQ));
		farLanes = _mm256_or_ps(farLanes, _mm256_andnot_ps(_mm256_and_ps(nearX, nearZ), one));
		const __m256 left = _mm256_cmp_ps(x, column, _CMP_LT_OQ);
		const __m256 below = _mm256_cmp_ps(z, row, _CMP_LT_OQ);
		const __m256 fx = _mm256_sub_ps(x, _mm256_blendv_ps(column, columnLeft, left));
		const __m256 fz = _mm256_sub_ps(z, _mm256_blendv_ps(row, rowBelow, below));
		const kxScalar* f = field + k + n;
		const int leftBits = _mm256_movemask_ps(left);
		const int belowBits = _mm256_movemask_ps(below);
		__m256 s00, s10, s01, s11;
		if ((leftBits == 0 || leftBits == 0xff) && (belowBits == 0 || belowBits == 0xff))
		{
			const kxScalar* p = f - (leftBits ? 1 : 0) - (belowBits ? w : 0);
			s00 = _mm256_loadu_ps(p);
			s10 = _mm256_loadu_ps(p + 1);
			s01 = _mm256_loadu_ps(p + w);
			s11 = _mm256_loadu_ps(p + w + 1);
		}
		else
		{
			const __m256 middleLeft = _mm256_loadu_ps(f - 1);
			const __m256 middle = _mm256_loadu_ps(f);
			const __m256 middleRight = _mm256_loadu_ps(f + 1);
			const __m256 lowLeft = _mm256_blendv_ps(middleLeft, _mm256_loadu_ps(f - w - 1), below);
			const __m256 lowMiddle = _mm256_blendv_ps(middle, _mm256_loadu_ps(f - w), below);
			const __m256 lowRight = _mm256_blendv_ps(middleRight, _mm256_loadu_ps(f - w + 1), below);
			const __m256 highLeft = _mm256_blendv_ps(_mm256_loadu_ps(f + w - 1), middleLeft, below);
			const __m256 highMiddle = _mm256_blendv_ps(_mm256_loadu_ps(f + w), middle, below);
			const __m256 highRight = _mm256_blendv_ps(_mm256_loadu_ps(f + w + 1), middleRight, below);
			s00 = _mm256_blendv_ps(lowMiddle, lowLeft, left);
			s10 = _mm256_blendv_ps(lowRight, lowMiddle, left);
			s01 = _mm256_blendv_ps(highMiddle, highLeft, left);
			s11 = _mm256_blendv_ps(highRight, highMiddle, left);
		}
		// kxBlend: (1 - fx) * ((1 - fz) * s00 + fz * s01) + fx * ((1 - fz) * s10 + fz * s11).
		const __m256 restZ = _mm256_sub_ps(one, fz);
		const __m256 nearColumn = _mm256_add_ps(_mm256_mul_ps(restZ, s00), _mm256_mul_ps(fz, s01));
		const __m256 farColumn = _mm256_add_ps(_mm256_mul_ps(restZ, s10), _mm256_mul_ps(fz, s11));
		const __m256 blended =
			_mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(one, fx), nearColumn), _mm256_mul_ps(fx, farColumn));
		const __m256 isWet = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(wet + n)));
		_mm256_storeu_ps(out + k + n, _mm256_blendv_ps(_mm256_loadu_ps(f), blended, isWet));
	}
	const int far = _mm256_movemask_ps(farLanes);
	if (n == count)
		return far;
	return far | kxAdvectNearRun(field, out, wet + n, k + n, i + n, j, w, count - n, moveX + n, moveZ + n);
}
#endif

// The near run on the widest vectors the processor has.
int kxAdvectNear(const kxScalar* field, kxScalar* out, const uint32_t* wet, int k, int i, int j, int w, int count,
				 const kxScalar* moveX, const kxScalar* moveZ)
{
#if KX_AVX2_KERNELS
	static const bool avx2 = __builtin_cpu_supports("avx2");
	if (avx2)
		return kxAdvectNearRunAvx2(field, out, wet, k, i, j, w, count, moveX, moveZ);
#endif
	return kxAdvectNearRun(field, out, wet, k, i, j, w, count, moveX, moveZ);
}

// The same for departure points anywhere in the grid.
void kxAdvectFarRun(const kxScalar* field, kxScalar* out, const uint32_t* wet, int k, int i, int j, int w, int l,
					int count, const kxScalar* moveX, const kxScalar* moveZ)
{
	for (int n = 0; n < count; n++)
	{
		const kxScalar x = kxClampToGrid(kxScalar(i + n) - moveX[n], kxScalar(w - 1));
		const kxScalar z = kxClampToGrid(kxScalar(j) - moveZ[n], kxScalar(l - 1));
		out[k + n] = kxSelectBits(wet[n], kxSampleBilinear(field, w, l, x, z), field[k + n]);
	}
}

// How far the values at cells k ... k + count - 1 have come, in cells
// (cellsPerSpeed = dt / cell width times the flow's velocity there plus the
// uniform velocity), for a field at the cell centres: the velocity is the
// mean of the cell's two faces along each axis.
KX_ROW_KERNEL void kxCentredMoves(int k, int count, int w, const kxScalar* __restrict u, const kxScalar* __restrict v,
								  kxScalar cellsPerSpeed, kxScalar globalU, kxScalar globalV,
								  kxScalar* __restrict moveX, kxScalar* __restrict moveZ)
{
	for (int n = 0; n < count; n++)
	{
		moveX[n] = cellsPerSpeed * (kxScalar(0.5) * (u[k + n] + u[k + n + 1]) + globalU);
		moveZ[n] = cellsPerSpeed * (kxScalar(0.5) * (v[k + n] + v[k + n + w]) + globalV);
	}
}

// The same for face velocities (x faces if alongX, else z faces): the
// velocity across the face is the face's own, the one along it the mean of
// the four faces of the other component at cells k, k + 1, k + w, k + w + 1
// (for an x face: the z faces of this cell and of the next one along x; for
// a z face: the x faces of this cell and of the next one along z).
KX_ROW_KERNEL void kxFaceMoves(int k, int count, int w, bool alongX, const kxScalar* __restrict own,
							   const kxScalar* __restrict other, kxScalar cellsPerSpeed, kxScalar globalU,
							   kxScalar globalV, kxScalar* __restrict moveX, kxScalar* __restrict moveZ)
{
	for (int n = 0; n < count; n++)
	{
		const int c = k + n;
		const kxScalar mean = kxScalar(0.25) * (other[c] + other[c + 1] + other[c + w] + other[c + w + 1]);
		moveX[n] = cellsPerSpeed * (kxSelect(alongX, own[c], mean) + globalU);
		moveZ[n] = cellsPerSpeed * (kxSelect(alongX, mean, own[c]) + globalV);
	}
}

// The flags of count cells as masks: all ones where wet, else 0. Kernels
// that take these instead of the byte flags work on floats and words only,
// so the vectoriser runs them one vector of floats at a time rather than
// as many as a vector of bytes holds.
KX_ROW_KERNEL void kxWetMasks(const unsigned char* __restrict flags, int count, uint32_t* __restrict masks)
{
	for (int n = 0; n < count; n++)
		masks[n] = 0u - uint32_t(flags[n] != 0);
}

// The other way: flags (1 wet, 0 dry) from count masks.
KX_ROW_KERNEL void kxFlagsFromMasks(const uint32_t* __restrict masks, int count, unsigned char* __restrict flags)
{
	for (int n = 0; n < count; n++)
		flags[n] = (unsigned char)(masks[n] & 1u);
}

// moves(k, count, moveX, moveZ) fills in how far the values of cells k ...
// k + count - 1 have come (kxCentredMoves, kxFaceMoves).
template <class Moves>
void kxAdvectRow(const kxScalar* field, kxScalar* out, const uint32_t* wet, int w, int l, int j, Moves moves)
{
	KX_ASSERT(j >= 0 && j < l);
	const int row = j * w;
	if (j < 1 || j > l - 2 || w < 3)
	{
		memcpy(out + row, field + row, size_t(w) * sizeof(kxScalar));
		return;
	}
	out[row] = field[row];
	out[row + w - 1] = field[row + w - 1];
	for (int first = 1; first < w - 1; first += kAdvectRun)
	{
		const int count = kxMin(kAdvectRun, w - 1 - first);
		const int k = row + first;
		kxScalar moveX[kAdvectRun], moveZ[kAdvectRun];
		moves(k, count, moveX, moveZ);
		if (kxAdvectNear(field, out, wet + first, k, first, j, w, count, moveX, moveZ))
			kxAdvectFarRun(field, out, wet + first, k, first, j, w, l, count, moveX, moveZ);
	}
}

// The height update over cells k0 ... k1 - 1 of a row: depth changes with
// the divergence of the face velocities; the surface is ground + depth, the
// depth taken as at least 0 on wet columns (wet[k - k0] all ones).
KX_ROW_KERNEL void kxHeightRow(int k0, int k1, int w, kxScalar* __restrict eta, kxScalar* __restrict h,
							   const kxScalar* __restrict u, const kxScalar* __restrict v,
							   const kxScalar* __restrict ground, const uint32_t* __restrict wet, kxScalar dt,
							   kxScalar cellWidthInv)
{
	for (int k = k0; k < k1; k++)
	{
		const uint32_t mask = wet[k - k0];
		const kxScalar divergence = (u[k + 1] - u[k]) + (v[k + w] - v[k]);
		const kxScalar flowed = eta[k] - kxScalar(0.5) * eta[k] * dt * cellWidthInv * divergence;
		const kxScalar depth = kxSelectBits(mask, flowed, eta[k]);
		eta[k] = depth;
		h[k] = ground[k] + kxSelectBits(mask, kxGreater(depth, kxScalar(0)), depth);
	}
}

// Wet/dry masks (wet[k - k0], all ones where wet) and fill ratios of cells
// k0 ... k1 - 1 of a row, from the surfaces and depths of the cell and its
// four diagonal neighbours.
KX_ROW_KERNEL void kxFlagsRow(int k0, int k1, int w, const kxScalar* __restrict h, const kxScalar* __restrict eta,
							  uint32_t* __restrict wet, kxScalar* __restrict fill, kxScalar heightEpsilon,
							  kxScalar etaEpsilon)
{
	for (int k = k0; k < k1; k++)
	{
		const kxScalar hmin = kxScalar(0.5) * (h[k] + kxDiagonalMin(h, k, w));
		// Dry: not above its lowest neighbours and no real fluid around.
		const bool dry = (h[k] <= hmin) & (kxScalar(0.5) * (eta[k] + kxDiagonalMax(eta, k, w)) < etaEpsilon);
		const kxScalar hmax = heightEpsilon + kxScalar(0.5) * (h[k] + kxDiagonalMax(h, k, w));
		// hmax - hmin is at least heightEpsilon. A wet column below all its
		// diagonal neighbours (a pit) would give a negative ratio; the ratio
		// is a fullness in [0, 1].
		const kxScalar ratio =
			kxSelect(h[k] > hmax, kxScalar(1), kxGreater(kxScalar(0), (h[k] - hmin) / (hmax - hmin)));
		wet[k - k0] = uint32_t(dry) - 1u;
		fill[k] = kxSelect(dry, kxScalar(0), ratio);
	}
}

// count face velocities: face n lies between a low cell and a high cell,
// whose surfaces, depths and grounds are hLow[n], hHigh[n] and so on. A face
// speeds up down the surface slope (only where its high cell's mask wet[n]
// is all ones, unless wet is null) and stops if it is a wall.
struct kxFaceCells
{
	const kxScalar* hLow;
	const kxScalar* hHigh;
	const kxScalar* etaLow;
	const kxScalar* etaHigh;
	const kxScalar* groundLow;
	const kxScalar* groundHigh;
};

KX_ROW_KERNEL void kxAccelerateFaces(int count, kxScalar* __restrict velocity, kxFaceCells cells,
									 const uint32_t* __restrict wet, kxScalar factor)
{
	const kxScalar* __restrict hLow = cells.hLow;
	const kxScalar* __restrict hHigh = cells.hHigh;
	const kxScalar* __restrict etaLow = cells.etaLow;
	const kxScalar* __restrict etaHigh = cells.etaHigh;
	const kxScalar* __restrict groundLow = cells.groundLow;
	const kxScalar* __restrict groundHigh = cells.groundHigh;
	auto face = [&](int n, uint32_t moves)
	{
		const kxScalar pushed = kxSelectBits(moves, velocity[n] + factor * (hHigh[n] - hLow[n]), velocity[n]);
		const bool wall = kxFaceIsWall(etaLow[n], groundLow[n], hLow[n], etaHigh[n], groundHigh[n], hHigh[n]);
		velocity[n] = kxSelect(wall, kxScalar(0), pushed);
	};
	if (wet)
		for (int n = 0; n < count; n++)
			face(n, wet[n]);
	else
		for (int n = 0; n < count; n++)
			face(n, ~0u);
}

// Largest depth (negative counting as none), |u| and |v| of count cells,
// folded into maxima as float bits: for non-negative floats the bit
// patterns order like the values, the integer maximum needs no care for
// rounding, and a NaN (above infinity) shows as an unbounded step.
KX_ROW_KERNEL void kxMaximaRun(const kxScalar* __restrict eta, const kxScalar* __restrict u,
							   const kxScalar* __restrict v, int count, uint32_t* __restrict maxima)
{
	uint32_t maxEta = maxima[0], maxU = maxima[1], maxV = maxima[2];
	for (int n = 0; n < count; n++)
	{
		const uint32_t e = kxPositiveBits(eta[n]), a = kxMagnitudeBits(u[n]), b = kxMagnitudeBits(v[n]);
		maxEta = maxEta > e ? maxEta : e;
		maxU = maxU > a ? maxU : a;
		maxV = maxV > b ? maxV : b;
	}
	maxima[0] = maxEta;
	maxima[1] = maxU;
	maxima[2] = maxV;
}

// Share of a column's depth that may leave it through its faces: the
// conservative scheme's outflow limit for cells k0 ... k1 - 1, from the
// outward speeds (cells per step) of all four faces, walls included (that
// only limits more).
KX_ROW_KERNEL void kxOutflowLimitRow(int k0, int k1, int w, const kxScalar* __restrict u, const kxScalar* __restrict v,
									 kxScalar globalU, kxScalar globalV, kxScalar cellsPerSpeed,
									 kxScalar* __restrict limit)
{
	for (int k = k0; k < k1; k++)
	{
		const kxScalar outward = kxGreater(u[k + 1] + globalU, kxScalar(0)) +
								 kxGreater(-(u[k] + globalU), kxScalar(0)) +
								 kxGreater(v[k + w] + globalV, kxScalar(0)) + kxGreater(-(v[k] + globalV), kxScalar(0));
		limit[k - k0] = kxLesser(kxScalar(1), kOutflowCap / (cellsPerSpeed * outward));
	}
}

// Depth moved across faces k0 ... k1 - 1 in one step of the conservative
// scheme (face k between cell k - across and cell k, positive towards cell
// k): the upwind column's depth (none if negative), limited by its outflow
// limit, times the face speed in cells per step; none through a wall.
// limitLow and limitHigh are the limits of the cells below and above the
// first face. Each face's flux is computed once and given to both its cells.
KX_ROW_KERNEL void kxFaceFluxRow(int k0, int k1, int across, const kxScalar* __restrict velocity, kxScalar global,
								 const kxScalar* __restrict eta, const kxScalar* __restrict ground,
								 const kxScalar* __restrict limitLow, const kxScalar* __restrict limitHigh,
								 kxScalar cellsPerSpeed, kxScalar* __restrict flux)
{
	for (int k = k0; k < k1; k++)
	{
		const int a = k - across;
		const kxScalar etaA = kxGreater(eta[a], kxScalar(0));
		const kxScalar etaB = kxGreater(eta[k], kxScalar(0));
		const bool wall = kxFaceIsWall(eta[a], ground[a], ground[a] + etaA, eta[k], ground[k], ground[k] + etaB);
		const kxScalar speed = cellsPerSpeed * (velocity[k] + global);
		const kxScalar upwind = kxSelect(speed > 0, etaA * limitLow[k - k0], etaB * limitHigh[k - k0]);
		flux[k - k0] = kxSelect(wall, kxScalar(0), speed * upwind);
	}
}

// The conservative height update of cells k0 ... k1 - 1: each column gains
// what flows in across its faces and loses what flows out (fluxX[n] and
// fluxX[n + 1] are the x faces of cell k0 + n, fluxLow and fluxHigh its z
// faces); the surface is ground + depth, taken as at least 0.
KX_ROW_KERNEL void kxConservativeHeightRow(int k0, int k1, const kxScalar* __restrict eta, kxScalar* __restrict etaNext,
										   kxScalar* __restrict h, const kxScalar* __restrict ground,
										   const kxScalar* __restrict fluxX, const kxScalar* __restrict fluxLow,
										   const kxScalar* __restrict fluxHigh)
{
	for (int k = k0; k < k1; k++)
	{
		const int n = k - k0;
		const kxScalar depth = eta[k] + ((fluxX[n] - fluxX[n + 1]) + (fluxLow[n] - fluxHigh[n]));
		etaNext[k] = depth;
		h[k] = ground[k] + kxGreater(depth, kxScalar(0));
	}
}

// Momentum transport of faces k0 ... k1 - 1 of a row in the conservative
// scheme, on faces along `along` (1: x faces, w: z faces); `across` is the
// other direction. Face k lies between cells k - along (low) and k (high).
// The fluxes (depth per step, positive along the axes) are given per face
// n = k - k0: low[0][n], low[1][n] are the two faces along the axis of the
// low cell, high[0][n], high[1][n] those of the high cell; below[0][n],
// below[1][n] are the faces across on the low side of the two cells,
// above[0][n], above[1][n] those on the high side. Each face gains the
// velocity its water brings, by the share of its depth that comes from
// there (nothing on a dry face): upwind transport of momentum with the same
// fluxes as the depth.
//
// Along the axis the velocity a cell's flux carries is the upwind face's,
// moved half a face towards the cell by the minmod-limited slope of the
// faces behind it (second order where the velocity is smooth, first order
// at extremes and at the ends of the row); across the axis it is the
// upwind face's own. Where the flow expands along the axis (the face
// upwind is slower), the share is taken of the larger of the two columns'
// depths rather than of their mean: a thinning sheet (a wave front running
// onto dry ground) is not held back by the slower water behind it by more
// than its own water's share.
struct kxFaceFluxes
{
	const kxScalar* low[2];
	const kxScalar* high[2];
	const kxScalar* below[2];
	const kxScalar* above[2];
};

// a or b, whichever is smaller in magnitude if they have the same sign, else 0.
inline kxScalar kxMinmod(kxScalar a, kxScalar b)
{
	return kxSelect(a * b > kxScalar(0), kxSelect(kxFabs(a) < kxFabs(b), a, b), kxScalar(0));
}

// twoBelow and twoAbove: how far (in elements) the second face behind a
// face lies on either side along the axis: 2 along, or along where that
// would leave the grid. If endsOfAxis, the first face of the run has none
// below it and the last none above it (the run spans the axis).
KX_ROW_KERNEL void kxTransportFaces(int k0, int k1, int along, int across, int twoBelow, int twoAbove, bool endsOfAxis,
									const kxScalar* __restrict velocity, const kxScalar* __restrict eta,
									kxFaceFluxes fluxes, kxScalar* __restrict out)
{
	const kxScalar* __restrict low0 = fluxes.low[0];
	const kxScalar* __restrict low1 = fluxes.low[1];
	const kxScalar* __restrict high0 = fluxes.high[0];
	const kxScalar* __restrict high1 = fluxes.high[1];
	const kxScalar* __restrict below0 = fluxes.below[0];
	const kxScalar* __restrict below1 = fluxes.below[1];
	const kxScalar* __restrict above0 = fluxes.above[0];
	const kxScalar* __restrict above1 = fluxes.above[1];
	auto face = [&](int k, int reachBelow, int reachAbove) __attribute__((always_inline))
	{
		const int n = k - k0;
		const kxScalar u = velocity[k];
		const kxScalar uLow = velocity[k - along];
		const kxScalar uHigh = velocity[k + along];
		// Fluxes at the centres of the two cells beside the face and at the
		// two corners across it.
		const kxScalar fromLow = kxScalar(0.5) * (low0[n] + low1[n]);
		const kxScalar intoHigh = kxScalar(0.5) * (high0[n] + high1[n]);
		const kxScalar fromBelow = kxScalar(0.5) * (below0[n] + below1[n]);
		const kxScalar intoAbove = kxScalar(0.5) * (above0[n] + above1[n]);
		// Velocities at the two cells' centres, from the upwind side: flow
		// along the axis, then against it.
		const kxScalar lowForward = uLow + kxScalar(0.5) * kxMinmod(uLow - velocity[k - reachBelow], u - uLow);
		const kxScalar highForward = u + kxScalar(0.5) * kxMinmod(u - uLow, uHigh - u);
		const kxScalar lowBackward = u + kxScalar(0.5) * kxMinmod(u - uHigh, uLow - u);
		const kxScalar highBackward = uHigh + kxScalar(0.5) * kxMinmod(uHigh - velocity[k + reachAbove], u - uHigh);
		const kxScalar forward =
			kxGreater(fromLow, kxScalar(0)) * (lowForward - u) - kxGreater(intoHigh, kxScalar(0)) * (highForward - u);
		const kxScalar backward =
			kxLesser(fromLow, kxScalar(0)) * (lowBackward - u) - kxLesser(intoHigh, kxScalar(0)) * (highBackward - u);
		const kxScalar sideways = kxGreater(fromBelow, kxScalar(0)) * (velocity[k - across] - u) -
								  kxLesser(intoAbove, kxScalar(0)) * (velocity[k + across] - u);
		// The face's water, but at least what flows in, so that the face's new
		// velocity stays near a blend of its own and its upwind neighbours'
		// (no overshoot where a thin front is being filled).
		const kxScalar inflow = kxGreater(fromLow, kxScalar(0)) - kxLesser(intoHigh, kxScalar(0)) +
								kxGreater(fromBelow, kxScalar(0)) - kxLesser(intoAbove, kxScalar(0));
		const kxScalar etaLow = kxGreater(eta[k - along], kxScalar(0));
		const kxScalar etaHigh = kxGreater(eta[k], kxScalar(0));
		const kxScalar depth = kxGreater(kxScalar(0.5) * (etaLow + etaHigh), inflow);
		const kxScalar expanding = kxGreater(kxGreater(etaLow, etaHigh), inflow);
		const kxScalar forwardDepth = kxSelect(uLow < u, expanding, depth);
		const kxScalar backwardDepth = kxSelect(uHigh > u, expanding, depth);
		out[k] = kxSelect(depth > kxScalar(0),
						  u + ((forward / forwardDepth + backward / backwardDepth) + sideways / depth), u);
	};
	if (!endsOfAxis)
	{
		for (int k = k0; k < k1; k++)
			face(k, twoBelow, twoAbove);
		return;
	}
	if (k1 <= k0)
		return;
	face(k0, along, k1 - k0 > 1 ? twoAbove : along);
	for (int k = k0 + 1; k < k1 - 1; k++)
		face(k, twoBelow, twoAbove);
	if (k1 - k0 > 1)
		face(k1 - 1, twoBelow, along);
}

// The stages of a sweep, in order, and how far each reads its
// predecessors' results: stage s at row r needs them up to row r + ahead
// and down to row r - behind (counted through all the stages before it).
// In a sweep stage s handles row r at tick r + ahead, so everything it
// reads is there.
struct kxSweepStage
{
	int ahead;
	int behind;
};
// Advective: advection of eta and u; advection of v (reads the advected u
// of rows r, r + 1); the height update (reads v of rows r, r + 1); flags
// and face accelerations (heights and depths of rows r - 1 ... r + 1).
const kxSweepStage kAdvectiveStages[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}};
// Conservative: momentum and face accelerations (reading only the step's
// start); the depth update (the new velocities of rows r - 1 ... r + 2, for
// the outflow limits of rows r - 1 ... r + 1); flags.
const kxSweepStage kConservativeStages[] = {{0, 0}, {2, 1}, {3, 2}};
const int kMaxStages = 4;

// The stages of a scheme's sweep and their number.
const kxSweepStage* kxSweepStages(bool conservative, int& count)
{
	count = conservative ? int(sizeof(kConservativeStages) / sizeof(kConservativeStages[0]))
						 : int(sizeof(kAdvectiveStages) / sizeof(kAdvectiveStages[0]));
	return conservative ? kConservativeStages : kAdvectiveStages;
}
// Rows a block of a split sweep needs at least: the rows around a
// boundary that wait for both blocks (up to 3 ahead, 2 behind), twice, and
// a row to read beyond them.
const int kMinBlockRows = 12;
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
	  m_uSpare(nullptr),
	  m_vSpare(nullptr),
	  m_displacedIndex(0),
	  m_displaced{nullptr, nullptr},
	  m_flags(nullptr),
	  m_flagsSpare(nullptr),
	  m_rowScratch(nullptr),
	  m_rowVolumes(nullptr),
	  m_fillRatio(nullptr),
	  m_globalVelocityU(0),
	  m_globalVelocityV(0),
	  m_gravity(kDefaultGravity),
	  m_volumeDisplacementScale(kDefaultVolumeDisplacementScale),
	  m_horizontalVelocityScale(kDefaultHorizontalVelocityScale),
	  m_heightEpsilon(kDefaultHeightEpsilon),
	  m_etaEpsilon(kDefaultEtaEpsilon),
	  m_fluidShape(nullptr),
	  m_sweptVolume(0),
	  m_firstSubsteps(1),
	  m_scheme(Scheme::Advective),
	  m_workerPool(nullptr)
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
	delete m_workerPool;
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
	kxScalar** floatBuffers[] = {&m_temp,   &m_height[0], &m_height[1], &m_ground,       &m_eta,          &m_u,
								 &m_uSpare, &m_v,         &m_vSpare,    &m_displaced[0], &m_displaced[1], &m_fillRatio};
	for (kxScalar** buffer : floatBuffers)
	{
		kxAlignedFree(*buffer);
		*buffer = nullptr;
	}
	kxAlignedFree(m_flags);
	m_flags = nullptr;
	kxAlignedFree(m_flagsSpare);
	m_flagsSpare = nullptr;
	kxAlignedFree(m_rowScratch);
	m_rowScratch = nullptr;
	kxAlignedFree(m_rowVolumes);
	m_rowVolumes = nullptr;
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
	m_uSpare = kxAllocateFloats(n);
	m_v = kxAllocateFloats(n);
	m_vSpare = kxAllocateFloats(n);
	m_displaced[0] = kxAllocateFloats(n);
	m_displaced[1] = kxAllocateFloats(n);
	clearDisplacedBox(0);
	clearDisplacedBox(1);
	m_fillRatio = kxAllocateFloats(n);
	m_flags = static_cast<unsigned char*>(kxAllocateZeroed(n));
	m_flagsSpare = static_cast<unsigned char*>(kxAllocateZeroed(n));
	m_rowScratch = nullptr;
	allocateScratch();
	m_rowVolumes = static_cast<double*>(kxAllocateZeroed(size_t(m_lengthNodes) * sizeof(double)));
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
	KX_ASSERT(index >= 0 && index < m_widthNodes * m_lengthNodes);
	m_eta[index] = depth;
	m_flags[index] = 1;
	getHeightArray()[index] = depth + m_ground[index];
}

void kxHfFluid::addFluidHeight(int i, int j, kxScalar delta)
{
	KX_ASSERT(i >= 0 && i < m_widthNodes && j >= 0 && j < m_lengthNodes);
	const int k = arrayIndex(i, j);
	m_eta[k] += delta;
	m_flags[k] = 1;
	getHeightArray()[k] = m_ground[k] + m_eta[k];
}

void kxHfFluid::addDisplaced(int i, int j, kxScalar volume)
{
	KX_ASSERT(i >= 0 && i < m_widthNodes && j >= 0 && j < m_lengthNodes);
	m_displaced[m_displacedIndex][arrayIndex(i, j)] += volume;
	int* box = m_displacedBox[m_displacedIndex];
	box[0] = kxMin(box[0], i);
	box[1] = kxMin(box[1], j);
	box[2] = kxMax(box[2], i);
	box[3] = kxMax(box[3], j);
}

void kxHfFluid::clearDisplacedBox(int buffer)
{
	int* box = m_displacedBox[buffer];
	box[0] = box[1] = INT_MAX;
	box[2] = box[3] = INT_MIN;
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
	KX_ASSERT(i >= 0 && i < m_widthNodes && j >= 0 && j < m_lengthNodes);
	const kxVector3& o = m_worldTransform.getOrigin();
	const int k = arrayIndex(i, j);
	aabbMin.setValue(o.x() + m_cellWidth * kxScalar(i), o.y() + m_ground[k], o.z() + m_cellWidth * kxScalar(j));
	aabbMax.setValue(o.x() + m_cellWidth * kxScalar(i + 1), o.y() + getHeightArray()[k],
					 o.z() + m_cellWidth * kxScalar(j + 1));
}

kxScalar kxHfFluid::bilinearInterpolate(const kxScalar* field, kxScalar x, kxScalar z) const
{
	KX_ASSERT(x >= 0 && x <= kxScalar(m_widthNodes - 1) && z >= 0 && z <= kxScalar(m_lengthNodes - 1));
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
	// Sub-steps of equal length while the state asks for them; the count is
	// taken again before each, since the flow speeds up within a step. A
	// step within the limit is a single sub-step of exactly dt. Each sweep
	// measures the state it starts from as it goes and gives up, changing
	// nothing, if that needs another count than the one it was run with.
	// The first guess is the count the last step started with. A step that
	// needs more than kMaxSubsteps takes sub-steps of the stable length, so
	// the ones it takes are stable and the rest of its time is dropped.
	kxScalar remaining = dt;
	int parts = m_firstSubsteps;
	for (int done = 0; done < kMaxSubsteps;)
	{
		kxScalar part = remaining;
		if (parts == kMaxSubsteps)
			part = remaining * (kStableCourantNumber / courantNumber(remaining));
		else if (parts > 1)
			part = remaining / kxScalar(parts);
		const int needed = advance(part, remaining, parts);
		if (needed != parts)
		{
			parts = needed;
			continue;
		}
		if (done == 0)
			m_firstSubsteps = parts;
		if (parts == 1)
			break;
		remaining -= part;
		if (parts < kMaxSubsteps)
			parts--;
		done++;
	}
	printVolume(m_sweptVolume);
	KX_VALIDATE(validate());
}

void kxHfFluid::swapInSpareFields()
{
	std::swap(m_eta, m_temp);
	std::swap(m_u, m_uSpare);
	std::swap(m_v, m_vSpare);
	std::swap(m_flags, m_flagsSpare);
}

void kxHfFluid::runStage(int stage, int r, bool continuing, const StepFields& f, kxScalar dt, kxScalar* scratch,
						 WetMasks& masks, uint32_t maxima[3])
{
	const int w = m_widthNodes;
	if (stage == 0)
	{
		rowMaxima(r, maxima);
		memcpy(m_flagsSpare + r * w, m_flags + r * w, size_t(w));
	}
	if (m_scheme == Scheme::Conservative)
		switch (stage)
		{
			case 0:
				conservativeMomentumRow(r, continuing, f, dt, scratch);
				break;
			case 1:
				conservativeDepthRow(r, continuing, f, dt, scratch + kMomentumScratchRows * w);
				m_rowVolumes[r] = rowVolume(r, f.etaNext);
				break;
			default:
				flagsRow(r, f.etaNext, m_flagsSpare, masks.fresh);
		}
	else
		switch (stage)
		{
			case 0:
				advectEtaRow(r, f, dt, wetMasksOf(r, masks));
				advectURow(r, f, dt, wetMasksOf(r, masks));
				break;
			case 1:
				advectVRow(r, f, dt, wetMasksOf(r, masks));
				break;
			case 2:
				heightRow(r, f.etaNext, f.uNext, f.vNext, dt, wetMasksOf(r, masks));
				m_rowVolumes[r] = rowVolume(r, f.etaNext);
				break;
			default:
				flagsRow(r, f.etaNext, m_flagsSpare, masks.fresh);
				velocityRow(r, f.etaNext, f.uNext, f.vNext, masks.fresh, dt);
		}
}

bool kxHfFluid::sweep(const int first[], const int end[], bool interleaved, const StepFields& f, kxScalar dt,
					  kxScalar* scratch, uint32_t maxima[3], kxScalar remaining, int parts, int& needed)
{
	int count;
	const kxSweepStage* stages = kxSweepStages(m_scheme == Scheme::Conservative, count);
	// A stage may reuse what its call for the row before left in scratch.
	auto continues = [&](int s, int r) { return r > kxMax(first[s], kFirstContinuingRow); };
	WetMasks masks = wetMasksIn(scratch);
	if (!interleaved)
	{
		for (int s = 0; s < count; s++)
			for (int r = first[s]; r < end[s]; r++)
				runStage(s, r, continues(s, r), f, dt, scratch, masks, maxima);
		return true;
	}
	const int lastTick = end[count - 1] - 1 + stages[count - 1].ahead;
	for (int t = first[0]; t <= lastTick; t++)
	{
		for (int s = 0; s < count; s++)
		{
			const int r = t - stages[s].ahead;
			if (r >= first[s] && r < end[s])
				runStage(s, r, continues(s, r), f, dt, scratch, masks, maxima);
		}
		// Once a sweep over the whole grid has measured all of the start
		// state, it stops here if that needs another number of sub-steps.
		if (needed == 0 && t == end[0] - 1)
		{
			needed = substepsFor(courantFromMaxima(remaining, maxima));
			if (needed != parts)
				return false;
		}
	}
	return true;
}

int kxHfFluid::advance(kxScalar dt, kxScalar remaining, int parts)
{
	const StepFields f = spareFields();
	const int w = m_widthNodes;
	const int l = m_lengthNodes;
	int count;
	const kxSweepStage* stages = kxSweepStages(m_scheme == Scheme::Conservative, count);
	const int workers = getWorkerCount();
	auto scratchOf = [this, w](int worker) { return m_rowScratch + size_t(worker) * kScratchRows * size_t(w); };
	int first[kMaxStages], end[kMaxStages];
	if (workers == 1 || l < workers * kMinBlockRows)
	{
		// One sweep over all rows.
		for (int s = 0; s < count; s++)
		{
			first[s] = 0;
			end[s] = l;
		}
		uint32_t maxima[3] = {0, 0, 0};
		int needed = 0;
		if (!sweep(first, end, true, f, dt, scratchOf(0), maxima, remaining, parts, needed))
			return needed;
	}
	else
	{
		// Each worker sweeps its block of rows, leaving out the rows near a
		// boundary that need the next block's rows or the last block's;
		// then each worker finishes the rows around the boundary after its
		// block, stage by stage. Every row sees what it sees in one sweep.
		uint32_t maxima[kMaxWorkers][3] = {};
		const StepFields* fields = &f;
		m_workerPool->run(l,
						  [&, fields](int worker, int r0, int r1)
						  {
							  int blockFirst[kMaxStages], blockEnd[kMaxStages];
							  for (int s = 0; s < count; s++)
							  {
								  blockFirst[s] = r0 == 0 ? 0 : r0 + stages[s].behind;
								  blockEnd[s] = r1 == l ? l : r1 - stages[s].ahead;
							  }
							  int unused = 1;
							  sweep(blockFirst, blockEnd, true, *fields, dt, scratchOf(worker), maxima[worker],
									remaining, parts, unused);
						  });
		uint32_t all[3] = {0, 0, 0};
		for (int worker = 0; worker < workers; worker++)
			for (int n = 0; n < 3; n++)
				all[n] = kxMax(all[n], maxima[worker][n]);
		const int needed = substepsFor(courantFromMaxima(remaining, all));
		if (needed != parts)
			return needed;
		m_workerPool->run(l,
						  [&, fields](int worker, int /*r0*/, int r1)
						  {
							  if (r1 == l)
								  return;
							  int zoneFirst[kMaxStages], zoneEnd[kMaxStages];
							  for (int s = 0; s < count; s++)
							  {
								  zoneFirst[s] = r1 - stages[s].ahead;
								  zoneEnd[s] = r1 + stages[s].behind;
							  }
							  int unused = 1;
							  sweep(zoneFirst, zoneEnd, false, *fields, dt, scratchOf(worker), maxima[worker],
									remaining, parts, unused);
						  });
	}
	// The walls, then the results swapped in.
	if (w >= 2)
		for (int j = 0; j < l; j++)
		{
			reflectEdge(j * w, w, 1, 1, m_uSpare, m_vSpare);
			reflectEdge(j * w + w - 1, w, -1, 1, m_uSpare, m_vSpare);
		}
	swapInSpareFields();
	setReflectBoundaryTop();
	setReflectBoundaryBottom();
	// Rows in order, whoever summed them.
	double volume = 0;
	for (int r = 0; r < l; r++)
		volume += m_rowVolumes[r];
	m_sweptVolume = volume;
	return parts;
}

kxHfFluid::WetMasks kxHfFluid::wetMasksIn(kxScalar* scratch) const
{
	// After the conservative scheme's rows; a float row holds a row of words.
	static_assert(sizeof(uint32_t) == sizeof(kxScalar), "a mask row takes a scratch row");
	uint32_t* rows = reinterpret_cast<uint32_t*>(scratch + (kMomentumScratchRows + kDepthScratchRows) * m_widthNodes);
	WetMasks masks;
	masks.slots = rows;
	for (int slot = 0; slot < WetMasks::kSlots; slot++)
		masks.rowIn[slot] = -1;
	masks.fresh = rows + WetMasks::kSlots * m_widthNodes;
	return masks;
}

const uint32_t* kxHfFluid::wetMasksOf(int j, WetMasks& masks) const
{
	KX_ASSERT(j >= 0 && j < m_lengthNodes);
	const int slot = j % WetMasks::kSlots;
	uint32_t* row = masks.slots + slot * m_widthNodes;
	if (masks.rowIn[slot] != j)
	{
		kxWetMasks(m_flags + j * m_widthNodes, m_widthNodes, row);
		masks.rowIn[slot] = j;
	}
	return row;
}

void kxHfFluid::setWorkerCount(int workers)
{
	const int count = kxMax(1, kxMin(workers, int(kMaxWorkers)));
	if (count == getWorkerCount())
		return;
	delete m_workerPool;
	m_workerPool = count > 1 ? new kxHfFluidWorkerPool(count) : nullptr;
	allocateScratch();
}

int kxHfFluid::getWorkerCount() const { return m_workerPool ? m_workerPool->getWorkerCount() : 1; }

void kxHfFluid::allocateScratch()
{
	kxAlignedFree(m_rowScratch);
	m_rowScratch = kxAllocateFloats(size_t(kScratchRows) * size_t(m_widthNodes) * size_t(getWorkerCount()));
}

void kxHfFluid::rowMaxima(int j, uint32_t maxima[3]) const
{
	KX_ASSERT(j >= 0 && j < m_lengthNodes);
	const int k0 = j * m_widthNodes;
	kxMaximaRun(m_eta + k0, m_u + k0, m_v + k0, m_widthNodes, maxima);
}

kxScalar kxHfFluid::courantFromMaxima(kxScalar dt, const uint32_t maxima[3]) const
{
	const kxScalar depth = kxFromBits(maxima[0]);
	const kxScalar factor = m_scheme == Scheme::Conservative ? kConservativeWaveSpeedFactor : kAdvectiveWaveSpeedFactor;
	const kxScalar waveSpeed = kxSqrt(factor * kxFabs(m_gravity) * depth);
	const kxScalar flowSpeed =
		kxFromBits(maxima[1]) + kxFabs(m_globalVelocityU) + kxFromBits(maxima[2]) + kxFabs(m_globalVelocityV);
	return dt * m_cellWidthInv * (waveSpeed + flowSpeed);
}

kxScalar kxHfFluid::courantNumber(kxScalar dt) const
{
	uint32_t maxima[3] = {0, 0, 0};
	for (int j = 0; j < m_lengthNodes; j++)
		rowMaxima(j, maxima);
	return courantFromMaxima(dt, maxima);
}

int kxHfFluid::substepsFor(kxScalar courant)
{
	if (courant <= kStableCourantNumber)
		return 1;
	// Also for an infinite or NaN measure: as many sub-steps as allowed.
	const kxScalar parts = kxScalar(std::ceil(courant / kStableCourantNumber));
	return parts < kxScalar(kMaxSubsteps) ? int(parts) : kMaxSubsteps;
}

void kxHfFluid::transferDisplaced(kxScalar /*dt*/)
{
	const int w = m_widthNodes;
	const int current = m_displacedIndex;
	const int previous = (current + 1) % 2;
	const kxScalar* now = m_displaced[current];
	kxScalar* before = m_displaced[previous];
	const kxScalar cellArea = m_cellWidth * m_cellWidth;
	// Columns next to the wall ring are left out: their diagonal neighbours
	// would be wall cells. Outside the cells either buffer was given, both
	// hold zero and nothing would move.
	const int* a = m_displacedBox[current];
	const int* b = m_displacedBox[previous];
	const int i0 = kxMax(2, kxMin(a[0], b[0])), j0 = kxMax(2, kxMin(a[1], b[1]));
	const int i1 = kxMin(w - 3, kxMax(a[2], b[2])), j1 = kxMin(m_lengthNodes - 3, kxMax(a[3], b[3]));
	for (int j = j0; j <= j1; j++)
		for (int i = i0; i <= i1; i++)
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
	// The previous buffer is clear now, unless it was given a column the
	// hand-over leaves out.
	const bool clearedAll = b[0] >= 2 && b[1] >= 2 && b[2] <= w - 3 && b[3] <= m_lengthNodes - 3;
	if (clearedAll)
		clearDisplacedBox(previous);
	// The buffer just cleared collects the next step's volumes; the one just
	// read becomes the previous step's.
	m_displacedIndex = previous;
}

kxScalar kxHfFluid::advect(const kxScalar* field, kxScalar x, kxScalar z, kxScalar u, kxScalar v, kxScalar dt) const
{
	return kxAdvectPoint(field, m_widthNodes, m_lengthNodes, x, z, u, v, m_cellWidthInv * dt);
}

void kxHfFluid::advectEtaRow(int j, const StepFields& f, kxScalar dt, const uint32_t* wet) const
{
	const int w = m_widthNodes;
	kxAdvectRow(
		f.eta, f.etaNext, wet, w, m_lengthNodes, j,
		[&](int k, int count, kxScalar* mx, kxScalar* mz)
		{ kxCentredMoves(k, count, w, f.u, f.v, m_cellWidthInv * dt, m_globalVelocityU, m_globalVelocityV, mx, mz); });
}

void kxHfFluid::advectURow(int j, const StepFields& f, kxScalar dt, const uint32_t* wet) const
{
	const int w = m_widthNodes;
	kxAdvectRow(f.u, f.uNext, wet, w, m_lengthNodes, j,
				[&](int k, int count, kxScalar* mx, kxScalar* mz) {
					kxFaceMoves(k, count, w, true, f.u, f.v, m_cellWidthInv * dt, m_globalVelocityU, m_globalVelocityV,
								mx, mz);
				});
}

void kxHfFluid::advectVRow(int j, const StepFields& f, kxScalar dt, const uint32_t* wet) const
{
	// The x velocity is the advected one.
	const int w = m_widthNodes;
	kxAdvectRow(f.v, f.vNext, wet, w, m_lengthNodes, j,
				[&](int k, int count, kxScalar* mx, kxScalar* mz) {
					kxFaceMoves(k, count, w, false, f.v, f.uNext, m_cellWidthInv * dt, m_globalVelocityU,
								m_globalVelocityV, mx, mz);
				});
}

void kxHfFluid::advectEta(kxScalar dt)
{
	const StepFields f = spareFields();
	WetMasks masks = wetMasksIn(m_rowScratch);
	for (int j = 0; j < m_lengthNodes; j++)
		advectEtaRow(j, f, dt, wetMasksOf(j, masks));
	std::swap(m_eta, m_temp);
}

void kxHfFluid::advectVelocityU(kxScalar dt)
{
	const StepFields f = spareFields();
	WetMasks masks = wetMasksIn(m_rowScratch);
	for (int j = 0; j < m_lengthNodes; j++)
		advectURow(j, f, dt, wetMasksOf(j, masks));
	std::swap(m_u, m_uSpare);
}

void kxHfFluid::advectVelocityV(kxScalar dt)
{
	// The v stage reads the advected u from the spare buffer: here the live
	// u is the advected one.
	const StepFields f = {m_eta, m_u, m_v, m_temp, m_u, m_vSpare};
	WetMasks masks = wetMasksIn(m_rowScratch);
	for (int j = 0; j < m_lengthNodes; j++)
		advectVRow(j, f, dt, wetMasksOf(j, masks));
	std::swap(m_v, m_vSpare);
}

void kxHfFluid::heightRow(int j, kxScalar* eta, const kxScalar* u, const kxScalar* v, kxScalar dt, const uint32_t* wet)
{
	if (j >= 1 && j <= m_lengthNodes - 2)
		kxHeightRow(j * m_widthNodes + 1, j * m_widthNodes + m_widthNodes - 1, m_widthNodes, eta, getHeightArray(), u,
					v, m_ground, wet + 1, dt, m_cellWidthInv);
}

void kxHfFluid::outflowLimitRow(int r, const kxScalar* u, const kxScalar* v, kxScalar dt, kxScalar* limit) const
{
	const int w = m_widthNodes;
	memset(limit, 0, size_t(w) * sizeof(kxScalar));
	if (r >= 1 && r <= m_lengthNodes - 2)
		kxOutflowLimitRow(r * w + 1, r * w + w - 1, w, u, v, m_globalVelocityU, m_globalVelocityV, dt * m_cellWidthInv,
						  limit + 1);
}

void kxHfFluid::zFluxRow(int r, const kxScalar* v, const kxScalar* eta, const kxScalar* limitsBelow,
						 const kxScalar* limits, kxScalar dt, kxScalar* flux) const
{
	// z faces between rows r - 1 and r; those next to the wall rows carry nothing.
	const int w = m_widthNodes;
	memset(flux, 0, size_t(w) * sizeof(kxScalar));
	if (r >= 2 && r <= m_lengthNodes - 2)
		kxFaceFluxRow(r * w + 1, r * w + w - 1, w, v, m_globalVelocityV, eta, m_ground, limitsBelow + 1, limits + 1,
					  dt * m_cellWidthInv, flux + 1);
}

void kxHfFluid::xFluxRow(int r, const kxScalar* u, const kxScalar* eta, const kxScalar* limits, kxScalar dt,
						 kxScalar* flux) const
{
	// x faces 1 ... w - 1 of row r; those next to the wall columns carry nothing.
	const int w = m_widthNodes;
	memset(flux, 0, size_t(w) * sizeof(kxScalar));
	if (r >= 1 && r <= m_lengthNodes - 2 && w >= 4)
		kxFaceFluxRow(r * w + 2, r * w + w - 2, 1, u, m_globalVelocityU, eta, m_ground, limits + 1, limits + 2,
					  dt * m_cellWidthInv, flux + 2);
}

void kxHfFluid::conservativeMomentumRow(int j, bool continuing, const StepFields& f, kxScalar dt, kxScalar* scratch)
{
	const int w = m_widthNodes;
	const int l = m_lengthNodes;
	const int row = j * w;
	memcpy(f.uNext + row, f.u + row, size_t(w) * sizeof(kxScalar));
	memcpy(f.vNext + row, f.v + row, size_t(w) * sizeof(kxScalar));
	if (j < 1 || j > l - 2 || w < 3)
		return;
	// Rows of scratch, entry i for column i: outflow limits and x-face
	// fluxes of two rows and the surfaces of two rows, by row parity; z-face
	// fluxes of three rows, by row modulo 3. All from the step's start.
	auto limits = [scratch, w](int r) { return scratch + (r & 1) * w; };
	auto xFluxes = [scratch, w](int r) { return scratch + (2 + (r & 1)) * w; };
	auto zFluxes = [scratch, w](int r) { return scratch + (4 + (r + 3) % 3) * w; };
	auto surfaces = [scratch, w](int r) { return scratch + (7 + (r & 1)) * w; };
	auto surfaceRow = [&](int r)
	{
		kxScalar* h = surfaces(r);
		for (int i = 0; i < w; i++)
			h[i] = m_ground[r * w + i] + kxGreater(f.eta[r * w + i], kxScalar(0));
	};
	if (!continuing)
	{
		outflowLimitRow(j - 2, f.u, f.v, dt, limits(j - 2));
		outflowLimitRow(j - 1, f.u, f.v, dt, limits(j - 1));
		zFluxRow(j - 1, f.v, f.eta, limits(j - 2), limits(j - 1), dt, zFluxes(j - 1));
		outflowLimitRow(j, f.u, f.v, dt, limits(j));
		zFluxRow(j, f.v, f.eta, limits(j - 1), limits(j), dt, zFluxes(j));
		xFluxRow(j - 1, f.u, f.eta, limits(j - 1), dt, xFluxes(j - 1));
		surfaceRow(j - 1);
	}
	outflowLimitRow(j + 1, f.u, f.v, dt, limits(j + 1));
	zFluxRow(j + 1, f.v, f.eta, limits(j), limits(j + 1), dt, zFluxes(j + 1));
	xFluxRow(j, f.u, f.eta, limits(j), dt, xFluxes(j));
	surfaceRow(j);

	// Momentum moves with the depth's fluxes, upwind: a face takes on the
	// velocity of the faces its water comes from, in proportion to the
	// share of its water that comes from there. Then the faces accelerate
	// down the surface slope; faces at dry banks stop.
	const kxScalar factor = dt * m_gravity * m_cellWidthInv;
	const kxScalar* x = xFluxes(j);
	const kxScalar* h = surfaces(j);
	const kxScalar* eta = f.eta + row;
	const kxScalar* ground = m_ground + row;
	if (w >= 4)
	{
		// x faces 2 ... w - 2 (face i between columns i - 1 and i).
		kxTransportFaces(row + 2, row + w - 1, 1, w, 2, 2, true, f.u, f.eta,
						 {{x + 1, x + 2},
						  {x + 2, x + 3},
						  {zFluxes(j) + 1, zFluxes(j) + 2},
						  {zFluxes(j + 1) + 1, zFluxes(j + 1) + 2}},
						 f.uNext);
		kxAccelerateFaces(w - 3, f.uNext + row + 2, {h + 1, h + 2, eta + 1, eta + 2, ground + 1, ground + 2}, nullptr,
						  factor);
	}
	if (j >= 2 && j <= l - 2)
	{
		// z faces of the row (between rows j - 1 and j), columns 1 ... w - 2.
		kxTransportFaces(row + 1, row + w - 1, w, 1, j > 2 ? 2 * w : w, j < l - 2 ? 2 * w : w, false, f.v, f.eta,
						 {{zFluxes(j - 1) + 1, zFluxes(j) + 1},
						  {zFluxes(j) + 1, zFluxes(j + 1) + 1},
						  {xFluxes(j - 1) + 1, x + 1},
						  {xFluxes(j - 1) + 2, x + 2}},
						 f.vNext);
		kxAccelerateFaces(w - 2, f.vNext + row + 1,
						  {surfaces(j - 1) + 1, h + 1, eta - w + 1, eta + 1, ground - w + 1, ground + 1}, nullptr,
						  factor);
	}
}

void kxHfFluid::conservativeDepthRow(int j, bool continuing, const StepFields& f, kxScalar dt, kxScalar* scratch)
{
	const int w = m_widthNodes;
	const int l = m_lengthNodes;
	const int row = j * w;
	memcpy(f.etaNext + row, f.eta + row, size_t(w) * sizeof(kxScalar));
	if (j < 1 || j > l - 2 || w < 3)
		return;
	// Rows of scratch: outflow limits and z-face fluxes of two rows by row
	// parity, and this row's x-face fluxes; all with the new velocities.
	auto limits = [scratch, w](int r) { return scratch + (r & 1) * w; };
	auto zFluxes = [scratch, w](int r) { return scratch + (2 + (r & 1)) * w; };
	kxScalar* xFluxes = scratch + 4 * w;
	if (!continuing)
	{
		outflowLimitRow(j - 1, f.uNext, f.vNext, dt, limits(j - 1));
		outflowLimitRow(j, f.uNext, f.vNext, dt, limits(j));
		zFluxRow(j, f.vNext, f.eta, limits(j - 1), limits(j), dt, zFluxes(j));
	}
	outflowLimitRow(j + 1, f.uNext, f.vNext, dt, limits(j + 1));
	zFluxRow(j + 1, f.vNext, f.eta, limits(j), limits(j + 1), dt, zFluxes(j + 1));
	xFluxRow(j, f.uNext, f.eta, limits(j), dt, xFluxes);
	kxConservativeHeightRow(row + 1, row + w - 1, f.eta, f.etaNext, getHeightArray(), m_ground, xFluxes + 1,
							zFluxes(j) + 1, zFluxes(j + 1) + 1);
}

void kxHfFluid::updateHeight(kxScalar dt)
{
	WetMasks masks = wetMasksIn(m_rowScratch);
	for (int j = 0; j < m_lengthNodes; j++)
		heightRow(j, m_eta, m_u, m_v, dt, wetMasksOf(j, masks));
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

void kxHfFluid::flagsRow(int j, const kxScalar* eta, unsigned char* flags, uint32_t* wet)
{
	if (j < 1 || j > m_lengthNodes - 2 || m_widthNodes < 3)
		return;
	const int k0 = j * m_widthNodes + 1;
	kxFlagsRow(k0, k0 + m_widthNodes - 2, m_widthNodes, getHeightArray(), eta, wet + 1, m_fillRatio, m_heightEpsilon,
			   m_etaEpsilon);
	kxFlagsFromMasks(wet + 1, m_widthNodes - 2, flags + k0);
}

void kxHfFluid::computeFlagsAndFillRatio()
{
	const WetMasks masks = wetMasksIn(m_rowScratch);
	for (int j = 0; j < m_lengthNodes; j++)
		flagsRow(j, m_eta, m_flags, masks.fresh);
}

void kxHfFluid::velocityRow(int j, const kxScalar* eta, kxScalar* u, kxScalar* v, const uint32_t* wet,
							kxScalar dt) const
{
	const int w = m_widthNodes;
	const int l = m_lengthNodes;
	const kxScalar* h = getHeightArray();
	// Faces accelerate down the surface slope (gravity is negative).
	const kxScalar factor = dt * m_gravity * m_cellWidthInv;
	// x faces 2 ... w - 2 of the row, between cells k - 1 and k.
	const int ku = j * w + 2;
	if (j >= 1 && j <= l - 2 && w >= 4)
		kxAccelerateFaces(w - 3, u + ku, {h + ku - 1, h + ku, eta + ku - 1, eta + ku, m_ground + ku - 1, m_ground + ku},
						  wet + 2, factor);
	// z faces of columns 1 ... w - 2, between cells k - w and k.
	const int kv = j * w + 1;
	if (j >= 2 && j <= l - 2 && w >= 3)
		kxAccelerateFaces(w - 2, v + kv, {h + kv - w, h + kv, eta + kv - w, eta + kv, m_ground + kv - w, m_ground + kv},
						  wet + 1, factor);
}

void kxHfFluid::updateVelocity(kxScalar dt)
{
	WetMasks masks = wetMasksIn(m_rowScratch);
	for (int j = 0; j < m_lengthNodes; j++)
		velocityRow(j, m_eta, m_u, m_v, wetMasksOf(j, masks), dt);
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
		// The wall's own face across it: the one between the last column
		// and the wall on the right and top (the face at index inside on
		// the left and bottom), the one beyond the grid on the left and
		// bottom. No stage moves it, so a speed a caller wrote there would
		// otherwise feed the last column at every step.
		normalVelocity[wall] = 0;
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

double kxHfFluid::rowVolume(int j, const kxScalar* eta) const
{
	const kxScalar cellArea = m_cellWidth * m_cellWidth;
	const kxScalar* row = eta + j * m_widthNodes;
	// Four running sums side by side (columns 4n, 4n + 1, ...), joined in a
	// fixed order: the result does not depend on who sums which row.
	double lane[4] = {0, 0, 0, 0};
	int i = 0;
	for (; i + 4 <= m_widthNodes; i += 4)
		for (int n = 0; n < 4; n++)
			lane[n] += double(row[i + n] * cellArea);
	for (; i < m_widthNodes; i++)
		lane[0] += double(row[i] * cellArea);
	return (lane[0] + lane[1]) + (lane[2] + lane[3]);
}

void kxHfFluid::printVolume(double volume)
{
	const kxScalar rounded = kxScalar(volume);
	printf("volume = %f volume delta = %f\n", double(rounded), double(rounded - total_volume));
	total_volume = rounded;
}

void kxHfFluid::debugTests()
{
	// Summed in double so that the delta shows real volume changes rather
	// than the rounding of a long float sum.
	double sum = 0;
	for (int j = 0; j < m_lengthNodes; j++)
		sum += rowVolume(j, m_eta);
	printVolume(sum);
}

unsigned int kxHfFluid::hashState() const
{
	const size_t count = size_t(m_widthNodes) * size_t(m_lengthNodes) * sizeof(kxScalar);
	return kxFnvHashBytes(kxFnvOffsetBasis, getHeightArray(), count);
}

bool kxHfFluid::validate() const
{
	const kxScalar* floatBuffers[] = {m_temp,   m_height[0], m_height[1], m_ground,       m_eta,          m_u,
									  m_uSpare, m_v,         m_vSpare,    m_displaced[0], m_displaced[1], m_fillRatio};
	const int count = int(sizeof(floatBuffers) / sizeof(floatBuffers[0]));
	for (int a = 0; a < count; a++)
	{
		if (!floatBuffers[a] || reinterpret_cast<uintptr_t>(floatBuffers[a]) % kBufferAlignment != 0)
			return false;
		for (int b = 0; b < a; b++)
			if (floatBuffers[a] == floatBuffers[b])
				return false;
	}
	if (!m_flags || !m_flagsSpare || m_flags == m_flagsSpare || !m_rowScratch || !m_rowVolumes || m_heightIndex != 0 ||
		(m_displacedIndex != 0 && m_displacedIndex != 1))
		return false;
	const int w = m_widthNodes;
	const int l = m_lengthNodes;
	const kxScalar* h = getHeightArray();
	for (int j = 0; j < l; j++)
		for (int i = 0; i < w; i++)
		{
			const int k = i + j * w;
			if (m_flags[k] > 1 || !(m_fillRatio[k] >= 0 && m_fillRatio[k] <= 1))
				return false;
			if (!std::isfinite(m_eta[k]) || !std::isfinite(h[k]) || !std::isfinite(m_u[k]) || !std::isfinite(m_v[k]))
				return false;
			const bool interior = i >= 1 && i <= w - 2 && j >= 1 && j <= l - 2;
			if (!interior)
				continue;
			if (!m_flags[k] && m_fillRatio[k] != 0)
				return false;
			if (h[k] != m_ground[k] + m_eta[k] && h[k] != m_ground[k] + kxMax(m_eta[k], kxScalar(0)))
				return false;
		}
	return true;
}
