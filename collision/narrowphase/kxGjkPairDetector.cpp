#include "collision/narrowphase/kxGjkPairDetector.h"
#include "collision/shapes/kxConvexShape.h"
#include "collision/narrowphase/kxVoronoiSimplexSolver.h"
#include "collision/narrowphase/kxConvexPenetrationDepthSolver.h"

int gNumGjkChecks = 0;
int gNumDeepPenetrationChecks = 0;

// Relative tolerance (squared) of the termination tests.
static const kxScalar kxGjkRelError2 = kxScalar(1.0e-6);
static const int kxGjkMaxIterations = 1000;
// Below this squared axis length the result counts as degenerate.
static const kxScalar kxGjkTinyAxis2 = kxScalar(0.0001);
// Cores closer than this with a degenerate result are re-checked by the penetration solver.
static const kxScalar kxGjkDegenerateTouchDistance = kxScalar(0.01);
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
	  m_catchDegeneracies(1),
	  m_cachedSeparatingDistance(kxScalar(0)),
	  m_curIter(0),
	  m_degenerateSimplex(STOP_ITERATION_LIMIT)
{
}

void kxGjkPairDetector::getClosestPoints(const ClosestPointInput& input, Result& output, kxIDebugDraw* debugDraw,
										 bool /*swapResults*/)
{
	getClosestPointsNonVirtual(input, output, debugDraw);
}

