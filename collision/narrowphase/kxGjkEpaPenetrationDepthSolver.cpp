#include "collision/narrowphase/kxGjkEpaPenetrationDepthSolver.h"
#include "collision/narrowphase/kxGjkEpa2.h"
#include "collision/narrowphase/kxConvexPairScale.h"
#include "collision/narrowphase/kxVoronoiSimplexSolver.h"

bool kxGjkEpaPenetrationDepthSolver::calcPenDepth(kxVoronoiSimplexSolver& simplexSolver, const kxConvexShape* convexA,
												  const kxConvexShape* convexB, const kxTransform& transA,
												  const kxTransform& transB, kxVector3& v, kxVector3& wWitnessOnA,
												  kxVector3& wWitnessOnB, kxIDebugDraw*, kxStackAlloc*)
{
	// Start the search along the line between the two origins.
	const kxVector3 guessVector(transA.getOrigin() - transB.getOrigin());
	kxGjkEpaSolver2::sResults results;
	// The solver's normal is in A's frame; v is a world direction.
	auto take = [&]()
	{
		wWitnessOnA = results.witnesses[0];
		wWitnessOnB = results.witnesses[1];
		v = transA.getBasis() * results.normal;
	};

	// A GJK run on the cores that ended at the origin leaves a simplex
	// around it for EPA to start from.
	kxVector3 closest;
	simplexSolver.backup_closest(closest);
	const kxScalar reached = gjkepa2_impl::GJK_MIN_DISTANCE * kxConvexPairScale(convexA, convexB);
	if (simplexSolver.numVertices() >= 2 && closest.length2() <= reached * reached)
	{
		kxVector3 onA[4], onB[4], w[4], directions[4];
		const int count = simplexSolver.getSimplex(onA, onB, w);
		simplexSolver.getSimplexDirections(directions);
		if (kxGjkEpaSolver2::PenetrationFromSimplex(convexA, transA, convexB, transB, onA, onB, directions, count,
													guessVector, results))
		{
			take();
			return true;
		}
	}
	if (kxGjkEpaSolver2::Penetration(convexA, transA, convexB, transB, guessVector, results))
	{
		take();
		return true;
	}
	if (kxGjkEpaSolver2::Distance(convexA, transA, convexB, transB, guessVector, results))
		take();
	return false;
}
