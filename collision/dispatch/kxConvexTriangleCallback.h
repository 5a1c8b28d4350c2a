#ifndef KX_CONVEX_TRIANGLE_CALLBACK_H
#define KX_CONVEX_TRIANGLE_CALLBACK_H

#include "foundation/kxVector3.h"
#include "collision/shapes/kxTriangleCallback.h"

class kxDispatcher;
class kxManifoldResult;
class kxPersistentManifold;
struct kxCollisionObjectWrapper;
struct kxDispatcherInfo;

// Walks the triangles of a concave shape near a convex one: each triangle
// becomes a temporary triangle shape, and the dispatcher's convex-triangle
// algorithm for it writes into the one manifold this callback owns. The
// wrappers, dispatch info and result are only valid during one step's walk.
class kxConvexTriangleCallback : public kxTriangleCallback
{
public:
	// isSwapped: body 1 is the convex side.
	kxConvexTriangleCallback(kxDispatcher* dispatcher, const kxCollisionObjectWrapper* body0Wrap,
							 const kxCollisionObjectWrapper* body1Wrap, bool isSwapped);
	~kxConvexTriangleCallback() override;

	// Prepares a walk: stores the step's state and computes the convex shape's
	// box in the concave body's local frame, grown by the triangle margin.
	void setTimeStepAndCounters(kxScalar collisionMarginTriangle, const kxDispatcherInfo& dispatchInfo,
								const kxCollisionObjectWrapper* convexBodyWrap,
								const kxCollisionObjectWrapper* triBodyWrap, kxManifoldResult* resultOut);

	// Corners in the concave body's local frame.
	void processTriangle(kxVector3* triangle, int partId, int triangleIndex) override;

	// Drops every point of the manifold.
	void clearCache();

	const kxVector3& getAabbMin() const { return m_aabbMin; }
	const kxVector3& getAabbMax() const { return m_aabbMax; }

	const kxCollisionObjectWrapper* m_convexBodyWrap;
	const kxCollisionObjectWrapper* m_triBodyWrap;

	// Created by the constructor, released by the destructor; bodies (convex, concave).
	kxPersistentManifold* m_manifoldPtr;

private:
	kxVector3 m_aabbMin;
	kxVector3 m_aabbMax;
	kxManifoldResult* m_resultOut;
	kxDispatcher* m_dispatcher;
	const kxDispatcherInfo* m_dispatchInfoPtr;
	kxScalar m_collisionMarginTriangle;
};

#endif
