#include "collision/narrowphase/kxSubsimplexConvexCast.h"

#include "collision/shapes/kxConvexShape.h"
#include "collision/narrowphase/kxVoronoiSimplexSolver.h"

namespace
{
const int kMaxIterations = 32;
// The search stops once the difference is this close (squared) to the ray point.
const kxScalar kDistanceTolerance2 = kxScalar(0.0001);
}  // namespace

kxSubsimplexConvexCast::kxSubsimplexConvexCast(const kxConvexShape* shapeA, const kxConvexShape* shapeB,
											   kxVoronoiSimplexSolver* simplexSolver)
	: m_simplexSolver(simplexSolver), m_convexA(shapeA), m_convexB(shapeB)
{
}

bool kxSubsimplexConvexCast::calcTimeOfImpact(const kxTransform& fromA, const kxTransform& toA,
											  const kxTransform& fromB, const kxTransform& toB, CastResult& result)
{
	m_simplexSolver->reset();

	const kxVector3 linVelA = toA.getOrigin() - fromA.getOrigin();
	const kxVector3 linVelB = toB.getOrigin() - fromB.getOrigin();
	// Motion of A relative to B over the whole cast.
	const kxVector3 r = linVelA - linVelB;

	kxScalar lambda = kxScalar(0);
	kxTransform interpolatedTransA = fromA;
	kxTransform interpolatedTransB = fromB;

	// Directions go into each shape's frame (vector * basis = basis^T * vector).
	kxVector3 supVertexA = fromA(m_convexA->localGetSupportingVertex(-r * fromA.getBasis()));
	kxVector3 supVertexB = fromB(m_convexB->localGetSupportingVertex(r * fromB.getBasis()));
	kxVector3 v = supVertexA - supVertexB;
	kxVector3 n(kxScalar(0), kxScalar(0), kxScalar(0));
	kxScalar dist2 = v.length2();

	int maxIter = kMaxIterations;
	while (dist2 > kDistanceTolerance2 && maxIter--)
	{
		supVertexA = interpolatedTransA(m_convexA->localGetSupportingVertex(-v * interpolatedTransA.getBasis()));
		supVertexB = interpolatedTransB(m_convexB->localGetSupportingVertex(v * interpolatedTransB.getBasis()));
		const kxVector3 w = supVertexA - supVertexB;

		if (lambda > kxScalar(1))
			return false;

		const kxScalar VdotW = v.dot(w);
		if (VdotW > kxScalar(0))
		{
			// v separates the shapes: advance along the motion to the plane
			// through w, unless the motion does not close in along v.
			const kxScalar VdotR = v.dot(r);
			if (VdotR >= -KX_EPSILON2)
				return false;
			lambda = lambda - VdotW / VdotR;
			interpolatedTransA.getOrigin().setInterpolate3(fromA.getOrigin(), toA.getOrigin(), lambda);
			interpolatedTransB.getOrigin().setInterpolate3(fromB.getOrigin(), toB.getOrigin(), lambda);
			n = v;
		}

		if (!m_simplexSolver->inSimplex(w))
			m_simplexSolver->addVertex(w, supVertexA, supVertexB);
		if (m_simplexSolver->closest(v))
			dist2 = v.length2();
		else
			dist2 = kxScalar(0);
	}

	// The last pass can step lambda past the end of the motion (a search
	// direction almost perpendicular to it makes the step huge) and then
	// stop: the shapes do not meet within this motion.
	if (lambda > kxScalar(1))
		return false;

	kxVector3 normal(kxScalar(0), kxScalar(0), kxScalar(0));
	if (n.length2() >= KX_EPSILON2)
		normal = n.normalized();

	// A hit must approach along its normal by more than the tolerated overlap.
	if (normal.dot(r) >= -result.m_allowedPenetration)
		return false;

	result.m_fraction = lambda;
	result.m_normal = normal;
	kxVector3 hitA;
	kxVector3 hitB;
	m_simplexSolver->compute_points(hitA, hitB);
	result.m_hitPoint = hitB;
	return true;
}
