#ifndef KX_CONVEX_PAIR_SCALE_H
#define KX_CONVEX_PAIR_SCALE_H

#include "foundation/kxScalar.h"

class kxConvexShape;

// Size of a convex shape for the narrowphase's tolerances: its largest outer
// half extent (margin included); a sphere's radius; a triangle's largest
// distance from a corner to its centroid; other shapes their angular motion
// disc.
kxScalar kxConvexShapeSize(const kxConvexShape* shape);

// Length scale of a pair for the narrowphase's tolerances, which are written
// for shapes of unit size and scaled by this (lengths) or its square (squared
// lengths): the power of two nearest to the smaller size of the two (a size
// of zero, as a point has, does not count). A power of two keeps scaled
// tolerances exact, and pairs of unit size keep the unit values.
kxScalar kxConvexPairScale(const kxConvexShape* shapeA, const kxConvexShape* shapeB);

#endif
