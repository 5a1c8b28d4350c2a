// The fluid grid as a data structure: buffers and their report, setters,
// bounding boxes, interpolation, the collision shape and the three walks.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "collision/shapes/kxTriangleCallback.h"
#include "fluid/kxHfFluid.h"
#include "fluid/kxHfFluidCollisionShape.h"
#include "foundation/kxAssert.h"
#include "foundation/kxHashMap.h"

namespace
{
// The capture starts and ends inside this helper because gtest allows just one stdout capturer at
// a time. Calling it while a test is itself capturing would abort the run, so tests that capture
// output create their fluid before or after, not during.
std::unique_ptr<kxHfFluid> makeFluid(kxScalar cellWidth, int w, int l)
{
	testing::internal::CaptureStdout();
	std::unique_ptr<kxHfFluid> fluid(new kxHfFluid(cellWidth, w, l));
	testing::internal::GetCapturedStdout();
	return fluid;
}

// The corners are held by value, so a record stays valid after the walk has moved on and reused or
// dropped the array it passed in.
struct RecordedTriangle
{
	kxVector3 corner[3];
	int part;
	int index;
};

class TriangleRecorder : public kxTriangleCallback
{
public:
	void processTriangle(kxVector3* triangle, int partId, int triangleIndex) override
	{
		m_triangles.push_back({{triangle[0], triangle[1], triangle[2]}, partId, triangleIndex});
	}
	std::vector<RecordedTriangle> m_triangles;
};

// Records the visited columns in order and ends the walk by returning false on call number
// stopAfter. With the default 0 it asks for no stop: the size is compared after the push, so it is
// at least 1 and differs from 0.
class ColumnRecorder : public kxHfFluid::kxHfFluidColumnCallback
{
public:
	explicit ColumnRecorder(size_t stopAfter = 0) : m_stopAfter(stopAfter) {}
	bool processColumn(kxHfFluid* /*fluid*/, int i, int j) override
	{
		m_columns.push_back({i, j});
		return m_columns.size() != m_stopAfter;
	}
	size_t m_stopAfter;
	std::vector<std::pair<int, int>> m_columns;
};

const kxVector3 kHugeMin(-KX_LARGE_FLOAT, -KX_LARGE_FLOAT, -KX_LARGE_FLOAT);
const kxVector3 kHugeMax(KX_LARGE_FLOAT, KX_LARGE_FLOAT, KX_LARGE_FLOAT);

bool isAligned16(const void* p) { return reinterpret_cast<uintptr_t>(p) % 16 == 0; }

// With the default tolerance of 0, EXPECT_NEAR demands exact equality. The fourth component must
// be exactly zero whatever tolerance is given, which catches box code that leaves w unset.
void expectVector(const kxVector3& v, float x, float y, float z, float tolerance = 0)
{
	EXPECT_NEAR(v.x(), x, tolerance);
	EXPECT_NEAR(v.y(), y, tolerance);
	EXPECT_NEAR(v.z(), z, tolerance);
	EXPECT_EQ(v.w(), 0.0f);
}
}  // namespace

