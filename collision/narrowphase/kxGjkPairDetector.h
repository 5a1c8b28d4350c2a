#ifndef KX_GJK_PAIR_DETECTOR_H
#define KX_GJK_PAIR_DETECTOR_H

#include "collision/narrowphase/kxDiscreteCollisionDetectorInterface.h"

class kxConvexShape;
class kxVoronoiSimplexSolver;
class kxConvexPenetrationDepthSolver;

// Number of closest-point queries run, and how many of them needed the
// penetration-depth solver. Diagnostics only.
extern int gNumGjkChecks;
extern int gNumDeepPenetrationChecks;

// Closest points between two convex shapes by GJK on their cores (support
// points without margin); the margins are added analytically at the end.
// Overlapping cores, and degenerate results of nearly touching shapes, are
// handed to the penetration-depth solver. A pose with a non-finite entry gets
// no contact at once. Short-lived, on the caller's stack; not reentrant
// because the simplex solver is shared.
class kxGjkPairDetector : public kxDiscreteCollisionDetectorInterface
{
public:
	// Why the last iteration stopped (getDegenerateSimplex).
	enum StopCode
	{
		STOP_ITERATION_LIMIT = 0,       // ran out of iterations: no valid result
		STOP_ALREADY_IN_SIMPLEX = 1,    // the new support vertex was already known
		STOP_NO_PROGRESS = 2,           // the new vertex lies no closer to the origin
		STOP_CLOSEST_FAILED = 3,        // the simplex solver found no closest point
		STOP_TINY_AXIS = 5,             // finished with an almost zero separating axis
		STOP_ORIGIN_REACHED = 6,        // the cores touch or overlap
		STOP_BEYOND_MAX_DISTANCE = 10,  // separated farther than the caller cares about
		STOP_CONVERGED = 11,            // relative progress below the tolerance
		STOP_DISTANCE_STALLED = 12,     // the distance stopped shrinking
		STOP_FULL_SIMPLEX = 13          // four vertices: the origin is enclosed
	};

	// Relative tolerance of the progress test: GJK stops once a new support
	// point lowers the squared distance by less than this fraction of it.
	static constexpr kxScalar kRelError2 = kxScalar(1.0e-6);
	// The tolerances below are for shapes of unit size and are scaled with
	// the pair (kxConvexPairScale). Cores closer than this with a degenerate
	// result are re-checked by the penetration solver.
	static constexpr kxScalar kDegenerateTouchDistance = kxScalar(0.01);
	// The simplex solver's equal-vertex threshold, a squared distance for
	// unit sizes, is applied at this fraction of the pair's size: repeated
	// support points of polytopes repeat exactly, while on curved shapes
	// successive support points converge, and a coarser test would end the
	// iteration short of the distance's accuracy.
	static constexpr kxScalar kVertexResolution = kxScalar(0.01);

	kxGjkPairDetector(const kxConvexShape* objectA, const kxConvexShape* objectB, kxVoronoiSimplexSolver* simplexSolver,
					  kxConvexPenetrationDepthSolver* penetrationDepthSolver);
	kxGjkPairDetector(const kxConvexShape* objectA, const kxConvexShape* objectB, int shapeTypeA, int shapeTypeB,
					  kxScalar marginA, kxScalar marginB, kxVoronoiSimplexSolver* simplexSolver,
					  kxConvexPenetrationDepthSolver* penetrationDepthSolver);
	~kxGjkPairDetector() override {}

	// swapResults is ignored.
	void getClosestPoints(const ClosestPointInput& input, Result& output, kxIDebugDraw* debugDraw,
						  bool swapResults = false) override;
	void getClosestPointsNonVirtual(const ClosestPointInput& input, Result& output, kxIDebugDraw* debugDraw);

	// The shapes may be replaced between calls; the margins stay those given at construction.
	void setMinkowskiA(const kxConvexShape* minkA) { m_minkowskiA = minkA; }
	void setMinkowskiB(const kxConvexShape* minkB) { m_minkowskiB = minkB; }
	void setPenetrationDepthSolver(kxConvexPenetrationDepthSolver* solver) { m_penetrationDepthSolver = solver; }

