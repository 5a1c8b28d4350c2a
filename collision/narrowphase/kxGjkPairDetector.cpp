#include "collision/narrowphase/kxGjkPairDetector.h"
#include "collision/shapes/kxConvexShape.h"
#include "collision/narrowphase/kxVoronoiSimplexSolver.h"
#include "collision/narrowphase/kxConvexPenetrationDepthSolver.h"
#include "collision/narrowphase/kxConvexPairScale.h"
#include "collision/narrowphase/kxFinitePose.h"
#include "foundation/kxAssert.h"

int gNumGjkChecks = 0;
int gNumDeepPenetrationChecks = 0;

static const int kxGjkMaxIterations = 1000;
// The tolerances below are for shapes of unit size and are scaled with the
// pair (kxConvexPairScale): lengths by the scale, squared lengths by its square.
// Squared length of the closest point of the simplex below which the cores
// count as touching or overlapping.
static const kxScalar kxGjkOriginReached2 = kxScalar(1.0e-6);
// Below this squared axis length the result counts as degenerate.
static const kxScalar kxGjkTinyAxis2 = kxScalar(0.0001);
// Squared lengths below this are too short to normalise.
static const kxScalar kxGjkZeroLength2 = KX_EPSILON2;
// Reserved planar convex kinds; a pair of them is solved in the z = 0 plane.
static const int kxShapeConvex2d = 17;
static const int kxShapeBox2d = 18;

static bool kxIsPlanarType(int shapeType) { return shapeType == kxShapeConvex2d || shapeType == kxShapeBox2d; }

kxGjkPairDetector::kxGjkPairDetector(const kxConvexShape* objectA, const kxConvexShape* objectB,
									 kxVoronoiSimplexSolver* simplexSolver,
									 kxConvexPenetrationDepthSolver* penetrationDepthSolver)
	: kxGjkPairDetector(objectA, objectB, objectA->getShapeType(), objectB->getShapeType(), objectA->getMargin(),
						objectB->getMargin(), simplexSolver, penetrationDepthSolver)
{
}

kxGjkPairDetector::kxGjkPairDetector(const kxConvexShape* objectA, const kxConvexShape* objectB, int shapeTypeA,
									 int shapeTypeB, kxScalar marginA, kxScalar marginB,
									 kxVoronoiSimplexSolver* simplexSolver,
									 kxConvexPenetrationDepthSolver* penetrationDepthSolver)
	: m_cachedSeparatingAxis(kxScalar(0), kxScalar(1), kxScalar(0)),
	  m_penetrationDepthSolver(penetrationDepthSolver),
	  m_simplexSolver(simplexSolver),
	  m_minkowskiA(objectA),
	  m_minkowskiB(objectB),
	  m_shapeTypeA(shapeTypeA),
	  m_shapeTypeB(shapeTypeB),
	  m_marginA(marginA),
	  m_marginB(marginB),
	  m_ignoreMargin(false),
	  m_warmStart(false),
	  m_catchDegeneracies(1),
	  m_cachedSeparatingDistance(kxScalar(0)),
	  m_curIter(0),
	  m_degenerateSimplex(STOP_ITERATION_LIMIT),
	  m_lengthScale(kxScalar(1))
{
}

void kxGjkPairDetector::getClosestPoints(const ClosestPointInput& input, Result& output, kxIDebugDraw* debugDraw,
										 bool /*swapResults*/)
{
	getClosestPointsNonVirtual(input, output, debugDraw);
}

// The closest points found so far: the unit normal from B towards A, the
// point on B's surface (offset frame) and the signed distance.
struct kxGjkPairDetector::ClosestPoint
{
	bool valid = false;
	kxScalar distance = kxScalar(0);
	kxVector3 normal;
	kxVector3 pointOnB;
};

