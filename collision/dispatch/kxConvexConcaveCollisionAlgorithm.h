#ifndef KX_CONVEX_CONCAVE_COLLISION_ALGORITHM_H
#define KX_CONVEX_CONCAVE_COLLISION_ALGORITHM_H

#include "collision/dispatch/kxActivatingCollisionAlgorithm.h"
#include "collision/dispatch/kxCollisionAlgorithmCreateFunc.h"
#include "collision/dispatch/kxConvexTriangleCallback.h"

// A convex object against a concave one, triangle by triangle: the concave
// shape reports the triangles near the convex shape's box and each is
// collided through a short-lived child algorithm into one shared manifold,
// which keeps the points of all triangles over all steps.
class kxConvexConcaveCollisionAlgorithm : public kxActivatingCollisionAlgorithm
{
	bool m_isSwapped;  // body 0 of the pair is the concave one
	kxConvexTriangleCallback m_convexTriangleCallback;

public:
	kxConvexConcaveCollisionAlgorithm(const kxCollisionAlgorithmConstructionInfo& ci,
									  const kxCollisionObjectWrapper* body0Wrap,
									  const kxCollisionObjectWrapper* body1Wrap, bool isSwapped);
	~kxConvexConcaveCollisionAlgorithm() override;

	void processCollision(const kxCollisionObjectWrapper* body0Wrap, const kxCollisionObjectWrapper* body1Wrap,
						  const kxDispatcherInfo& dispatchInfo, kxManifoldResult* resultOut) override;
	// A sphere of the convex object's swept-sphere radius cast along its
	// step's motion against the concave shape's triangles. Lowers the convex
	// object's hit fraction; 1 when it moved less than its motion threshold.
	kxScalar calculateTimeOfImpact(kxCollisionObject* body0, kxCollisionObject* body1,
								   const kxDispatcherInfo& dispatchInfo, kxManifoldResult* resultOut) override;
	void getAllContactManifolds(kxManifoldArray& manifoldArray) override;

	// Drops every point of the shared manifold.
	void clearCache();

	// Convex body first.
	struct CreateFunc : public kxCollisionAlgorithmCreateFunc
	{
		kxCollisionAlgorithm* CreateCollisionAlgorithm(kxCollisionAlgorithmConstructionInfo& ci,
													   const kxCollisionObjectWrapper* body0Wrap,
													   const kxCollisionObjectWrapper* body1Wrap) override;
	};

	// Concave body first.
	struct SwappedCreateFunc : public kxCollisionAlgorithmCreateFunc
	{
		kxCollisionAlgorithm* CreateCollisionAlgorithm(kxCollisionAlgorithmConstructionInfo& ci,
													   const kxCollisionObjectWrapper* body0Wrap,
													   const kxCollisionObjectWrapper* body1Wrap) override;
	};
};

#endif
