#ifndef KX_SPHERE_TRIANGLE_COLLISION_ALGORITHM_H
#define KX_SPHERE_TRIANGLE_COLLISION_ALGORITHM_H

#include "collision/dispatch/kxActivatingCollisionAlgorithm.h"
#include "collision/dispatch/kxCollisionAlgorithmCreateFunc.h"

// A sphere against one triangle (usually a concave shape's temporary
// triangle, sharing the parent's manifold) through the closed-form detector.
class kxSphereTriangleCollisionAlgorithm : public kxActivatingCollisionAlgorithm
{
	bool m_ownManifold;
	kxPersistentManifold* m_manifoldPtr;
	bool m_swapped;  // body 0 is the triangle

public:
	// A null manifold makes the algorithm ask the dispatcher for its own.
	kxSphereTriangleCollisionAlgorithm(kxPersistentManifold* mf, const kxCollisionAlgorithmConstructionInfo& ci,
									   const kxCollisionObjectWrapper* body0Wrap,
									   const kxCollisionObjectWrapper* body1Wrap, bool swapped);
	~kxSphereTriangleCollisionAlgorithm() override;

	void processCollision(const kxCollisionObjectWrapper* body0Wrap, const kxCollisionObjectWrapper* body1Wrap,
						  const kxDispatcherInfo& dispatchInfo, kxManifoldResult* resultOut) override;
	// No continuous collision: always 1.
	kxScalar calculateTimeOfImpact(kxCollisionObject* body0, kxCollisionObject* body1,
								   const kxDispatcherInfo& dispatchInfo, kxManifoldResult* resultOut) override;
	void getAllContactManifolds(kxManifoldArray& manifoldArray) override;

	// Passes on the construction info's manifold and its own m_swapped flag.
	struct CreateFunc : public kxCollisionAlgorithmCreateFunc
	{
		kxCollisionAlgorithm* CreateCollisionAlgorithm(kxCollisionAlgorithmConstructionInfo& ci,
													   const kxCollisionObjectWrapper* body0Wrap,
													   const kxCollisionObjectWrapper* body1Wrap) override;
	};
};

#endif
