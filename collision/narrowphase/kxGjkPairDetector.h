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
// handed to the penetration-depth solver. Short-lived, on the caller's stack;
// not reentrant because the simplex solver is shared.
class kxGjkPairDetector : public kxDiscreteCollisionDetectorInterface
{
public:
	// Why the last iteration stopped (getDegenerateSimplex).
	enum StopCode
	{
		STOP_ITERATION_LIMIT = 0,     // ran out of iterations: no valid result
		STOP_ALREADY_IN_SIMPLEX = 1,  // the new support vertex was already known
		STOP_NO_PROGRESS = 2,         // the new vertex lies no closer to the origin
		STOP_CLOSEST_FAILED = 3,      // the simplex solver found no closest point
		STOP_TINY_AXIS = 5,           // finished with an almost zero separating axis
		STOP_ORIGIN_REACHED = 6,      // the cores touch or overlap
		STOP_BEYOND_MAX_DISTANCE = 10,// separated farther than the caller cares about
		STOP_CONVERGED = 11,          // relative progress below the tolerance
		STOP_DISTANCE_STALLED = 12,   // the distance stopped shrinking
		STOP_FULL_SIMPLEX = 13        // four vertices: the origin is enclosed
	};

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
	kxScalar getCachedSeparatingDistance() const { return m_cachedSeparatingDistance; }

	// Work on the cores only: report the distance between the cores.
	void setIgnoreMargin(bool ignoreMargin) { m_ignoreMargin = ignoreMargin; }
	void setCatchDegeneracies(int catchDegeneracies) { m_catchDegeneracies = catchDegeneracies; }

	int getCurIter() const { return m_curIter; }
	// A StopCode.
	int getDegenerateSimplex() const { return m_degenerateSimplex; }

private:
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
	int m_catchDegeneracies;
	kxScalar m_cachedSeparatingDistance;
	int m_curIter;
	int m_degenerateSimplex;
};

#endif