TEST(kxHfFluid, ConstructionPrintsTheBufferReportAndZeroesEverything)
{
	// Captured here rather than through makeFluid, which discards the report this test compares.
	testing::internal::CaptureStdout();
	kxHfFluid fluid(0.25f, 100, 100);
	const std::string report = testing::internal::GetCapturedStdout();
	// The numbers follow from the grid: 100 * 100 nodes of 4 bytes are 40000 bytes per buffer, the
	// counts 1 + 2 + 4 + 1 + 1 give 9 buffers, and 360000 / 1024 = 351.56 is cut to 351.
	EXPECT_EQ(report,
			  "[HfFluid] Fluid buffer size 40000 bytes\n"
			  "[HfFluid] Temp 1 buffers\n"
			  "[HfFluid] Height 2 buffers\n"
			  "[HfFluid] Velocity 4 buffers\n"
			  "[HfFluid] Eta 1 buffers\n"
			  "[HfFluid] Fill Ratio 1 buffers\n"
			  "[HfFluid] ===============================\n"
			  "[HfFluid] Total 9 buffers\n"
			  "[HfFluid] Total 351 KB\n");

	EXPECT_EQ(fluid.getInternalType(), int(kxCollisionObject::CO_HF_FLUID));
	EXPECT_EQ(fluid.getWidthNodes(), 100);
	EXPECT_EQ(fluid.getLengthNodes(), 100);
	EXPECT_EQ(fluid.getCellWidth(), 0.25f);
	EXPECT_EQ(fluid.getGravity(), -10.0f);
	EXPECT_EQ(fluid.getVolumeDisplacementScale(), 0.5f);
	EXPECT_EQ(fluid.getHorizontalVelocityScale(), 0.5f);
	// Both start at 1 so that reading back zero proves the call wrote them.
	kxScalar gu = 1, gv = 1;
	fluid.getGlobalVelocity(gu, gv);
	EXPECT_EQ(gu, 0.0f);
	EXPECT_EQ(gv, 0.0f);
	EXPECT_EQ(fluid.getDisplacedIndex(), 0);

	const kxScalar* floatBuffers[] = {fluid.getHeightArray(),    fluid.getGroundArray(),    fluid.getEtaArray(),
									  fluid.getVelocityUArray(), fluid.getVelocityVArray(), fluid.getFillRatioArray()};
	for (const kxScalar* buffer : floatBuffers)
	{
		ASSERT_TRUE(isAligned16(buffer));
		for (int k = 0; k < 100 * 100; k++)
			ASSERT_EQ(buffer[k], 0.0f) << k;
	}
	ASSERT_TRUE(isAligned16(fluid.getFlagsArray()));
	for (int k = 0; k < 100 * 100; k++)
		ASSERT_EQ(fluid.getFlagsArray()[k], 0) << k;

	const kxCollisionShape* shape = fluid.getCollisionShape();
	// This has to be an ASSERT, since the lines after it dereference the shape.
	ASSERT_NE(shape, nullptr);
	EXPECT_EQ(shape, fluid.getRootCollisionShape());
	EXPECT_EQ(shape->getShapeType(), int(SHAPE_HF_FLUID));
	EXPECT_STREQ(shape->getName(), "HfFluid");
	EXPECT_EQ(static_cast<const kxHfFluidCollisionShape*>(shape)->m_fluid, &fluid);

	kxVector3 aabbMin, aabbMax;
	fluid.getAabb(aabbMin, aabbMax);
	expectVector(aabbMin, 0, 0, 0);
	// 100 cells of 0.25 give 25 along x and z; the 20 is the height of the box, which does not
	// come from the grid arguments.
	expectVector(aabbMax, 25, 20, 25);
}

