#ifndef KX_GJK_EPA_PENETRATION_DEPTH_SOLVER_H
#define KX_GJK_EPA_PENETRATION_DEPTH_SOLVER_H

#include "collision/narrowphase/kxConvexPenetrationDepthSolver.h"

// Penetration depth through GJK and EPA on the shapes including their margins.
// When the given simplex solver holds a simplex around the origin (a GJK run
// on the cores that found them overlapping), EPA starts from it instead of
// from a GJK run of its own. When the shapes turn out to be separated it
// returns false but still writes the closest points of the cores and their
// unit axis.
class kxGjkEpaPenetrationDepthSolver : public kxConvexPenetrationDepthSolver
{
public:
	kxGjkEpaPenetrationDepthSolver() {}

	// The debug drawer and stack allocator are not used.
	bool calcPenDepth(kxVoronoiSimplexSolver& simplexSolver, const kxConvexShape* convexA, const kxConvexShape* convexB,
					  const kxTransform& transA, const kxTransform& transB, kxVector3& v, kxVector3& wWitnessOnA,
					  kxVector3& wWitnessOnB, kxIDebugDraw* debugDraw, kxStackAlloc* stackAlloc) override;
};

#endif