	// Unit normal (from B towards A) of the last reported point, or the last
	// search direction when nothing was reported.
	const kxVector3& getCachedSeparatingAxis() const { return m_cachedSeparatingAxis; }
	void setCachedSeparatingAxis(const kxVector3& axis) { m_cachedSeparatingAxis = axis; }
	// Off by default: each query searches from (0, 1, 0). On: from the cached
	// separating axis (a zero or non-finite one counts as (0, 1, 0)), as a
	// caller that keeps the axis of the pair's last query sets it. GJK ends
	// at the same closest points from any start; a start near the answer
	// only saves iterations.
	void setWarmStart(bool warmStart) { m_warmStart = warmStart; }
	kxScalar getCachedSeparatingDistance() const { return m_cachedSeparatingDistance; }

	// Work on the cores only: report the distance between the cores.
	void setIgnoreMargin(bool ignoreMargin) { m_ignoreMargin = ignoreMargin; }
	void setCatchDegeneracies(int catchDegeneracies) { m_catchDegeneracies = catchDegeneracies; }

	int getCurIter() const { return m_curIter; }
	// A StopCode.
	int getDegenerateSimplex() const { return m_degenerateSimplex; }

private:
	struct ClosestPoint;

	// How the GJK iteration ended: with a simplex whose closest points are
	// worth reading (the stop code says why), without one (at the iteration
	// limit or with a full simplex), or at its first support point, which
	// already put the shapes (margins included) farther apart than the
	// maximum distance.
	enum IterationEnd
	{
		END_WITH_SIMPLEX,
		END_WITHOUT_SIMPLEX,
		END_OUT_OF_RANGE
	};
	// The GJK iteration on the cores, in the offset frame.
	IterationEnd iterate(const kxTransform& localTransA, const kxTransform& localTransB, bool check2d,
						 kxScalar maximumDistanceSquared, kxScalar margin, kxScalar& squaredDistance);
	// Support point of A - B along direction (offset frame), with its points on A and B.
	kxVector3 supportOfDifference(const kxVector3& direction, const kxTransform& localTransA,
								  const kxTransform& localTransB, bool check2d, kxVector3& pWorld,
								  kxVector3& qWorld) const;
	// Termination tests on a new support point w before it joins the
	// simplex: a StopCode, or STOP_ITERATION_LIMIT to go on.
	int stopBeforeAdding(const kxVector3& w, kxScalar delta, kxScalar squaredDistance, kxScalar maximumDistanceSquared);
	// The closest points of the final simplex, moved out to the surfaces by the margins.
	void closestPointFromSimplex(kxScalar squaredDistance, kxScalar marginB, kxScalar margin, ClosestPoint& closest);
	// Asks the penetration-depth solver; keeps its answer when it is deeper
	// than the one found so far, or when there is none.
	void closestPointFromPenetrationSolver(const kxTransform& localTransA, const kxTransform& localTransB,
										   kxScalar marginB, kxScalar margin, kxIDebugDraw* debugDraw,
										   kxStackAlloc* stackAlloc, ClosestPoint& closest);

	kxVector3 m_cachedSeparatingAxis;
	kxConvexPenetrationDepthSolver* m_penetrationDepthSolver;
	kxVoronoiSimplexSolver* m_simplexSolver;
	const kxConvexShape* m_minkowskiA;
	const kxConvexShape* m_minkowskiB;
	int m_shapeTypeA;
	int m_shapeTypeB;
	kxScalar m_marginA;
	kxScalar m_marginB;
	bool m_ignoreMargin;
	bool m_warmStart;
	int m_catchDegeneracies;
	kxScalar m_cachedSeparatingDistance;
	int m_curIter;
	int m_degenerateSimplex;
	// Size of the current pair (kxConvexPairScale) that scales the tolerances.
	kxScalar m_lengthScale;
};

#endif
