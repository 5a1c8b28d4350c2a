#ifndef KX_BOX_BOX_COLLISION_ALGORITHM_H
#define KX_BOX_BOX_COLLISION_ALGORITHM_H

#include "collision/dispatch/kxActivatingCollisionAlgorithm.h"
#include "collision/dispatch/kxCollisionAlgorithmCreateFunc.h"

// Two boxes through the closed-form box-box detector, up to four contacts per
// step. The algorithm creates its own manifold, and only for pairs the
// dispatcher says need collision; without one it does nothing.
class kxBoxBoxCollisionAlgorithm : public kxActivatingCollisionAlgorithm
{
	bool m_ownManifold;
	kxPersistentManifold* m_manifoldPtr;

public:
	kxBoxBoxCollisionAlgorithm(kxPersistentManifold* mf, const kxCollisionAlgorithmConstructionInfo& ci,
							   const kxCollisionObjectWrapper* body0Wrap, const kxCollisionObjectWrapper* body1Wrap);
	~kxBoxBoxCollisionAlgorithm() override;

	void processCollision(const kxCollisionObjectWrapper* body0Wrap, const kxCollisionObjectWrapper* body1Wrap,
						  const kxDispatcherInfo& dispatchInfo, kxManifoldResult* resultOut) override;
	// No continuous collision: always 1.
	kxScalar calculateTimeOfImpact(kxCollisionObject* body0, kxCollisionObject* body1,
								   const kxDispatcherInfo& dispatchInfo, kxManifoldResult* resultOut) override;
	void getAllContactManifolds(kxManifoldArray& manifoldArray) override;

	struct CreateFunc : public kxCollisionAlgorithmCreateFunc
	{
		kxCollisionAlgorithm* CreateCollisionAlgorithm(kxCollisionAlgorithmConstructionInfo& ci,
													   const kxCollisionObjectWrapper* body0Wrap,
													   const kxCollisionObjectWrapper* body1Wrap) override;
	};
};

#endif