TEST(kxHfFluid, SetGridDimensionsReallocatesButKeepsTheLocalBox)
{
	std::unique_ptr<kxHfFluid> fluid = makeFluid(0.5f, 10, 10);
	// Leaves nonzero data in the old buffers, so the zero checks after the resize mean something.
	fluid->setFluidHeight(3, 4, 2.0f);
	fluid->addDisplaced(2, 2, 1.0f);

	testing::internal::CaptureStdout();
	fluid->setGridDimensions(0.25f, 10, 20);
	const std::string report = testing::internal::GetCapturedStdout();
	// 200 nodes: 800 bytes per buffer, 200 * 36 / 1024 = 7 KB.
	EXPECT_EQ(report.find("[HfFluid] Fluid buffer size 800 bytes\n"), 0u);
	EXPECT_NE(report.find("[HfFluid] Total 7 KB\n"), std::string::npos);

	EXPECT_EQ(fluid->getWidthNodes(), 10);
	EXPECT_EQ(fluid->getLengthNodes(), 20);
	EXPECT_EQ(fluid->getCellWidth(), 0.25f);
	// Positions must use the new cell width: 3 * 0.25 = 0.75, where the old width of 0.5 would
	// give 1.5.
	EXPECT_EQ(fluid->widthPos(3), 0.75f);
	EXPECT_EQ(fluid->lengthPos(19), 4.75f);
	for (int k = 0; k < 200; k++)
	{
		ASSERT_EQ(fluid->getEtaArray()[k], 0.0f);
		ASSERT_EQ(fluid->getHeightArray()[k], 0.0f);
		ASSERT_EQ(fluid->getFlagsArray()[k], 0);
	}
	kxVector3 aabbMin, aabbMax;
	fluid->getAabb(aabbMin, aabbMax);
	// The box still has the size set at construction, 10 * 0.5 = 5 on each side. The x value is
	// the telling one: the new grid is 10 * 0.25 = 2.5 wide, while its length of 20 * 0.25 = 5
	// happens to match the old box.
	expectVector(aabbMax, 5, 20, 5);
}

TEST(kxHfFluid, ColumnSettersKeepSurfaceEqualToGroundPlusDepth)
{
	std::unique_ptr<kxHfFluid> fluid = makeFluid(0.5f, 6, 5);
	// Nodes are stored row by row with i running fastest, so (2, 3) on a grid 6 wide is 2 + 18 =
	// 20.
	const int k = fluid->arrayIndex(2, 3);
	EXPECT_EQ(k, 2 + 3 * 6);
	// The float overload cuts the fraction off: 2.9 gives column 2, where rounding would give 3.
	EXPECT_EQ(fluid->arrayIndex(2.9f, 3.2f), k);
	fluid->getGroundArray()[k] = 1.5f;

	// Setting a depth marks the column wet and derives the surface from the ground already there,
	// 1.5 + 2 = 3.5. The ground must therefore be written first. The values used here are exact in
	// binary, which is why plain equality works.
	fluid->setFluidHeight(2, 3, 2.0f);
	EXPECT_EQ(fluid->getEtaArray()[k], 2.0f);
	EXPECT_EQ(fluid->getFlagsArray()[k], 1);
	EXPECT_EQ(fluid->getHeightArray()[k], 3.5f);

	// Two additions show that the depth accumulates, 2 + 0.25 + 0.25 = 2.5, and that the surface
	// follows it to 1.5 + 2.5 = 4.
	fluid->addFluidHeight(2, 3, 0.25f);
	fluid->addFluidHeight(2, 3, 0.25f);
	EXPECT_EQ(fluid->getEtaArray()[k], 2.5f);
	EXPECT_EQ(fluid->getHeightArray()[k], 4.0f);

	const int other = fluid->arrayIndex(4, 1);
	fluid->getGroundArray()[other] = -1.0f;
	// The overload taking an array index keeps the same rule, also over ground below zero: -1 +
	// 0.75 = -0.25.
	fluid->setFluidHeight(other, 0.75f);
	EXPECT_EQ(fluid->getFlagsArray()[other], 1);
	EXPECT_EQ(fluid->getHeightArray()[other], -0.25f);
}

TEST(kxHfFluid, ColumnBoxRunsFromGroundToSurfaceOffsetByTheOrigin)
{
	std::unique_ptr<kxHfFluid> fluid = makeFluid(0.5f, 6, 5);
	fluid->getWorldTransform().setOrigin(kxVector3(-10, -5, 2));
	fluid->getGroundArray()[fluid->arrayIndex(3, 2)] = 1.0f;
	fluid->setFluidHeight(3, 2, 2.0f);
	kxVector3 aabbMin, aabbMax;
	fluid->getAabbForColumn(3, 2, aabbMin, aabbMax);
	// In x the column starts at 3 * 0.5 - 10 = -8.5 and in z at 2 * 0.5 + 2 = 3, each one cell
	// wide. In y it runs from the ground, 1 - 5 = -4, to the surface, 1 + 2 - 5 = -2.
	expectVector(aabbMin, -8.5f, -4, 3);
	expectVector(aabbMax, -8, -2, 3.5f);
}

