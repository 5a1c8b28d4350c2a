#ifndef KX_CONVEX_SHAPE_H
#define KX_CONVEX_SHAPE_H

#include "collision/shapes/kxCollisionShape.h"

// A convex shape: a core shape grown by a collision margin. Queries are in
// the shape's local frame unless a transform is passed. Directions need not
// be unit length, except in the batched query.
class kxConvexShape : public kxCollisionShape
{
public:
	kxConvexShape() {}
	~kxConvexShape() override {}

	// Farthest point of the margin-grown shape in the direction.
	virtual kxVector3 localGetSupportingVertex(const kxVector3& vec) const = 0;
	// Farthest point of the core shape (margin left out).
	virtual kxVector3 localGetSupportingVertexWithoutMargin(const kxVector3& vec) const = 0;
	// Interval [minProj, maxProj] of the shape placed by trans along the world direction dir.
	virtual void project(const kxTransform& trans, const kxVector3& dir, kxScalar& minProj, kxScalar& maxProj) const;
	// For each of numVectors unit directions, the core support point (same as the single query).
	virtual void batchedUnitVectorGetSupportingVertexWithoutMargin(const kxVector3* vectors,
																   kxVector3* supportVerticesOut,
																   int numVectors) const = 0;
	virtual void getAabbSlow(const kxTransform& t, kxVector3& aabbMin, kxVector3& aabbMax) const = 0;
	// Directions worth trying first when resolving a penetration (local frame).
	virtual int getNumPreferredPenetrationDirections() const = 0;
	virtual void getPreferredPenetrationDirection(int index, kxVector3& penetrationVector) const = 0;

	// Fast paths for the primitive shape types, without a virtual call.
	// The core support and the margin answer exactly what the virtual queries
	// answer. The support with margin is the core support pushed out by the
	// margin along the normalised direction (the core rounded by the margin):
	// the same as localGetSupportingVertex for spheres, triangles and
	// cylinders, while a box's virtual query gives the corner of the grown box.
	kxVector3 localGetSupportVertexWithoutMarginNonVirtual(const kxVector3& vec) const;
	kxVector3 localGetSupportVertexNonVirtual(const kxVector3& vec) const;
	kxScalar getMarginNonVirtual() const;

protected:
	// Unit direction along which a core support point is pushed out by the
	// margin: vec normalised, or (-1, -1, -1) normalised when vec is almost zero.
	static kxVector3 marginDirection(const kxVector3& vec);
};

#endif
