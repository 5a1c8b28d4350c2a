#ifndef KX_CONVEX_PENETRATION_DEPTH_SOLVER_H
#define KX_CONVEX_PENETRATION_DEPTH_SOLVER_H

#include "foundation/kxScalar.h"
#include "foundation/kxVector3.h"
#include "foundation/kxTransform.h"

class kxVoronoiSimplexSolver;
class kxConvexShape;
class kxIDebugDraw;
class kxStackAlloc;

// Direction and depth of minimum translation for two overlapping convex
// shapes, with witness points on both (world frame of the given transforms).
class kxConvexPenetrationDepthSolver
{
public:
	KX_DECLARE_ALIGNED_ALLOCATOR()

	virtual ~kxConvexPenetrationDepthSolver() {}

	// True with the penetration witnesses and direction v when the shapes
	// overlap. False otherwise; a solver may then still have written separated
	// closest points and their axis into the outputs. v is a unit direction
	// in the frame of the transforms (from B towards A).
	virtual bool calcPenDepth(kxVoronoiSimplexSolver& simplexSolver, const kxConvexShape* convexA,
							  const kxConvexShape* convexB, const kxTransform& transA, const kxTransform& transB,
							  kxVector3& v, kxVector3& pa, kxVector3& pb, kxIDebugDraw* debugDraw,
							  kxStackAlloc* stackAlloc) = 0;
};

#endif