void kxGjkPairDetector::getClosestPointsNonVirtual(const ClosestPointInput& input, Result& output,
												   kxIDebugDraw* debugDraw)
{
	m_cachedSeparatingDistance = kxScalar(0);

	kxScalar distance = kxScalar(0);
	kxVector3 normalInB;
	// Only the point on B is reported; the point on A follows from the normal and distance.
	kxVector3 pointOnA, pointOnB;

	// Work around the midpoint of the two origins to keep coordinates small.
	kxTransform localTransA = input.m_transformA;
	kxTransform localTransB = input.m_transformB;
	const kxVector3 positionOffset = (localTransA.getOrigin() + localTransB.getOrigin()) * kxScalar(0.5);
	localTransA.getOrigin() -= positionOffset;
	localTransB.getOrigin() -= positionOffset;

	const bool check2d = kxIsPlanarType(m_shapeTypeA) && kxIsPlanarType(m_shapeTypeB);

	kxScalar marginA = m_marginA;
	kxScalar marginB = m_marginB;
	gNumGjkChecks++;
	if (m_ignoreMargin)
	{
		marginA = kxScalar(0);
		marginB = kxScalar(0);
	}

	m_curIter = 0;
	m_cachedSeparatingAxis.setValue(kxScalar(0), kxScalar(1), kxScalar(0));

	bool isValid = false;
	bool checkSimplex = false;
	m_degenerateSimplex = STOP_ITERATION_LIMIT;

	kxScalar squaredDistance = KX_LARGE_FLOAT;
	const kxScalar margin = marginA + marginB;

	m_simplexSolver->reset();

	for (;;)
	{
		// Support of the difference A - B against the axis v = (closest on A) - (closest on B).
		const kxVector3 separatingAxisInA = (-m_cachedSeparatingAxis) * localTransA.getBasis();
		const kxVector3 separatingAxisInB = m_cachedSeparatingAxis * localTransB.getBasis();
		const kxVector3 pInA = m_minkowskiA->localGetSupportVertexWithoutMarginNonVirtual(separatingAxisInA);
		const kxVector3 qInB = m_minkowskiB->localGetSupportVertexWithoutMarginNonVirtual(separatingAxisInB);
		kxVector3 pWorld = localTransA(pInA);
		kxVector3 qWorld = localTransB(qInB);
		if (check2d)
		{
			pWorld[2] = kxScalar(0);
			qWorld[2] = kxScalar(0);
		}
		const kxVector3 w = pWorld - qWorld;
		const kxScalar delta = m_cachedSeparatingAxis.dot(w);

		// A separating plane at a distance beyond the caller's interest.
		if (delta > kxScalar(0) && delta * delta > squaredDistance * input.m_maximumDistanceSquared)
		{
			m_degenerateSimplex = STOP_BEYOND_MAX_DISTANCE;
			checkSimplex = true;
			break;
		}
		if (m_simplexSolver->inSimplex(w))
		{
			m_degenerateSimplex = STOP_ALREADY_IN_SIMPLEX;
			checkSimplex = true;
			break;
		}
		// The new vertex brings the distance bound no closer (relative tolerance).
		const kxScalar f0 = squaredDistance - delta;
		const kxScalar f1 = squaredDistance * kxGjkRelError2;
		if (f0 <= f1)
		{
			m_degenerateSimplex = f0 <= kxScalar(0) ? STOP_NO_PROGRESS : STOP_CONVERGED;
			checkSimplex = true;
			break;
		}

		m_simplexSolver->addVertex(w, pWorld, qWorld);
		kxVector3 newCachedSeparatingAxis;
		if (!m_simplexSolver->closest(newCachedSeparatingAxis))
		{
			m_degenerateSimplex = STOP_CLOSEST_FAILED;
			checkSimplex = true;
			break;
		}
		if (newCachedSeparatingAxis.length2() < kxGjkRelError2)
		{
			m_cachedSeparatingAxis = newCachedSeparatingAxis;
			m_degenerateSimplex = STOP_ORIGIN_REACHED;
			checkSimplex = true;
			break;
		}

		const kxScalar previousSquaredDistance = squaredDistance;
		squaredDistance = newCachedSeparatingAxis.length2();
		if (previousSquaredDistance - squaredDistance <= KX_EPSILON * previousSquaredDistance)
		{
			// Keeps the previous axis, which belongs to the points just computed.
			m_degenerateSimplex = STOP_DISTANCE_STALLED;
			checkSimplex = true;
			break;
		}

		m_cachedSeparatingAxis = newCachedSeparatingAxis;
		if (m_curIter++ > kxGjkMaxIterations)
			break;
		if (m_simplexSolver->fullSimplex())
		{
			m_degenerateSimplex = STOP_FULL_SIMPLEX;
			break;
		}
	}

	if (checkSimplex)
	{
		m_simplexSolver->compute_points(pointOnA, pointOnB);
		normalInB = m_cachedSeparatingAxis;
		const kxScalar lenSqr = m_cachedSeparatingAxis.length2();
		if (lenSqr < kxGjkTinyAxis2)
			m_degenerateSimplex = STOP_TINY_AXIS;
		if (lenSqr > KX_EPSILON2)
		{
			// Move B's core point out to its surface along the axis.
			const kxScalar rlen = kxScalar(1) / kxSqrt(lenSqr);
			normalInB *= rlen;
			const kxScalar s = kxSqrt(squaredDistance);
			pointOnB += m_cachedSeparatingAxis * (marginB / s);
			distance = (kxScalar(1) / rlen) - margin;
			isValid = true;
		}
	}

	const bool catchDegeneratePenetrationCase = m_catchDegeneracies && m_penetrationDepthSolver &&
												m_degenerateSimplex &&
												(distance + margin) < kxGjkDegenerateTouchDistance;

	if ((!isValid || catchDegeneratePenetrationCase) && m_penetrationDepthSolver)
	{
		kxVector3 tmpPointOnA, tmpPointOnB;
		gNumDeepPenetrationChecks++;
		m_cachedSeparatingAxis.setZero();

		const bool isValid2 = m_penetrationDepthSolver->calcPenDepth(*m_simplexSolver, m_minkowskiA, m_minkowskiB,
																	 localTransA, localTransB, m_cachedSeparatingAxis,
																	 tmpPointOnA, tmpPointOnB, debugDraw,
																	 input.m_stackAlloc);
		if (isValid2)
		{
			kxVector3 tmpNormalInB = tmpPointOnB - tmpPointOnA;
			kxScalar lenSqr = tmpNormalInB.length2();
			if (lenSqr <= KX_EPSILON2)
			{
				tmpNormalInB = m_cachedSeparatingAxis;
				lenSqr = m_cachedSeparatingAxis.length2();
			}
			if (lenSqr > KX_EPSILON2)
			{
				tmpNormalInB /= kxSqrt(lenSqr);
				const kxScalar distance2 = -(tmpPointOnA - tmpPointOnB).length();
				if (!isValid || distance2 < distance)
				{
					distance = distance2;
					pointOnB = tmpPointOnB;
					normalInB = tmpNormalInB;
					isValid = true;
				}
			}
		}
		else if (m_cachedSeparatingAxis.length2() > kxScalar(0))
		{
			// The solver found the cores separated after all: use its closest points.
			const kxScalar distance2 = (tmpPointOnA - tmpPointOnB).length() - margin;
			if (!isValid || distance2 < distance)
			{
				distance = distance2;
				pointOnB = tmpPointOnB + m_cachedSeparatingAxis * marginB;
				normalInB = m_cachedSeparatingAxis.normalized();
				isValid = true;
			}
		}
	}

	if (isValid && (distance < kxScalar(0) || distance * distance < input.m_maximumDistanceSquared))
	{
		m_cachedSeparatingAxis = normalInB;
		m_cachedSeparatingDistance = distance;
		output.addContactPoint(normalInB, pointOnB + positionOffset, distance);
	}
}