void kxGjkPairDetector::getClosestPointsNonVirtual(const ClosestPointInput& input, Result& output,
												   kxIDebugDraw* debugDraw)
{
	m_cachedSeparatingDistance = kxScalar(0);
	gNumGjkChecks++;
	if (!kxIsFinitePose(input.m_transformA) || !kxIsFinitePose(input.m_transformB))
		return;

	// Work around the midpoint of the two origins to keep coordinates small.
	kxTransform localTransA = input.m_transformA;
	kxTransform localTransB = input.m_transformB;
	const kxVector3 positionOffset = (localTransA.getOrigin() + localTransB.getOrigin()) * kxScalar(0.5);
	localTransA.getOrigin() -= positionOffset;
	localTransB.getOrigin() -= positionOffset;

	const bool check2d = kxIsPlanarType(m_shapeTypeA) && kxIsPlanarType(m_shapeTypeB);

	kxScalar marginA = m_marginA;
	kxScalar marginB = m_marginB;
	if (m_ignoreMargin)
	{
		marginA = kxScalar(0);
		marginB = kxScalar(0);
	}
	const kxScalar margin = marginA + marginB;
	m_lengthScale = kxConvexPairScale(m_minkowskiA, m_minkowskiB);

	kxScalar squaredDistance = KX_LARGE_FLOAT;
	ClosestPoint closest;
	const IterationEnd end =
		iterate(localTransA, localTransB, check2d, input.m_maximumDistanceSquared, margin, squaredDistance);
	if (end == END_OUT_OF_RANGE)
		return;
	if (end == END_WITH_SIMPLEX)
		closestPointFromSimplex(squaredDistance, marginB, margin, closest);

	const bool catchDegeneratePenetrationCase = m_catchDegeneracies && m_penetrationDepthSolver &&
												m_degenerateSimplex &&
												(closest.distance + margin) < kDegenerateTouchDistance * m_lengthScale;
	if ((!closest.valid || catchDegeneratePenetrationCase) && m_penetrationDepthSolver)
		closestPointFromPenetrationSolver(localTransA, localTransB, marginB, margin, debugDraw, input.m_stackAlloc,
										  closest);

	if (closest.valid &&
		(closest.distance < kxScalar(0) || closest.distance * closest.distance < input.m_maximumDistanceSquared))
	{
		m_cachedSeparatingAxis = closest.normal;
		m_cachedSeparatingDistance = closest.distance;
		output.addContactPoint(closest.normal, closest.pointOnB + positionOffset, closest.distance);
	}
}

kxGjkPairDetector::IterationEnd kxGjkPairDetector::iterate(const kxTransform& localTransA,
														   const kxTransform& localTransB, bool check2d,
														   kxScalar maximumDistanceSquared, kxScalar margin,
														   kxScalar& squaredDistance)
{
	m_curIter = 0;
	const kxScalar startAxis2 = m_cachedSeparatingAxis.length2();
	if (!m_warmStart || !(startAxis2 > kxScalar(0) && startAxis2 < KX_INFINITY))
		m_cachedSeparatingAxis.setValue(kxScalar(0), kxScalar(1), kxScalar(0));
	m_degenerateSimplex = STOP_ITERATION_LIMIT;
	m_simplexSolver->reset();
	m_simplexSolver->setLengthScale(m_lengthScale * kVertexResolution);
	const kxScalar originReached2 = kxGjkOriginReached2 * m_lengthScale * m_lengthScale;
	const kxScalar range = kxSqrt(maximumDistanceSquared) + margin;

	for (;;)
	{
		// Support of the difference A - B against the axis v = (closest on A) - (closest on B).
		kxVector3 pWorld, qWorld;
		const kxVector3 w =
			supportOfDifference(-m_cachedSeparatingAxis, localTransA, localTransB, check2d, pWorld, qWorld);
		const kxScalar delta = m_cachedSeparatingAxis.dot(w);

		// The first support's plane along the start axis bounds the distance
		// from below: beyond the range no point would be reported.
		if (m_simplexSolver->emptySimplex() && delta > kxScalar(0) &&
			delta * delta > m_cachedSeparatingAxis.length2() * range * range)
		{
			m_degenerateSimplex = STOP_BEYOND_MAX_DISTANCE;
			return END_OUT_OF_RANGE;
		}
		const int stop = stopBeforeAdding(w, delta, squaredDistance, maximumDistanceSquared);
		if (stop != STOP_ITERATION_LIMIT)
		{
			m_degenerateSimplex = stop;
			return END_WITH_SIMPLEX;
		}

		// w is the support of the difference A - B along -v.
		m_simplexSolver->addVertex(w, pWorld, qWorld, -m_cachedSeparatingAxis);
		kxVector3 newCachedSeparatingAxis;
		if (!m_simplexSolver->closest(newCachedSeparatingAxis))
		{
			m_degenerateSimplex = STOP_CLOSEST_FAILED;
			return END_WITH_SIMPLEX;
		}
		if (newCachedSeparatingAxis.length2() < originReached2)
		{
			m_cachedSeparatingAxis = newCachedSeparatingAxis;
			m_degenerateSimplex = STOP_ORIGIN_REACHED;
			return END_WITH_SIMPLEX;
		}

		const kxScalar previousSquaredDistance = squaredDistance;
		squaredDistance = newCachedSeparatingAxis.length2();
		if (previousSquaredDistance - squaredDistance <= KX_EPSILON * previousSquaredDistance)
		{
			// Keeps the previous axis, which belongs to the points just computed.
			m_degenerateSimplex = STOP_DISTANCE_STALLED;
			return END_WITH_SIMPLEX;
		}

		m_cachedSeparatingAxis = newCachedSeparatingAxis;
		if (m_curIter++ > kxGjkMaxIterations)
			return END_WITHOUT_SIMPLEX;
		if (m_simplexSolver->fullSimplex())
		{
			m_degenerateSimplex = STOP_FULL_SIMPLEX;
			return END_WITHOUT_SIMPLEX;
		}
	}
}

