/*
 * Declares a pair algorithm that satisfies the common interface without doing any work, so callers
 * can run it like another algorithm. The nested creation function places it in dispatcher memory;
 * whoever finishes with it runs the destructor and then returns the block through
 * freeCollisionAlgorithm.
 */
#ifndef KX_EMPTY_ALGORITHM_H
#define KX_EMPTY_ALGORITHM_H

#include "collision/dispatch/kxCollisionAlgorithm.h"
#include "collision/dispatch/kxCollisionAlgorithmCreateFunc.h"

// The algorithm of shape pairs that never collide: no contacts, no time of impact.
class kxEmptyAlgorithm : public kxCollisionAlgorithm
{
public:
	explicit kxEmptyAlgorithm(const kxCollisionAlgorithmConstructionInfo& ci);

	void processCollision(const kxCollisionObjectWrapper* body0Wrap, const kxCollisionObjectWrapper* body1Wrap,
						  const kxDispatcherInfo& dispatchInfo, kxManifoldResult* resultOut) override;
	// Always 1: the objects never touch.
	kxScalar calculateTimeOfImpact(kxCollisionObject* body0, kxCollisionObject* body1,
								   const kxDispatcherInfo& dispatchInfo, kxManifoldResult* resultOut) override;
	// Adds nothing to the array and leaves existing entries alone.
	void getAllContactManifolds(kxManifoldArray& manifoldArray) override;

	struct CreateFunc : public kxCollisionAlgorithmCreateFunc
	{
		kxCollisionAlgorithm* CreateCollisionAlgorithm(kxCollisionAlgorithmConstructionInfo& ci,
													   const kxCollisionObjectWrapper* body0Wrap,
													   const kxCollisionObjectWrapper* body1Wrap) override;
	};
};

#endif