TEST(kxHfFluid, BilinearInterpolationIsExactOnLinearFieldsAndStaysInsideTheGrid)
{
	const int w = 4, l = 3;
	std::unique_ptr<kxHfFluid> fluid = makeFluid(1.0f, w, l);
	// The field sits directly in front of NaNs: any read past its end with
	// weight zero still poisons the result.
	std::vector<kxScalar> storage(w * l + 2 * w, std::numeric_limits<kxScalar>::quiet_NaN());
	for (int j = 0; j < l; j++)
		for (int i = 0; i < w; i++)
			storage[i + j * w] = 1.0f + 2.0f * i + 4.0f * j;  // f = 1 + 2x + 4z

	const struct
	{
		kxScalar x, z;
	} points[] = {{0, 0}, {1.5f, 0.5f}, {2.25f, 1.75f}, {3, 1.5f}, {1.5f, 2}, {3, 2}, {0, 2}};
	// The points with x = 3 or z = 2 lie on the last column or row, where the next node over is
	// outside the grid. At z = 2 a careless read of row 3 would hit the NaNs even though its
	// weight is zero.
	for (const auto& p : points)
	{
		SCOPED_TRACE(testing::Message() << "x " << p.x << " z " << p.z);
		EXPECT_FLOAT_EQ(fluid->bilinearInterpolate(storage.data(), p.x, p.z), 1.0f + 2.0f * p.x + 4.0f * p.z);
	}

	// Advection uses the same sampling, clamped into the grid: a huge
	// velocity takes the departure point to the far corner.
	EXPECT_FLOAT_EQ(fluid->advect(storage.data(), 1, 1, -1e30f, -1e30f, 1.0f), 1.0f + 2.0f * 3 + 4.0f * 2);
	// The opposite velocity clamps to the near corner (0, 0), where the field is 1.
	EXPECT_FLOAT_EQ(fluid->advect(storage.data(), 1, 1, 1e30f, 1e30f, 1.0f), 1.0f);
	// The departure point is the node minus velocity times time: (2 - 0.5, 1 + 0.25) = (1.5,
	// 1.25), giving 1 + 3 + 5 = 9.
	EXPECT_FLOAT_EQ(fluid->advect(storage.data(), 2, 1, 0.5f, -0.25f, 1.0f), 1.0f + 2.0f * 1.5f + 4.0f * 1.25f);
}