kxVector3 kxGjkPairDetector::supportOfDifference(const kxVector3& direction, const kxTransform& localTransA,
												 const kxTransform& localTransB, bool check2d, kxVector3& pWorld,
												 kxVector3& qWorld) const
{
	const kxVector3 directionInA = direction * localTransA.getBasis();
	const kxVector3 directionInB = (-direction) * localTransB.getBasis();
	pWorld = localTransA(m_minkowskiA->localGetSupportVertexWithoutMarginNonVirtual(directionInA));
	qWorld = localTransB(m_minkowskiB->localGetSupportVertexWithoutMarginNonVirtual(directionInB));
	if (check2d)
	{
		pWorld[2] = kxScalar(0);
		qWorld[2] = kxScalar(0);
	}
	return pWorld - qWorld;
}

int kxGjkPairDetector::stopBeforeAdding(const kxVector3& w, kxScalar delta, kxScalar squaredDistance,
										kxScalar maximumDistanceSquared)
{
	// A separating plane at a distance beyond the caller's interest.
	if (delta > kxScalar(0) && delta * delta > squaredDistance * maximumDistanceSquared)
		return STOP_BEYOND_MAX_DISTANCE;
	if (m_simplexSolver->inSimplex(w))
		return STOP_ALREADY_IN_SIMPLEX;
	// The new vertex brings the distance bound no closer (relative tolerance).
	const kxScalar f0 = squaredDistance - delta;
	const kxScalar f1 = squaredDistance * kRelError2;
	if (f0 <= f1)
		return f0 <= kxScalar(0) ? STOP_NO_PROGRESS : STOP_CONVERGED;
	return STOP_ITERATION_LIMIT;
}

void kxGjkPairDetector::closestPointFromSimplex(kxScalar squaredDistance, kxScalar marginB, kxScalar margin,
												ClosestPoint& closest)
{
	kxVector3 pointOnA;
	m_simplexSolver->compute_points(pointOnA, closest.pointOnB);
	closest.normal = m_cachedSeparatingAxis;
	const kxScalar lenSqr = m_cachedSeparatingAxis.length2();
	const kxScalar scale2 = m_lengthScale * m_lengthScale;
	if (lenSqr < kxGjkTinyAxis2 * scale2)
		m_degenerateSimplex = STOP_TINY_AXIS;
	if (lenSqr > kxGjkZeroLength2 * scale2)
	{
		// Move B's core point out to its surface along the axis.
		const kxScalar rlen = kxScalar(1) / kxSqrt(lenSqr);
		closest.normal *= rlen;
		const kxScalar s = kxSqrt(squaredDistance);
		closest.pointOnB += m_cachedSeparatingAxis * (marginB / s);
		closest.distance = (kxScalar(1) / rlen) - margin;
		closest.valid = true;
	}
}

void kxGjkPairDetector::closestPointFromPenetrationSolver(const kxTransform& localTransA,
														  const kxTransform& localTransB, kxScalar marginB,
														  kxScalar margin, kxIDebugDraw* debugDraw,
														  kxStackAlloc* stackAlloc, ClosestPoint& closest)
{
	kxVector3 tmpPointOnA, tmpPointOnB;
	gNumDeepPenetrationChecks++;
	m_cachedSeparatingAxis.setZero();

	const bool isValid2 =
		m_penetrationDepthSolver->calcPenDepth(*m_simplexSolver, m_minkowskiA, m_minkowskiB, localTransA, localTransB,
											   m_cachedSeparatingAxis, tmpPointOnA, tmpPointOnB, debugDraw, stackAlloc);
	const kxScalar zeroLength2 = kxGjkZeroLength2 * m_lengthScale * m_lengthScale;
	if (isValid2)
	{
		kxVector3 tmpNormalInB = tmpPointOnB - tmpPointOnA;
		kxScalar lenSqr = tmpNormalInB.length2();
		if (lenSqr <= zeroLength2)
		{
			// The solver's axis is a unit direction.
			tmpNormalInB = m_cachedSeparatingAxis;
			lenSqr = m_cachedSeparatingAxis.length2();
		}
		if (lenSqr > zeroLength2)
		{
			tmpNormalInB /= kxSqrt(lenSqr);
			const kxScalar distance2 = -(tmpPointOnA - tmpPointOnB).length();
			if (!closest.valid || distance2 < closest.distance)
			{
				closest.distance = distance2;
				closest.pointOnB = tmpPointOnB;
				closest.normal = tmpNormalInB;
				closest.valid = true;
			}
		}
	}
	else if (m_cachedSeparatingAxis.length2() > kxScalar(0))
	{
		// The solver found the cores separated after all: use its closest points.
		const kxScalar distance2 = (tmpPointOnA - tmpPointOnB).length() - margin;
		if (!closest.valid || distance2 < closest.distance)
		{
			closest.distance = distance2;
			closest.pointOnB = tmpPointOnB + m_cachedSeparatingAxis * marginB;
			closest.normal = m_cachedSeparatingAxis.normalized();
			closest.valid = true;
		}
	}
}
