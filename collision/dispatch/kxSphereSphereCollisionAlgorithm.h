#ifndef KX_SPHERE_SPHERE_COLLISION_ALGORITHM_H
#define KX_SPHERE_SPHERE_COLLISION_ALGORITHM_H

#include "collision/dispatch/kxActivatingCollisionAlgorithm.h"
#include "collision/dispatch/kxCollisionAlgorithmCreateFunc.h"

// Two spheres from their centre distance: one contact while they touch or
// overlap, none once they are apart (whatever the breaking threshold). The
// algorithm always creates its own manifold.
class kxSphereSphereCollisionAlgorithm : public kxActivatingCollisionAlgorithm
{
	bool m_ownManifold;
	kxPersistentManifold* m_manifoldPtr;

public:
	// A null manifold makes the algorithm ask the dispatcher for one.
	kxSphereSphereCollisionAlgorithm(kxPersistentManifold* mf, const kxCollisionAlgorithmConstructionInfo& ci,
									 const kxCollisionObjectWrapper* body0Wrap,
									 const kxCollisionObjectWrapper* body1Wrap);
	~kxSphereSphereCollisionAlgorithm() override;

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