TEST(kxHfFluidCollisionShape, BoxBoundsTheTransformedCornersAndTheShapeIsInert)
{
	std::unique_ptr<kxHfFluid> fluid = makeFluid(0.5f, 10, 20);  // local box (0,0,0)-(5,20,10)
	kxCollisionShape* shape = fluid->getCollisionShape();

	kxTransform t;
	t.setIdentity();
	t.setOrigin(kxVector3(1, 2, 3));
	kxVector3 aabbMin, aabbMax;
	shape->getAabb(t, aabbMin, aabbMax);
	expectVector(aabbMin, 1, 2, 3);
	expectVector(aabbMax, 6, 22, 13);

	// A quarter turn about y maps (x, y, z) to (z, y, -x).
	t.setRotation(kxQuaternion(kxVector3(0, 1, 0), KX_HALF_PI));
	shape->getAabb(t, aabbMin, aabbMax);
	// The local ranges x 0..5 and z 0..10 become x 0..10 and z -5..0. Setting the rotation keeps
	// the origin (1, 2, 3), so the box runs from x 1 to 11 and from z -2 to 3.
	expectVector(aabbMin, 1, 2, -2, 1e-5f);
	expectVector(aabbMax, 11, 22, 3, 1e-5f);

	// An eighth turn about x maps (y, z) to s (y - z, y + z), s = 1/sqrt(2):
	// the 20 by 10 rectangle spans 30 s in both directions.
	t.setIdentity();
	t.setRotation(kxQuaternion(kxVector3(1, 0, 0), KX_PI / 4));
	shape->getAabb(t, aabbMin, aabbMax);
	const float s = std::sqrt(0.5f);
	expectVector(aabbMin, 0, -10 * s, 0, 1e-4f);
	expectVector(aabbMax, 5, 20 * s, 30 * s, 1e-4f);

	// Scaling is ignored and reads back as one. The inertia call leaves its output argument as it
	// was, so a caller must not expect it to be filled in; 7, 8, 9 are marker values that would
	// show a write.
	shape->setLocalScaling(kxVector3(2, 3, 4));
	expectVector(shape->getLocalScaling(), 1, 1, 1);
	kxVector3 inertia(7, 8, 9);
	shape->calculateLocalInertia(1, inertia);
	expectVector(inertia, 7, 8, 9);
	TriangleRecorder recorder;
	static_cast<kxConcaveShape*>(shape)->processAllTriangles(&recorder, kHugeMin, kHugeMax);
	EXPECT_TRUE(recorder.m_triangles.empty());
}

TEST(kxHfFluid, GroundWalkCoversEveryCellButTheLowRing)
{
	const int w = 7, l = 5;
	const kxScalar cw = 0.5f;
	std::unique_ptr<kxHfFluid> fluid = makeFluid(cw, w, l);
	for (int j = 0; j < l; j++)
		for (int i = 0; i < w; i++)
			fluid->getGroundArray()[fluid->arrayIndex(i, j)] = kxScalar(10 * i + j);
	// The expected ground vertex at node (a, b). The height 10 a + b differs for every node of
	// this grid, so a triangle built from a wrong node cannot pass by chance.
	auto P = [&](int a, int b) { return kxVector3(cw * a, kxScalar(10 * a + b), cw * b); };

	// The whole grid, and boxes far beyond it, give the same 2 (w-2)(l-2) triangles.
	const std::pair<kxVector3, kxVector3> boxes[] = {
		{kxVector3(0, 0, 0), kxVector3(w * cw, 20, l * cw)},
		{kHugeMin, kHugeMax},
	};
	for (const auto& box : boxes)
	{
		TriangleRecorder recorder;
		fluid->foreachGroundTriangle(&recorder, box.first, box.second);
		// For 7 x 5 nodes this is 2 * 5 * 3 = 30 triangles: columns 1 to 5 and rows 1 to 3.
		ASSERT_EQ(recorder.m_triangles.size(), size_t(2 * (w - 2) * (l - 2)));
		std::set<std::pair<int, int>> cells;
		// The two triangles of a cell must arrive one after the other, so the loop reads them in
		// pairs and both must carry the same column and row.
		for (size_t t = 0; t < recorder.m_triangles.size(); t += 2)
		{
			const RecordedTriangle& a = recorder.m_triangles[t];
			const RecordedTriangle& b = recorder.m_triangles[t + 1];
			const int i = a.part, j = a.index;
			EXPECT_EQ(b.part, i);
			EXPECT_EQ(b.index, j);
			cells.insert({i, j});
			// The triangles share the diagonal from (i, j + 1) to (i + 1, j), and with this corner
			// order both have normals pointing up (+y). Reordering the corners would flip them.
			const kxVector3 expectedA[3] = {P(i, j), P(i, j + 1), P(i + 1, j)};
			const kxVector3 expectedB[3] = {P(i + 1, j), P(i, j + 1), P(i + 1, j + 1)};
			for (int c = 0; c < 3; c++)
			{
				EXPECT_TRUE(a.corner[c] == expectedA[c]) << i << "," << j << " corner " << c;
				EXPECT_TRUE(b.corner[c] == expectedB[c]) << i << "," << j << " corner " << c;
			}
		}
		// 15 pairs and 15 distinct cells together mean that no cell is repeated. The set sorts by
		// column, then row, so its first and last entries are the two extreme corners of the walk.
		EXPECT_EQ(cells.size(), size_t((w - 2) * (l - 2)));
		EXPECT_EQ(cells.begin()->first, 1);
		EXPECT_EQ(cells.begin()->second, 1);
		EXPECT_EQ(cells.rbegin()->first, w - 2);
		EXPECT_EQ(cells.rbegin()->second, l - 2);
	}

	// A box reaching into negative coordinates still starts at (1, 1). Its
	// maximum (1.1, 0.6) is grid (2.2, 1.2): columns below 3, rows below 2.
	TriangleRecorder recorder;
	fluid->foreachGroundTriangle(&recorder, kxVector3(-5, 0, -5), kxVector3(1.1f, 0, 0.6f));
	ASSERT_EQ(recorder.m_triangles.size(), 4u);  // cells (1, 1) and (2, 1)
	EXPECT_EQ(recorder.m_triangles[0].part, 1);
	EXPECT_EQ(recorder.m_triangles[0].index, 1);
	EXPECT_EQ(recorder.m_triangles[2].part, 2);
	EXPECT_EQ(recorder.m_triangles[2].index, 1);

	// A box wholly outside the grid gives nothing.
	TriangleRecorder none;
	fluid->foreachGroundTriangle(&none, kxVector3(-5, 0, -5), kxVector3(-1, 0, -1));
	fluid->foreachGroundTriangle(&none, kxVector3(100, 0, 100), kHugeMax);
	EXPECT_TRUE(none.m_triangles.empty());
}

