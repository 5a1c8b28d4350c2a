// Voxelisation of buoyant shapes against lattice facts that follow from the
// geometry alone, and the forwarding of bounds and mass properties.

#include <gtest/gtest.h>

#include <algorithm>

#include "collision/shapes/kxBoxShape.h"
#include "collision/shapes/kxCylinderShape.h"
#include "collision/shapes/kxSphereShape.h"
#include "foundation/kxAlignedAllocator.h"
#include "foundation/kxQuaternion.h"
#include "fluid/kxHfFluidBuoyantConvexShape.h"

namespace
{
// The lattice coordinate of step n along one axis, computed as the shape does.
float latticeCoordinate(float minimum, float radius, float gap, int n)
{
	return minimum + radius * float(2 * n) + gap * float(n);
}

int outstandingBlocks() { return gNumAlignedAllocs - gNumAlignedFree; }
}  // namespace

TEST(kxHfFluidBuoyantConvexShape, BoxFillingItsBoundsGetsEveryLatticePoint)
{
	kxBoxShape box(kxVector3(1, 1, 1));
	kxHfFluidBuoyantConvexShape buoyant(&box);
	buoyant.generateShape(0.25f, 0.05f);

	ASSERT_EQ(buoyant.getNumVoxels(), 64);
	EXPECT_FLOAT_EQ(buoyant.getVoxelRadius(), 0.25f);
	EXPECT_FLOAT_EQ(buoyant.getVolumePerVoxel(), 0.25f * 0.25f * 0.25f * 4.1887903f);
	EXPECT_NEAR(buoyant.getTotalVolume(), 4.1887903f, 1e-5f);

	// Lattice order: x outermost, z innermost, coordinates -1, -0.45, 0.1, 0.65.
	const float coords[4] = {-1.0f, -0.45f, 0.1f, 0.65f};
	const kxVector3* voxels = buoyant.getVoxelPositionsArray();
	for (int a = 0; a < 4; a++)
		for (int b = 0; b < 4; b++)
			for (int c = 0; c < 4; c++)
			{
				const kxVector3& p = voxels[(a * 4 + b) * 4 + c];
				EXPECT_NEAR(p.x(), coords[a], 1e-6f);
				EXPECT_NEAR(p.y(), coords[b], 1e-6f);
				EXPECT_NEAR(p.z(), coords[c], 1e-6f);
				EXPECT_EQ(p.w(), 0.0f);
			}
}

TEST(kxHfFluidBuoyantConvexShape, SphereKeepsExactlyTheLatticePointsCloserThanOnePlusRadius)
{
	// (voxel radius, gap): lattices whose points all lie at least 0.01 away
	// from the distance 1 + r, so the boolean test has a clear answer everywhere.
	const float cases[][2] = {{0.25f, 0.05f}, {0.3f, 0.02f}, {0.1f, 0.05f}};
	for (const auto& params : cases)
	{
		const float r = params[0];
		const float s = params[1];
		SCOPED_TRACE(testing::Message() << "radius " << r << " gap " << s);

		kxSphereShape sphere(1.0f);
		kxHfFluidBuoyantConvexShape buoyant(&sphere);
		buoyant.generateShape(r, s);

		int expected = 0;
		int next = 0;
		const kxVector3* voxels = buoyant.getVoxelPositionsArray();
		const float limit2 = (1.0f + r) * (1.0f + r);
		for (int a = 0; a < 32; a++)
			for (int b = 0; b < 32; b++)
				for (int c = 0; c < 32; c++)
				{
					const kxVector3 p(latticeCoordinate(-1, r, s, a), latticeCoordinate(-1, r, s, b),
									  latticeCoordinate(-1, r, s, c));
					if (p.x() > 1 || p.y() > 1 || p.z() > 1)
						continue;
					if (p.length2() >= limit2)
						continue;
					expected++;
					ASSERT_LT(next, buoyant.getNumVoxels());
					EXPECT_NEAR((voxels[next] - p).length(), 0.0f, 1e-6f);
					next++;
				}
		EXPECT_EQ(buoyant.getNumVoxels(), expected);
		EXPECT_GT(expected, 0);
	}
}

