#ifndef KX_AABB_UTIL_H
#define KX_AABB_UTIL_H

#include "foundation/kxTransform.h"

// Free helpers for axis-aligned boxes given as (min, max) corner pairs.

// World box of a local box with half extents halfExtents, grown by margin
// on every side, placed by trans: the extent along each world axis is the
// absolute basis row dotted with the grown half extents.
inline void kxTransformAabb(const kxVector3& halfExtents, kxScalar margin, const kxTransform& trans,
							kxVector3& aabbMinOut, kxVector3& aabbMaxOut)
{
	kxVector3 halfExtentsWithMargin = halfExtents + kxVector3(margin, margin, margin);
	kxMatrix3x3 absBasis = trans.getBasis().absolute();
	const kxVector3& center = trans.getOrigin();
	kxVector3 extent = halfExtentsWithMargin.dot3(absBasis[0], absBasis[1], absBasis[2]);
	aabbMinOut = center - extent;
	aabbMaxOut = center + extent;
}

// Same for a local box given by its corners (need not be centred).
inline void kxTransformAabb(const kxVector3& localAabbMin, const kxVector3& localAabbMax, kxScalar margin,
							const kxTransform& trans, kxVector3& aabbMinOut, kxVector3& aabbMaxOut)
{
	kxVector3 localHalfExtents = (localAabbMax - localAabbMin) * kxScalar(0.5);
	kxVector3 localCenter = (localAabbMax + localAabbMin) * kxScalar(0.5);
	kxTransformAabb(localHalfExtents, margin, kxTransform(trans.getBasis(), trans(localCenter)), aabbMinOut,
					aabbMaxOut);
}

// Inclusive overlap test on every axis: touching boxes overlap.
inline bool kxTestAabbAgainstAabb2(const kxVector3& aabbMin1, const kxVector3& aabbMax1, const kxVector3& aabbMin2,
								   const kxVector3& aabbMax2)
{
	for (int i = 0; i < 3; i++)
		if (aabbMin1[i] > aabbMax2[i] || aabbMax1[i] < aabbMin2[i])
			return false;
	return true;
}

// Whether the triangle's bounding box overlaps the given box (inclusive).
inline bool kxTestTriangleAgainstAabb2(const kxVector3* vertices, const kxVector3& aabbMin, const kxVector3& aabbMax)
{
	kxVector3 triMin = vertices[0], triMax = vertices[0];
	triMin.setMin(vertices[1]);
	triMin.setMin(vertices[2]);
	triMax.setMax(vertices[1]);
	triMax.setMax(vertices[2]);
	return kxTestAabbAgainstAabb2(triMin, triMax, aabbMin, aabbMax);
}

#endif