TEST(kxHfFluid, SurfaceWalkIgnoresTheBoxMaximumAndSkipsDryCells)
{
	// A 3 x 3 fluid has one cell, (1, 1); with a box of +-1e18 it must give
	// exactly its two triangles (no out-of-range conversion of the bounds).
	{
		std::unique_ptr<kxHfFluid> fluid = makeFluid(1.0f, 3, 3);
		for (int k = 0; k < 9; k++)
			fluid->setFluidHeight(k, 1.0f + kxScalar(k));
		TriangleRecorder recorder;
		fluid->foreachSurfaceTriangle(&recorder, kHugeMin, kHugeMax);
		ASSERT_EQ(recorder.m_triangles.size(), 2u);
		// Cell (1, 1) starts at node 1 + 1 * 3 = 4, whose height is 1 + 4 = 5; its far corner is
		// node 8 with height 9.
		EXPECT_TRUE(recorder.m_triangles[0].corner[0] == kxVector3(1, 5, 1));
		EXPECT_TRUE(recorder.m_triangles[1].corner[2] == kxVector3(2, 9, 2));
	}

	const int w = 6, l = 5;
	std::unique_ptr<kxHfFluid> fluid = makeFluid(1.0f, w, l);
	for (int k = 0; k < w * l; k++)
		fluid->setFluidHeight(k, 1.0f);
	// Only the flag is cleared and the depth stays 1, so this shows that the walk judges dryness
	// by the flag.
	fluid->getFlagsArray()[fluid->arrayIndex(2, 2)] = 0;
	fluid->getFlagsArray()[fluid->arrayIndex(4, 3)] = 0;

	// The box maximum below the box minimum does not limit the walk.
	TriangleRecorder recorder;
	fluid->foreachSurfaceTriangle(&recorder, kxVector3(2.5f, 0, 1), kxVector3(-100, -100, -100));
	std::set<std::pair<int, int>> cells;
	for (const RecordedTriangle& t : recorder.m_triangles)
		cells.insert({t.part, t.index});
	// Columns 2..4, rows 1..3, minus the two dry cells.
	EXPECT_EQ(recorder.m_triangles.size(), size_t(2 * (3 * 3 - 2)));
	EXPECT_EQ(cells.count({2, 2}), 0u);
	EXPECT_EQ(cells.count({4, 3}), 0u);
	// Reaching column 4 = w - 2 with a box maximum of -100 shows that the maximum is not used,
	// while the missing (1, 1) below shows that the minimum is: x 2.5 starts the walk at column 2.
	EXPECT_EQ(cells.count({4, 1}), 1u);
	EXPECT_EQ(cells.count({1, 1}), 0u);
}

