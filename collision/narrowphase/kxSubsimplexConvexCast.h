#ifndef KX_SUBSIMPLEX_CONVEX_CAST_H
#define KX_SUBSIMPLEX_CONVEX_CAST_H

#include "collision/narrowphase/kxConvexCast.h"

class kxConvexShape;
class kxVoronoiSimplexSolver;

// A ray cast of the relative motion against the Minkowski difference A - B,
// GJK style: translation only (both shapes keep the bases of their start
// poses). Used for ray tests and swept spheres against triangles.
class kxSubsimplexConvexCast : public kxConvexCast
{
public:
	kxSubsimplexConvexCast(const kxConvexShape* shapeA, const kxConvexShape* shapeB,
						   kxVoronoiSimplexSolver* simplexSolver);

	bool calcTimeOfImpact(const kxTransform& fromA, const kxTransform& toA, const kxTransform& fromB,
						  const kxTransform& toB, CastResult& result) override;

private:
	kxVoronoiSimplexSolver* m_simplexSolver;
	const kxConvexShape* m_convexA;
	const kxConvexShape* m_convexB;
};

#endif
