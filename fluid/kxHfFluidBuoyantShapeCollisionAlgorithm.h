#ifndef KX_HF_FLUID_BUOYANT_SHAPE_COLLISION_ALGORITHM_H
#define KX_HF_FLUID_BUOYANT_SHAPE_COLLISION_ALGORITHM_H

#include "collision/dispatch/kxCollisionAlgorithm.h"
#include "collision/dispatch/kxCollisionAlgorithmCreateFunc.h"
#include "collision/dispatch/kxConvexConvexAlgorithm.h"

class kxVoronoiSimplexSolver;
class kxConvexPenetrationDepthSolver;

// Pair algorithm of two buoyant bodies: both wrappers are unwrapped and the
// ordinary convex-convex algorithm runs on the wrapped convex shapes, so two
// buoyant bodies touch exactly as their plain shapes would. The embedded
// algorithm owns the pair's manifold.
class kxHfFluidBuoyantShapeCollisionAlgorithm : public kxCollisionAlgorithm
{
public:
	kxHfFluidBuoyantShapeCollisionAlgorithm(const kxCollisionAlgorithmConstructionInfo& ci,
											const kxCollisionObjectWrapper* body0Wrap,
											const kxCollisionObjectWrapper* body1Wrap,
											kxVoronoiSimplexSolver* simplexSolver,
											kxConvexPenetrationDepthSolver* pdSolver);
	~kxHfFluidBuoyantShapeCollisionAlgorithm() override {}

	// Both wrappers' shapes must be kxHfFluidBuoyantConvexShape.
	void processCollision(const kxCollisionObjectWrapper* body0Wrap, const kxCollisionObjectWrapper* body1Wrap,
						  const kxDispatcherInfo& dispatchInfo, kxManifoldResult* resultOut) override;
	// The convex-convex answer for the wrapped shapes: during the query each
	// body carries its wrapped convex shape, and gets its own shape back after.
	kxScalar calculateTimeOfImpact(kxCollisionObject* body0, kxCollisionObject* body1,
								   const kxDispatcherInfo& dispatchInfo, kxManifoldResult* resultOut) override;
	void getAllContactManifolds(kxManifoldArray& manifoldArray) override;

	struct CreateFunc : public kxCollisionAlgorithmCreateFunc
	{
		kxConvexPenetrationDepthSolver* m_pdSolver;
		kxVoronoiSimplexSolver* m_simplexSolver;

		CreateFunc(kxVoronoiSimplexSolver* simplexSolver, kxConvexPenetrationDepthSolver* pdSolver)
			: m_pdSolver(pdSolver), m_simplexSolver(simplexSolver)
		{
		}

		kxCollisionAlgorithm* CreateCollisionAlgorithm(kxCollisionAlgorithmConstructionInfo& ci,
													   const kxCollisionObjectWrapper* body0Wrap,
													   const kxCollisionObjectWrapper* body1Wrap) override;
	};

private:
	const kxCollisionObject* m_collisionObject0;
	const kxCollisionObject* m_collisionObject1;
	kxConvexConvexAlgorithm m_convexConvexAlgorithm;
};

#endif
