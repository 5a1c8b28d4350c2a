#ifndef KX_GJK_CONVEX_CAST_H
#define KX_GJK_CONVEX_CAST_H

#include "collision/narrowphase/kxConvexCast.h"

class kxConvexShape;
class kxVoronoiSimplexSolver;

// Translation-only cast that advances along the relative motion by the
// distance of repeated closest-point queries (no penetration solver) until
// the shapes are within 0.001 of each other.
class kxGjkConvexCast : public kxConvexCast
{
public:
	kxGjkConvexCast(const kxConvexShape* convexA, const kxConvexShape* convexB, kxVoronoiSimplexSolver* simplexSolver);

	bool calcTimeOfImpact(const kxTransform& fromA, const kxTransform& toA, const kxTransform& fromB,
						  const kxTransform& toB, CastResult& result) override;

private:
	kxVoronoiSimplexSolver* m_simplexSolver;
	const kxConvexShape* m_convexA;
	const kxConvexShape* m_convexB;
};

#endif
