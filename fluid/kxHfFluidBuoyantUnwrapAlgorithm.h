#ifndef KX_HF_FLUID_BUOYANT_UNWRAP_ALGORITHM_H
#define KX_HF_FLUID_BUOYANT_UNWRAP_ALGORITHM_H

#include "collision/dispatch/kxCollisionAlgorithm.h"
#include "collision/dispatch/kxCollisionAlgorithmCreateFunc.h"

class kxCollisionShape;

// Pair algorithm of a buoyant body and a body of another kind (a plain
// convex, compound or concave shape), used while the fluid world couples
// bodies with its fluids: the buoyant body takes part with its wrapped convex
// shape, so the pair collides exactly as the wrapped shape and the other
// shape would. The dispatcher's algorithm for that pair of shapes is created
// once and owned; it owns the pair's manifold.
class kxHfFluidBuoyantUnwrapAlgorithm : public kxCollisionAlgorithm
{
public:
	// isSwapped: body 1 is the buoyant one.
	kxHfFluidBuoyantUnwrapAlgorithm(const kxCollisionAlgorithmConstructionInfo& ci,
									const kxCollisionObjectWrapper* body0Wrap,
									const kxCollisionObjectWrapper* body1Wrap, bool isSwapped);
	~kxHfFluidBuoyantUnwrapAlgorithm() override;

	kxHfFluidBuoyantUnwrapAlgorithm(const kxHfFluidBuoyantUnwrapAlgorithm&) = delete;
	kxHfFluidBuoyantUnwrapAlgorithm& operator=(const kxHfFluidBuoyantUnwrapAlgorithm&) = delete;

	void processCollision(const kxCollisionObjectWrapper* body0Wrap, const kxCollisionObjectWrapper* body1Wrap,
						  const kxDispatcherInfo& dispatchInfo, kxManifoldResult* resultOut) override;
	// The inner algorithm's answer, with the buoyant body carrying its
	// wrapped shape during the query.
	kxScalar calculateTimeOfImpact(kxCollisionObject* body0, kxCollisionObject* body1,
								   const kxDispatcherInfo& dispatchInfo, kxManifoldResult* resultOut) override;
	void getAllContactManifolds(kxManifoldArray& manifoldArray) override;

	// The convex shape a buoyant shape wraps; any other shape as it is.
	static const kxCollisionShape* unwrappedShape(const kxCollisionShape* shape);

	struct CreateFunc : public kxCollisionAlgorithmCreateFunc
	{
		kxCollisionAlgorithm* CreateCollisionAlgorithm(kxCollisionAlgorithmConstructionInfo& ci,
													   const kxCollisionObjectWrapper* body0Wrap,
													   const kxCollisionObjectWrapper* body1Wrap) override;
	};

private:
	bool m_isSwapped;
	kxCollisionAlgorithm* m_inner;
};

#endif