TEST(kxHfFluid, ColumnWalkStopsOneCellShortOfTheFarRingAndOnRequest)
{
	const int w = 7, l = 6;
	std::unique_ptr<kxHfFluid> fluid = makeFluid(0.5f, w, l);
	for (int k = 0; k < w * l; k++)
		fluid->setFluidHeight(k, 1.0f);
	fluid->getFlagsArray()[fluid->arrayIndex(2, 1)] = 0;

	ColumnRecorder all;
	fluid->foreachFluidColumn(&all, kHugeMin, kHugeMax);
	// Columns 1..w-3, rows 1..l-3, columns outer, rows inner; the dry one skipped.
	std::vector<std::pair<int, int>> expected;
	for (int i = 1; i <= w - 3; i++)
		for (int j = 1; j <= l - 3; j++)
			if (!(i == 2 && j == 1))
				expected.push_back({i, j});
	// Comparing whole vectors checks the visiting order as well as the set of columns, and the
	// early stop below depends on that order.
	EXPECT_EQ(all.m_columns, expected);

	ColumnRecorder stopping(3);
	fluid->foreachFluidColumn(&stopping, kHugeMin, kHugeMax);
	ASSERT_EQ(stopping.m_columns.size(), 3u);
	// Rows run innermost, so the first three visits are (1, 1), (1, 2), (1, 3), and nothing may
	// follow the call that returned false.
	EXPECT_EQ(stopping.m_columns.back(), std::make_pair(1, 3));

	// A box from (1, 0.5) to (2.5, 1.2), grid (2, 1) to (5, 2.4): i up to
	// min(w-2, 5+1) - 1 = 4, j up to min(l-2, 2+1) - 1 = 2.
	ColumnRecorder boxed;
	fluid->foreachFluidColumn(&boxed, kxVector3(1.0f, 0, 0.5f), kxVector3(2.5f, 0, 1.2f));
	// (2, 1) lies inside the box but was dried above, so the list begins with (2, 2).
	const std::vector<std::pair<int, int>> expectedBoxed = {{2, 2}, {3, 1}, {3, 2}, {4, 1}, {4, 2}};
	EXPECT_EQ(boxed.m_columns, expectedBoxed);
}

TEST(kxHfFluid, StateHashIsFnv1aOverTheHeightBytes)
{
	// A 1 x 1 surface whose float bytes spell "abcd" hashes like that string.
	std::unique_ptr<kxHfFluid> fluid = makeFluid(1.0f, 1, 1);
	const uint32_t bits = 0x64636261u;  // 'a' 'b' 'c' 'd' in little-endian order
	kxScalar depth;
	std::memcpy(&depth, &bits, sizeof depth);
	// The ground is zero, so the surface is 0 + depth and keeps exactly these bits.
	fluid->setFluidHeight(0, depth);
	EXPECT_EQ(fluid->hashState(), kxStringHash("abcd"));

	std::unique_ptr<kxHfFluid> a = makeFluid(0.5f, 8, 8);
	std::unique_ptr<kxHfFluid> b = makeFluid(0.5f, 8, 8);
	for (int k = 0; k < 64; k++)
	{
		a->setFluidHeight(k, 1.0f + 0.01f * k);
		b->setFluidHeight(k, 1.0f + 0.01f * k);
	}
	EXPECT_EQ(a->hashState(), b->hashState());
	const int k = b->arrayIndex(5, 6);
	// Moves one surface value, about 1.53, to the next float up. That single-bit step must already
	// change the hash. It is written straight into the height array, leaving the depth alone.
	b->getHeightArray()[k] = std::nextafter(b->getHeightArray()[k], 10.0f);
	EXPECT_NE(a->hashState(), b->hashState());
}

