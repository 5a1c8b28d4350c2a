/*
 * Sweeps one convex shape past a single triangle per call and passes a usable hit on to reportHit.
 * The triangle shape, solvers and caster are built afresh on the stack, so only the members set up
 * by the constructor carry over between triangles. m_hitFraction is read here but not lowered, and
 * the value reportHit returns is not used.
 */
#include "collision/narrowphase/kxTriangleConvexcastCallback.h"

#include "collision/narrowphase/kxContinuousConvexCollision.h"
#include "collision/narrowphase/kxConvexCast.h"
#include "collision/narrowphase/kxGjkEpaPenetrationDepthSolver.h"
#include "collision/shapes/kxTriangleShape.h"
#include "collision/narrowphase/kxVoronoiSimplexSolver.h"

namespace
{
const kxScalar kSimplexEqualVertexThreshold = kxScalar(0.0001);
// Hits whose normal is this short (squared) carry no usable direction.
const kxScalar kMinNormalLength2 = kxScalar(0.0001);
}  // namespace

kxTriangleConvexcastCallback::kxTriangleConvexcastCallback(const kxConvexShape* convexShape,
														   const kxTransform& convexShapeFrom,
														   const kxTransform& convexShapeTo,
														   const kxTransform& triangleToWorld,
														   kxScalar triangleCollisionMargin)
	: m_convexShape(convexShape),
	  m_convexShapeFrom(convexShapeFrom),
	  m_convexShapeTo(convexShapeTo),
	  m_triangleToWorld(triangleToWorld),
	  m_hitFraction(kxScalar(1)),
	  m_triangleCollisionMargin(triangleCollisionMargin),
	  m_allowedPenetration(kxScalar(0))
{
}

void kxTriangleConvexcastCallback::processTriangle(kxVector3* triangle, int partId, int triangleIndex)
{
	kxTriangleShape triangleShape(triangle[0], triangle[1], triangle[2]);
	triangleShape.setMargin(m_triangleCollisionMargin);

	kxVoronoiSimplexSolver simplexSolver;
	simplexSolver.setEqualVertexThreshold(kSimplexEqualVertexThreshold);
	kxGjkEpaPenetrationDepthSolver gjkEpaPenetrationSolver;
	kxContinuousConvexCollision convexCaster(m_convexShape, &triangleShape, &simplexSolver, &gjkEpaPenetrationSolver);

	kxConvexCast::CastResult castResult;
	castResult.m_fraction = kxScalar(1);
	castResult.m_allowedPenetration = m_allowedPenetration;
	// The triangle gets the same pose at both ends, so it stands still and the whole motion is the
	// convex shape's.
	if (convexCaster.calcTimeOfImpact(m_convexShapeFrom, m_convexShapeTo, m_triangleToWorld, m_triangleToWorld,
									  castResult))
	{
		// The comparison is strict: with m_hitFraction at 1, a hit at 0.4 is reported and one at
		// exactly 1 is not.
		if (castResult.m_normal.length2() > kMinNormalLength2 && castResult.m_fraction < m_hitFraction)
		{
			castResult.m_normal.normalize();
			reportHit(castResult.m_normal, castResult.m_hitPoint, castResult.m_fraction, partId, triangleIndex);
		}
	}
}
