#ifndef KX_CONVEX_CONVEX_ALGORITHM_H
#define KX_CONVEX_CONVEX_ALGORITHM_H

#include "collision/dispatch/kxActivatingCollisionAlgorithm.h"
#include "collision/dispatch/kxCollisionAlgorithmCreateFunc.h"
#include "collision/narrowphase/kxDiscreteCollisionDetectorInterface.h"
#include "collision/narrowphase/kxGjkEpa2.h"

class kxVoronoiSimplexSolver;
class kxConvexPenetrationDepthSolver;
class kxConvexShape;

// Turns the continuous time-of-impact query of convex pairs off when set.
extern bool disableCcd;

// Any two convex shapes without a dedicated algorithm: one closest-point
// query per step feeds at most one point into the pair's persistent manifold,
// which gathers points over steps. The query is in closed form for a sphere
// against a box or a cylinder (kxSphereConvexDetector). When one of the
// shapes is curved (neither a polytope nor a sphere) and the penetration
// solver is the GJK-EPA one, it is kxGjkEpaSolver2::ClosestPoints with the
// pair's memory (GJK from where the last query ended, and, while the shapes
// overlap, EPA from the hull an earlier query ended with); the cases it
// leaves unanswered go to the GJK pair detector started from the last
// axis. Other pairs use
// the GJK pair detector (with the penetration solver for overlaps) from its
// fixed start. Optionally, extra queries with one shape slightly tilted
// about the contact normal collect more points at once (perturbation; not for
// the closed-form pairs, whose contact is a single point). The manifold is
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
	// The normal (world, from B towards A) of the pair's last query; zero
	// before the first.
	kxVector3 m_lastSeparatingAxis;
	// Whether m_pdSolver is the GJK-EPA solver, and what the pair's last
	// query of a curved pair left for the next one.
	bool m_gjkEpa;
	kxGjkEpaSolver2::sPairMemory m_memory;

	// The perturbed queries that add points around the first one's normal.
	void addPerturbedPoints(kxDiscreteCollisionDetectorInterface::ClosestPointInput& input,
							const kxCollisionObjectWrapper* body0Wrap, const kxCollisionObjectWrapper* body1Wrap,
							const kxDispatcherInfo& dispatchInfo, kxManifoldResult* resultOut);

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

	// The query processCollision makes, reported to out: shape A at
	// input.m_transformA, B at input.m_transformB, points closer than the
	// input's maximum distance. True when it was the closed form. Keeps what
	// the next call starts from.
	bool closestPoints(const kxConvexShape* shapeA, const kxConvexShape* shapeB,
					   const kxDiscreteCollisionDetectorInterface::ClosestPointInput& input,
					   kxDiscreteCollisionDetectorInterface::Result& out, kxIDebugDraw* debugDraw);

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
