#ifndef KX_CYLINDER_SHAPE_H
#define KX_CYLINDER_SHAPE_H

#include "collision/shapes/kxConvexInternalShape.h"

// Solid circular cylinder centred on the local origin, its axis along the
// local y axis (kxCylinderShapeX and kxCylinderShapeZ use x and z). The
// constructor takes the outer half extents: the radius along the first
// radial axis and the half height along the cylinder axis.
class kxCylinderShape : public kxConvexInternalShape
{
public:
	explicit kxCylinderShape(const kxVector3& halfExtents);

	// Outer half extents: core + margin.
	kxVector3 getHalfExtentsWithMargin() const;
	const kxVector3& getHalfExtentsWithoutMargin() const { return m_implicitShapeDimensions; }
	// Index of the cylinder axis: 0 x, 1 y, 2 z.
	int getUpAxis() const { return m_upAxis; }
	// Outer half height along the cylinder axis.
	kxScalar getHalfHeight() const { return getHalfExtentsWithMargin()[m_upAxis]; }

	// Core support of a cylinder with core half extents h along axis upAxis
	// (any value other than 1 and 2 means the x axis).
	static kxVector3 coreSupport(const kxVector3& h, const kxVector3& vec, int upAxis);

	void getAabb(const kxTransform& t, kxVector3& aabbMin, kxVector3& aabbMax) const override;
	// Rescales keeping the unscaled outer size; the margin stays.
	void setLocalScaling(const kxVector3& scaling) override;
	// Solid cylinder: mass*(h^2/3 + r^2/4) about the radial axes, mass*r^2/2 about its own.
	void calculateLocalInertia(kxScalar mass, kxVector3& inertia) const override;
	const char* getName() const override { return "CylinderY"; }
	// Keeps the outer size: the core grows or shrinks by the change of margin.
	void setMargin(kxScalar collisionMargin) override;
	int calculateSerializeBufferSize() const override;
	const char* serialize(void* dataBuffer, kxSerializer* serializer) const override;

	kxVector3 localGetSupportingVertexWithoutMargin(const kxVector3& vec) const override;
	void batchedUnitVectorGetSupportingVertexWithoutMargin(const kxVector3* vectors, kxVector3* supportVerticesOut,
														   int numVectors) const override;

	// Outer radius.
	virtual kxScalar getRadius() const;

protected:
	kxCylinderShape(const kxVector3& halfExtents, int upAxis);

	int m_upAxis;
};

#endif
