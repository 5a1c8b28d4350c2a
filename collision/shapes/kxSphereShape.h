#ifndef KX_SPHERE_SHAPE_H
#define KX_SPHERE_SHAPE_H

#include "collision/shapes/kxConvexInternalShape.h"

// Sphere centred on the local origin. The whole sphere is margin: its core
// is the centre point, and its margin is the radius scaled by the x scaling.
class kxSphereShape : public kxConvexInternalShape
{
public:
	explicit kxSphereShape(kxScalar radius);

	// Scaled radius.
	kxScalar getRadius() const { return m_implicitShapeDimensions.x() * m_localScaling.x(); }

	void getAabb(const kxTransform& t, kxVector3& aabbMin, kxVector3& aabbMax) const override;
	// Solid sphere: 2/5 * mass * radius^2 about every axis.
	void calculateLocalInertia(kxScalar mass, kxVector3& inertia) const override;
	const char* getName() const override { return "SPHERE"; }
	// The scaled radius, whatever setMargin stored.
	kxScalar getMargin() const override { return getRadius(); }

	// The centre.
	kxVector3 localGetSupportingVertexWithoutMargin(const kxVector3& vec) const override;
	void batchedUnitVectorGetSupportingVertexWithoutMargin(const kxVector3* vectors, kxVector3* supportVerticesOut,
														   int numVectors) const override;
};

#endif
