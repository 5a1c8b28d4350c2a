#include "collision/narrowphase/kxContinuousConvexCollision.h"

#include "foundation/kxIDebugDraw.h"
#include "foundation/kxTransformUtil.h"
#include "collision/shapes/kxConvexShape.h"
#include "collision/narrowphase/kxGjkPairDetector.h"
#include "collision/narrowphase/kxPointCollector.h"
#include "collision/narrowphase/kxVoronoiSimplexSolver.h"

namespace
{
const int kMaxIterations = 64;
// Distance at which the shapes count as touching.
const kxScalar kContactRadius = kxScalar(0.001);
// Debug markers: the current closest point (white) and A's advanced origin (red).
const kxScalar kMarkerRadius = kxScalar(0.2);
}  // namespace

kxContinuousConvexCollision::kxContinuousConvexCollision(const kxConvexShape* shapeA, const kxConvexShape* shapeB,
														 kxVoronoiSimplexSolver* simplexSolver,
														 kxConvexPenetrationDepthSolver* penetrationDepthSolver)
	: m_simplexSolver(simplexSolver),
	  m_penetrationDepthSolver(penetrationDepthSolver),
	  m_convexA(shapeA),
	  m_convexB(shapeB)
{
}

void kxContinuousConvexCollision::computeClosestPoints(const kxTransform& transA, const kxTransform& transB,
													   kxPointCollector& pointCollector)
{
	m_simplexSolver->reset();
	kxGjkPairDetector gjk(m_convexA, m_convexB, m_convexA->getShapeType(), m_convexB->getShapeType(),
						  m_convexA->getMargin(), m_convexB->getMargin(), m_simplexSolver, m_penetrationDepthSolver);
	kxGjkPairDetector::ClosestPointInput input;
	input.m_transformA = transA;
	input.m_transformB = transB;
	gjk.getClosestPoints(input, pointCollector, nullptr);
}

bool kxContinuousConvexCollision::calcTimeOfImpact(const kxTransform& fromA, const kxTransform& toA,
												   const kxTransform& fromB, const kxTransform& toB, CastResult& result)
{
	// Constant velocities that carry each shape from its start to its end pose in unit time.
	kxVector3 linVelA;
	kxVector3 angVelA;
	kxVector3 linVelB;
	kxVector3 angVelB;
	kxTransformUtil::calculateVelocity(fromA, toA, kxScalar(1), linVelA, angVelA);
	kxTransformUtil::calculateVelocity(fromB, toB, kxScalar(1), linVelB, angVelB);

	// Rotation moves no surface point faster than |omega| times its distance from the origin.
	const kxScalar boundingRadiusA = m_convexA->getAngularMotionDisc();
	const kxScalar boundingRadiusB = m_convexB->getAngularMotionDisc();
	const kxScalar maxAngularProjectedVelocity =
		angVelA.length() * boundingRadiusA + angVelB.length() * boundingRadiusB;
	const kxVector3 relLinVel = linVelB - linVelA;
	if (relLinVel.length() + maxAngularProjectedVelocity == kxScalar(0))
		return false;

	kxScalar lambda = kxScalar(0);
	kxScalar lastLambda = lambda;
	kxVector3 n;
	kxVector3 c;
	kxScalar dist;
	{
		kxPointCollector pointCollector;
		computeClosestPoints(fromA, fromB, pointCollector);
		if (!pointCollector.m_hasResult)
			return false;
		c = pointCollector.m_pointInWorld;
		dist = pointCollector.m_distance + result.m_allowedPenetration;
		n = pointCollector.m_normalOnBInWorld;
	}

	// n points from B towards A: a positive relLinVel . n closes the gap.
	if (relLinVel.dot(n) + maxAngularProjectedVelocity <= KX_EPSILON)
		return false;

	int numIter = 0;
	while (dist > kContactRadius)
	{
		if (result.m_debugDrawer)
			result.m_debugDrawer->drawSphere(c, kMarkerRadius, kxVector3(1, 1, 1));

		const kxScalar approachSpeedBound = relLinVel.dot(n) + maxAngularProjectedVelocity;
		if (approachSpeedBound <= KX_EPSILON)
			return false;

		// No point gets closer faster than the bound, so advancing by this much
		// never skips the first contact.
		lambda = lambda + dist / approachSpeedBound;
		if (lambda > kxScalar(1) || lambda < kxScalar(0) || lambda <= lastLambda)
			return false;
		lastLambda = lambda;

		kxTransform interpolatedTransA;
		kxTransform interpolatedTransB;
		kxTransformUtil::integrate(fromA, linVelA, angVelA, lambda, interpolatedTransA);
		kxTransformUtil::integrate(fromB, linVelB, angVelB, lambda, interpolatedTransB);
		if (result.m_debugDrawer)
			result.m_debugDrawer->drawSphere(interpolatedTransA.getOrigin(), kMarkerRadius, kxVector3(1, 0, 0));
		result.DebugDraw(lambda);

		kxPointCollector pointCollector;
		computeClosestPoints(interpolatedTransA, interpolatedTransB, pointCollector);
		if (!pointCollector.m_hasResult)
		{
			result.reportFailure(-1, numIter);
			return false;
		}
		dist = pointCollector.m_distance + result.m_allowedPenetration;
		c = pointCollector.m_pointInWorld;
		n = pointCollector.m_normalOnBInWorld;

		if (++numIter > kMaxIterations)
		{
			result.reportFailure(-2, numIter);
			return false;
		}
	}

	result.m_fraction = lambda;
	result.m_normal = n;
	result.m_hitPoint = c;
	return true;
}
