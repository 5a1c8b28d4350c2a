#include "collision/narrowphase/kxGjkConvexCast.h"

#include "collision/shapes/kxConvexShape.h"
#include "collision/narrowphase/kxGjkPairDetector.h"
#include "collision/narrowphase/kxPointCollector.h"
#include "collision/narrowphase/kxVoronoiSimplexSolver.h"

namespace
{
const int kMaxIterations = 32;
// Distance at which the shapes count as touching.
const kxScalar kContactRadius = kxScalar(0.001);
}  // namespace

kxGjkConvexCast::kxGjkConvexCast(const kxConvexShape* convexA, const kxConvexShape* convexB,
								 kxVoronoiSimplexSolver* simplexSolver)
	: m_simplexSolver(simplexSolver), m_convexA(convexA), m_convexB(convexB)
{
}

bool kxGjkConvexCast::calcTimeOfImpact(const kxTransform& fromA, const kxTransform& toA, const kxTransform& fromB,
									   const kxTransform& toB, CastResult& result)
{
	m_simplexSolver->reset();

	// Motion of A relative to B over the whole cast.
	const kxVector3 r = (toA.getOrigin() - fromA.getOrigin()) - (toB.getOrigin() - fromB.getOrigin());
	kxScalar lambda = kxScalar(0);
	kxScalar lastLambda = kxScalar(0);

	// One collector for every query of the cast, never reset: it holds the
	// smallest distance reported so far.
	kxPointCollector pointCollector;
	kxGjkPairDetector gjk(m_convexA, m_convexB, m_simplexSolver, nullptr);
	kxGjkPairDetector::ClosestPointInput input;
	input.m_transformA = fromA;
	input.m_transformB = fromB;
	gjk.getClosestPoints(input, pointCollector, nullptr);
	if (!pointCollector.m_hasResult)
		return false;

	kxScalar dist = pointCollector.m_distance;
	kxVector3 n = pointCollector.m_normalOnBInWorld;
	kxVector3 c = pointCollector.m_pointInWorld;

	int numIter = 0;
	while (dist > kContactRadius)
	{
		if (++numIter > kMaxIterations)
			return false;

		// Advance by the distance over the approach speed along the normal
		// (n points from B towards A, so an approach has r . n < 0).
		lambda = lambda - dist / r.dot(n);
		if (lambda > kxScalar(1) || lambda < kxScalar(0) || lambda <= lastLambda)
			return false;
		lastLambda = lambda;

		result.DebugDraw(lambda);
		input.m_transformA.getOrigin().setInterpolate3(fromA.getOrigin(), toA.getOrigin(), lambda);
		input.m_transformB.getOrigin().setInterpolate3(fromB.getOrigin(), toB.getOrigin(), lambda);

		gjk.getClosestPoints(input, pointCollector, nullptr);
		if (!pointCollector.m_hasResult)
			return false;
		if (pointCollector.m_distance < kxScalar(0))
		{
			result.m_fraction = lastLambda;
			result.m_normal = pointCollector.m_normalOnBInWorld;
			result.m_hitPoint = pointCollector.m_pointInWorld;
			return true;
		}
		c = pointCollector.m_pointInWorld;
		n = pointCollector.m_normalOnBInWorld;
		dist = pointCollector.m_distance;
	}

	// Touching, but not closing in along the normal: no hit.
	if (n.dot(r) >= -result.m_allowedPenetration)
		return false;

	result.m_fraction = lambda;
	result.m_normal = n;
	result.m_hitPoint = c;
	return true;
}
