#include "collision/narrowphase/kxGjkEpaPenetrationDepthSolver.h"
#include "collision/narrowphase/kxGjkEpa2.h"

bool kxGjkEpaPenetrationDepthSolver::calcPenDepth(kxVoronoiSimplexSolver&, const kxConvexShape* convexA,
												  const kxConvexShape* convexB, const kxTransform& transA,
												  const kxTransform& transB, kxVector3& v, kxVector3& wWitnessOnA,
												  kxVector3& wWitnessOnB, kxIDebugDraw*, kxStackAlloc*)
{
	// Start the search along the line between the two origins.
	const kxVector3 guessVector(transA.getOrigin() - transB.getOrigin());
	kxGjkEpaSolver2::sResults results;

	if (kxGjkEpaSolver2::Penetration(convexA, transA, convexB, transB, guessVector, results))
	{
		wWitnessOnA = results.witnesses[0];
		wWitnessOnB = results.witnesses[1];
		v = results.normal;
		return true;
	}
	if (kxGjkEpaSolver2::Distance(convexA, transA, convexB, transB, guessVector, results))
	{
		wWitnessOnA = results.witnesses[0];
		wWitnessOnB = results.witnesses[1];
		v = results.normal;
	}
	return false;
}
