// Pairs the narrowphase fuzz target (tests/fuzz/narrowphase_fuzz.cpp) found
// to break a query, kept with the exact floats it printed so each stays
// fixed. The inputs themselves are in tests/fuzz/corpus/narrowphase/.

#include <gtest/gtest.h>

#include "collision/shapes/kxBoxShape.h"
#include "collision/shapes/kxSphereShape.h"
#include "collision/narrowphase/kxSubsimplexConvexCast.h"
#include "collision/narrowphase/kxVoronoiSimplexSolver.h"

namespace
{
kxTransform pose(kxScalar xx, kxScalar xy, kxScalar xz, kxScalar yx, kxScalar yy, kxScalar yz, kxScalar zx, kxScalar zy,
				 kxScalar zz, const kxVector3& origin)
{
	return kxTransform(kxMatrix3x3(xx, xy, xz, yx, yy, yz, zx, zy, zz), origin);
}
}  // namespace

// A point swept past a large rotated box while the box moves away. One
// search direction is almost perpendicular to the relative motion
// (v.r = -2.4e-4 against |v||r| of about 800), so the step along it carries
// lambda to about 1e5; that pass also ends the loop, and the cast used to
// report a hit at fraction 101425, far beyond the end of the motion.
TEST(kxNarrowphaseFuzzCases, SubsimplexCastNeverHitsBeyondTheMotion)
{
	const kxSphereShape point(0);
	kxBoxShape box(kxVector3(19.8808212f, 14.0266771f, 10.1526289f));
	box.setMargin(0.0178497527f);
	// The cast ignores rotation, so the end poses keep the start bases.
	const kxTransform fromA =
		pose(-0.214128256f, 0.367823243f, 0.904906213f, 0.478477955f, -0.768145084f, 0.425455362f, 0.851591527f,
			 0.524079621f, -0.0115139484f, kxVector3(30.3978271f, -11.4360504f, 31.2123718f));
	const kxTransform fromB =
		pose(-0.44547534f, 0.568937302f, 0.691275716f, 0.732806325f, -0.211868405f, 0.646611691f, 0.514340997f,
			 0.794620752f, -0.322538733f, kxVector3(59.3759308f, -14.0257568f, 61.1812744f));
	const kxTransform toA(fromA.getBasis(), kxVector3(68.9035034f, -59.8447075f, -9.83263397f));
	const kxTransform toB(fromB.getBasis(), kxVector3(-40.6240692f, -114.025757f, -38.8187256f));

	kxVoronoiSimplexSolver simplex;
	kxSubsimplexConvexCast cast(&point, &box, &simplex);
	kxConvexCast::CastResult result;
	result.m_fraction = 1;
	// The point passes the box at no less than 4.97 (sampling the motion in
	// steps of 5e-6): there is nothing to hit.
	EXPECT_FALSE(cast.calcTimeOfImpact(fromA, toA, fromB, toB, result)) << "fraction " << result.m_fraction;
}