namespace
{
int gValidateFailures = 0;
// Stands in for the assertion handler and only counts, so a failed KX_VALIDATE can be observed.
void countFailure(const char* /*condition*/, const char* /*file*/, int /*line*/) { gValidateFailures++; }
}  // namespace

TEST(kxHfFluid, ValidatorCatchesEachBrokenInvariant)
{
	// A prepared, stepped pool over uneven ground is valid; each breakage
	// below is caught, and KX_VALIDATE reports it where assertions are on.
	auto makeValid = []
	{
		std::unique_ptr<kxHfFluid> fluid = makeFluid(0.5f, 8, 7);
		for (int k = 0; k < 8 * 7; k++)
		{
			fluid->getGroundArray()[k] = 0.25f * (k % 3);
			fluid->setFluidHeight(k, k % 5 == 0 ? 0.0f : 1.0f);
		}
		// The fluid is prepared after the columns are set and before the first step, so the steps
		// start from the finished ground and depths.
		fluid->prep();
		// Stepping prints too. This capture can open here because the one inside makeFluid has
		// already ended.
		testing::internal::CaptureStdout();
		for (int n = 0; n < 5; n++)
			fluid->predictMotion(1.0f / 60);
		testing::internal::GetCapturedStdout();
		return fluid;
	};
	ASSERT_TRUE(makeValid()->validate());

	// Node (3, 2), away from the border. As a constant with a known value it can be used in the
	// lambdas below without being captured, which is what lets them convert to plain function
	// pointers.
	const int interior = 3 + 2 * 8;
	const struct
	{
		const char* what;
		void (*breakIt)(kxHfFluid& fluid);
	} breakages[] = {
		{"flag 2", [](kxHfFluid& f) { f.getFlagsArray()[interior] = 2; }},
		{"dry with a fill ratio",
		 [](kxHfFluid& f)
		 {
			 f.getFlagsArray()[interior] = 0;
			 const_cast<kxScalar*>(f.getFillRatioArray())[interior] = 0.5f;
		 }},
		{"fill ratio above 1", [](kxHfFluid& f) { const_cast<kxScalar*>(f.getFillRatioArray())[0] = 1.5f; }},
		{"NaN depth", [](kxHfFluid& f) { f.getEtaArray()[0] = std::numeric_limits<kxScalar>::quiet_NaN(); }},
		{"infinite velocity",
		 [](kxHfFluid& f) { f.getVelocityVArray()[5] = std::numeric_limits<kxScalar>::infinity(); }},
		{"surface off ground + depth", [](kxHfFluid& f) { f.getHeightArray()[interior] += 0.5f; }},
	};
	const kxAssertHandler previous = kxSetAssertHandler(countFailure);
	for (const auto& b : breakages)
	{
		SCOPED_TRACE(b.what);
		// Each breakage gets a fresh valid fluid, so a failure comes from that one change and not
		// from an earlier one.
		std::unique_ptr<kxHfFluid> fluid = makeValid();
		b.breakIt(*fluid);
		EXPECT_FALSE(fluid->validate());
		gValidateFailures = 0;
		KX_VALIDATE(fluid->validate());
		// Exactly one report is expected where assertions are enabled, and none where they are
		// not.
		EXPECT_EQ(gValidateFailures, kxAssertsEnabled() ? 1 : 0);
	}
	// The handler is global, so it is put back for the tests that follow. The loop uses EXPECT
	// rather than ASSERT, so a failed check there does not return before this line.
	kxSetAssertHandler(previous);
}
