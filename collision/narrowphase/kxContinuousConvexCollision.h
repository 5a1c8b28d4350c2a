#ifndef KX_CONTINUOUS_CONVEX_COLLISION_H
#define KX_CONTINUOUS_CONVEX_COLLISION_H

#include "collision/narrowphase/kxConvexCast.h"

class kxConvexShape;
class kxVoronoiSimplexSolver;
class kxConvexPenetrationDepthSolver;
struct kxPointCollector;

// Time of impact by conservative advancement with rotation: both motions are
// turned into constant linear and angular velocities over a unit time, and
// the time advances by the current distance over an upper bound of the
// approach speed (linear along the normal plus rotation times the shapes'
// angular motion discs) until the shapes are within 0.001.
class kxContinuousConvexCollision : public kxConvexCast
{
public:
	kxContinuousConvexCollision(const kxConvexShape* shapeA, const kxConvexShape* shapeB,
								kxVoronoiSimplexSolver* simplexSolver,
								kxConvexPenetrationDepthSolver* penetrationDepthSolver);

	bool calcTimeOfImpact(const kxTransform& fromA, const kxTransform& toA, const kxTransform& fromB,
						  const kxTransform& toB, CastResult& result) override;

private:
	void computeClosestPoints(const kxTransform& transA, const kxTransform& transB, kxPointCollector& pointCollector);

	kxVoronoiSimplexSolver* m_simplexSolver;
	kxConvexPenetrationDepthSolver* m_penetrationDepthSolver;
	const kxConvexShape* m_convexA;
	const kxConvexShape* m_convexB;
};

#endif
