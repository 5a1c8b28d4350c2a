#ifndef KX_CONVEX_INTERNAL_SHAPE_H
#define KX_CONVEX_INTERNAL_SHAPE_H

#include "collision/shapes/kxConvexShape.h"

// Collision margin of a convex shape unless the shape or the caller chooses another.
#define KX_CONVEX_DISTANCE_MARGIN 0.04f

// Convex shape that stores its own scaling, margin and size parameters.
// m_implicitShapeDimensions holds the size with the margin already taken
// off (box and cylinder: half extents minus margin; sphere: x = radius).
class kxConvexInternalShape : public kxConvexShape
{
public:
	~kxConvexInternalShape() override {}

	// Box through getAabbSlow.
	void getAabb(const kxTransform& t, kxVector3& aabbMin, kxVector3& aabbMax) const override;
	// Stores the absolute value of each component.
	void setLocalScaling(const kxVector3& scaling) override;
	const kxVector3& getLocalScaling() const override { return m_localScaling; }
	void setMargin(kxScalar margin) override { m_collisionMargin = margin; }
	kxScalar getMargin() const override { return m_collisionMargin; }
	int calculateSerializeBufferSize() const override;
	const char* serialize(void* dataBuffer, kxSerializer* serializer) const override;

	// Core support pushed out by the margin along the normalised direction
	// (an almost-zero direction counts as (-1, -1, -1)); with a zero margin,
	// the core support itself.
	kxVector3 localGetSupportingVertex(const kxVector3& vec) const override;
	// Per world axis, the extreme support points plus the margin once more
	// (the supports already carry it, so the margin counts twice here).
	void getAabbSlow(const kxTransform& t, kxVector3& aabbMin, kxVector3& aabbMax) const override;
	int getNumPreferredPenetrationDirections() const override { return 0; }
	void getPreferredPenetrationDirection(int, kxVector3&) const override {}

	const kxVector3& getImplicitShapeDimensions() const { return m_implicitShapeDimensions; }
	void setImplicitShapeDimensions(const kxVector3& dimensions) { m_implicitShapeDimensions = dimensions; }
	const kxVector3& getLocalScalingNV() const { return m_localScaling; }
	kxScalar getMarginNV() const { return m_collisionMargin; }

protected:
	kxConvexInternalShape();

	// For shapes whose implicit dimensions are half extents less the margin
	// (box, cylinder); "outer" means margin included.
	// Takes outer half extents: caps the margin at a tenth of the smallest
	// one, then stores them scaled, less the margin.
	void setOuterHalfExtents(const kxVector3& halfExtents);
	kxVector3 getOuterHalfExtents() const;
	void setMarginKeepingOuterSize(kxScalar collisionMargin);
	void setLocalScalingKeepingOuterSize(const kxVector3& scaling);
	void getAabbOfOuterHalfExtents(const kxTransform& t, kxVector3& aabbMin, kxVector3& aabbMax) const;

	kxVector3 m_localScaling;
	kxVector3 m_implicitShapeDimensions;
	kxScalar m_collisionMargin;
};

#endif
