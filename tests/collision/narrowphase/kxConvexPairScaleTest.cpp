/*
 * Checks the size measured for single convex shapes, then the power-of-two scale that a pair takes
 * from the smaller of its two sizes.
 */
#include "collision/narrowphase/kxConvexPairScale.h"
#include "collision/shapes/kxBoxShape.h"
#include "collision/shapes/kxCylinderShapeZ.h"
#include "collision/shapes/kxSphereShape.h"
#include "collision/shapes/kxTriangleShape.h"

#include <gtest/gtest.h>

TEST(kxConvexPairScale, SizesAreTheSmallestOuterHalfExtent)
{
	const kxBoxShape box(kxVector3(3, 0.5f, 2));
	const kxCylinderShapeZ cylinder(kxVector3(0.75f, 0.75f, 4));  // radius 0.75, half height 4
	const kxSphereShape sphere(0.3f);
	// Corners 3 from their centroid (0, 0, 0), margin 0.04.
	const kxTriangleShape triangle(kxVector3(3, 0, 0), kxVector3(-1.5f, 2.598076f, 0), kxVector3(-1.5f, -2.598076f, 0));
	EXPECT_FLOAT_EQ(kxConvexShapeSize(&box), 0.5f);
	EXPECT_FLOAT_EQ(kxConvexShapeSize(&cylinder), 0.75f);
	EXPECT_FLOAT_EQ(kxConvexShapeSize(&sphere), 0.3f);
	// The triangle is flat in z, yet its size is not near zero: corner distance 3 plus margin
	// 0.04.
	EXPECT_NEAR(kxConvexShapeSize(&triangle), 3.04f, 1e-5f);
}

TEST(kxConvexPairScale, ThePowerOfTwoNearestTheSmallerSize)
{
	// Spheres of radius r have size r. Nearest in ratio: the switch from
	// 2^k to 2^(k+1) is at 2^k sqrt 2.
	struct Case
	{
		kxScalar smaller, larger, scale;
	};
	// 100 lies above 64 sqrt 2 = 90.5, so it goes up to 128. A zero size yields to the other
	// shape's: 3 exceeds 2 sqrt 2, giving 4; two zeros give 1. The last two rows pin the limits
	// 2^-20 and 2^20.
	const Case cases[] = {{1, 1, 1},
						  {1.41f, 5, 1},
						  {1.415f, 5, 2},
						  {0.7072f, 1, 1},
						  {0.7071f, 1, 0.5f},
						  {0.01f, 1, 0.0078125f},
						  {100, 200, 128},
						  {0, 3, 4},
						  {0, 0, 1},
						  {1e-9f, 1, 1.0f / 1048576},
						  {1e9f, 1e9f, 1048576}};
	for (const Case& c : cases)
	{
		const kxSphereShape a(c.smaller), b(c.larger);
		// Powers of two are exact in binary floating point, so no tolerance is needed.
		EXPECT_EQ(kxConvexPairScale(&a, &b), c.scale) << c.smaller << " " << c.larger;
		// Swapping the shapes must not change the scale.
		EXPECT_EQ(kxConvexPairScale(&b, &a), c.scale) << c.smaller << " " << c.larger;
	}
}