TEST(kxHfFluidBuoyantConvexShape, LongShapeIsVoxelisedOnlyOverTheFirstThirtyTwoSteps)
{
	// Box 24 long in x, 1 x 1 across: 32 steps of 0.55 cover 17.05 (the last
	// lattice point) of it; across, the points -0.5 and 0.05 fit, 0.6 does not.
	kxBoxShape box(kxVector3(12, 0.5f, 0.5f));
	kxHfFluidBuoyantConvexShape buoyant(&box);
	buoyant.generateShape(0.25f, 0.05f);

	ASSERT_EQ(buoyant.getNumVoxels(), 32 * 2 * 2);
	float maxX = -1e30f;
	for (int i = 0; i < buoyant.getNumVoxels(); i++)
		maxX = std::max(maxX, buoyant.getVoxelPositionsArray()[i].x());
	EXPECT_NEAR(maxX, -12.0f + 31 * 0.55f, 1e-5f);
	EXPECT_LT(maxX, -12.0f + 17.6f);
}

TEST(kxHfFluidBuoyantConvexShape, ForwardsBoundsMarginScalingAndInertiaToTheWrappedShape)
{
	kxCylinderShape cylinder(kxVector3(0.5f, 1.0f, 0.5f));
	kxHfFluidBuoyantConvexShape buoyant(&cylinder);

	EXPECT_EQ(buoyant.getShapeType(), SHAPE_HF_FLUID_BUOYANT_CONVEX);
	EXPECT_STREQ(buoyant.getName(), "HF_FLUID_BUOYANT_CONVEX_SHAPE");
	EXPECT_EQ(buoyant.getUserPointer(), nullptr);
	EXPECT_FALSE(buoyant.isConvex());
	EXPECT_FLOAT_EQ(buoyant.getFloatyness(), 1.5f);
	EXPECT_EQ(buoyant.getConvexShape(), &cylinder);

	// Never generated: no voxels, no volume.
	EXPECT_EQ(buoyant.getNumVoxels(), 0);
	EXPECT_EQ(buoyant.getVoxelPositionsArray(), nullptr);
	EXPECT_EQ(buoyant.getTotalVolume(), 0.0f);

	kxVector3 inertiaWrapped, inertiaBuoyant;
	cylinder.calculateLocalInertia(3.0f, inertiaWrapped);
	buoyant.calculateLocalInertia(3.0f, inertiaBuoyant);
	EXPECT_EQ(inertiaBuoyant.x(), inertiaWrapped.x());
	EXPECT_EQ(inertiaBuoyant.y(), inertiaWrapped.y());
	EXPECT_EQ(inertiaBuoyant.z(), inertiaWrapped.z());

	const kxTransform placed(kxQuaternion(kxVector3(0, 0, 1), 0.7f), kxVector3(1, 2, 3));
	kxVector3 minW, maxW, minB, maxB;
	cylinder.getAabb(placed, minW, maxW);
	buoyant.getAabb(placed, minB, maxB);
	EXPECT_EQ((minB - minW).length2(), 0.0f);
	EXPECT_EQ((maxB - maxW).length2(), 0.0f);

	buoyant.setMargin(0.02f);
	EXPECT_FLOAT_EQ(cylinder.getMargin(), 0.02f);
	EXPECT_FLOAT_EQ(buoyant.getMargin(), 0.02f);
	buoyant.setLocalScaling(kxVector3(2, 1, 2));
	EXPECT_FLOAT_EQ(cylinder.getLocalScaling().x(), 2.0f);
	EXPECT_EQ(&buoyant.getLocalScaling(), &cylinder.getLocalScaling());
}

TEST(kxHfFluidBuoyantConvexShape, RegeneratingReleasesThePreviousVoxels)
{
	const int before = outstandingBlocks();
	{
		kxSphereShape sphere(1.0f);
		kxHfFluidBuoyantConvexShape buoyant(&sphere);
		buoyant.generateShape(0.25f, 0.05f);
		const int firstCount = buoyant.getNumVoxels();
		// The voxels and their cells.
		const int held = outstandingBlocks() - before;
		EXPECT_GT(held, 0);

		buoyant.generateShape(0.5f, 0.0f);
		EXPECT_EQ(outstandingBlocks(), before + held);
		EXPECT_NE(buoyant.getNumVoxels(), firstCount);
		EXPECT_FLOAT_EQ(buoyant.getVoxelRadius(), 0.5f);

		// Lattice -1, 0, 1 per axis: 27 points, of which the eight corners lie
		// at sqrt(3) > 1.5 from the centre.
		EXPECT_EQ(buoyant.getNumVoxels(), 27 - 8);
	}
	EXPECT_EQ(outstandingBlocks(), before);
}
