#ifndef KX_CONVEX_CONVEX_ALGORITHM_H
#define KX_CONVEX_CONVEX_ALGORITHM_H

#include "collision/dispatch/kxActivatingCollisionAlgorithm.h"
#include "collision/dispatch/kxCollisionAlgorithmCreateFunc.h"

class kxVoronoiSimplexSolver;
class kxConvexPenetrationDepthSolver;

// Turns the continuous time-of-impact query of convex pairs off when set.
extern bool disableCcd;

// Any two convex shapes without a dedicated algorithm: one closest-point
// query per step (GJK, with the penetration solver for overlaps) feeds at most
// one point into the pair's persistent manifold, which gathers points over
// steps. Optionally, extra queries with one shape slightly tilted about the
// contact normal collect more points at once (perturbation). The manifold is
// either shared (given by a parent algorithm, never released here) or created
// on first use and owned.
class kxConvexConvexAlgorithm : public kxActivatingCollisionAlgorithm
{
	kxVoronoiSimplexSolver* m_simplexSolver;
	kxConvexPenetrationDepthSolver* m_pdSolver;
	bool m_ownManifold;
	kxPersistentManifold* m_manifoldPtr;
	bool m_lowLevelOfDetail;
	int m_numPerturbationIterations;
	// The perturbed queries run only while the manifold holds fewer points than this.
	int m_minimumPointsPerturbationThreshold;

public:
	kxConvexConvexAlgorithm(kxPersistentManifold* mf, const kxCollisionAlgorithmConstructionInfo& ci,
							const kxCollisionObjectWrapper* body0Wrap, const kxCollisionObjectWrapper* body1Wrap,
							kxVoronoiSimplexSolver* simplexSolver, kxConvexPenetrationDepthSolver* pdSolver,
							int numPerturbationIterations, int minimumPointsPerturbationThreshold);
	~kxConvexConvexAlgorithm() override;

	void processCollision(const kxCollisionObjectWrapper* body0Wrap, const kxCollisionObjectWrapper* body1Wrap,
						  const kxDispatcherInfo& dispatchInfo, kxManifoldResult* resultOut) override;
	// Swept-sphere approximation: each body's shape is cast against a sphere of
	// the other body's swept-sphere radius over the step's motion. Lowers the
	// bodies' hit fractions; 1 when neither moved beyond its motion threshold.
	kxScalar calculateTimeOfImpact(kxCollisionObject* body0, kxCollisionObject* body1,
								   const kxDispatcherInfo& dispatchInfo, kxManifoldResult* resultOut) override;
	void getAllContactManifolds(kxManifoldArray& manifoldArray) override;

	// Stored only; nothing reads it.
	void setLowLevelOfDetail(bool useLowLevel) { m_lowLevelOfDetail = useLowLevel; }

	struct CreateFunc : public kxCollisionAlgorithmCreateFunc
	{
		kxVoronoiSimplexSolver* m_simplexSolver;
		kxConvexPenetrationDepthSolver* m_pdSolver;
		int m_numPerturbationIterations;
		int m_minimumPointsPerturbationThreshold;

		CreateFunc(kxVoronoiSimplexSolver* simplexSolver, kxConvexPenetrationDepthSolver* pdSolver);
		~CreateFunc() override {}

		kxCollisionAlgorithm* CreateCollisionAlgorithm(kxCollisionAlgorithmConstructionInfo& ci,
													   const kxCollisionObjectWrapper* body0Wrap,
													   const kxCollisionObjectWrapper* body1Wrap) override;
	};
};

#endif
