#ifndef KX_TRIANGLE_CONVEXCAST_CALLBACK_H
#define KX_TRIANGLE_CONVEXCAST_CALLBACK_H

#include "foundation/kxTransform.h"
#include "collision/shapes/kxTriangleCallback.h"

class kxConvexShape;

// Sweeps a convex shape against each triangle of a concave shape's walk by
// continuous convex collision and hands every hit to reportHit. All poses are
// in the concave shape's local frame; fractions run from 0 at the start pose
// to 1 at the end pose. Hits are not bounded by earlier ones: the receiver
// keeps the closest.
class kxTriangleConvexcastCallback : public kxTriangleCallback
{
public:
	const kxConvexShape* m_convexShape;
	kxTransform m_convexShapeFrom;
	kxTransform m_convexShapeTo;
	kxTransform m_triangleToWorld;
	kxScalar m_hitFraction;  // 1: every hit within the sweep counts
	kxScalar m_triangleCollisionMargin;
	kxScalar m_allowedPenetration;

	kxTriangleConvexcastCallback(const kxConvexShape* convexShape, const kxTransform& convexShapeFrom,
								 const kxTransform& convexShapeTo, const kxTransform& triangleToWorld,
								 kxScalar triangleCollisionMargin);

	void processTriangle(kxVector3* triangle, int partId, int triangleIndex) override;

	// Receives a hit: unit normal and point on the triangle.
	virtual kxScalar reportHit(const kxVector3& hitNormalLocal, const kxVector3& hitPointLocal, kxScalar hitFraction,
							   int partId, int triangleIndex) = 0;
};

#endif
