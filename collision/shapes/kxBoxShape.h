#ifndef KX_BOX_SHAPE_H
#define KX_BOX_SHAPE_H

#include "collision/shapes/kxPolyhedralConvexShape.h"

// Axis-aligned box centred on the local origin. The outer half extents
// (margin included) are what the constructor receives; the core box is that
// box shrunk by the margin on every side. Vertex i has a negative x, y, z
// half extent when bit 0, 1, 2 of i is set.
class kxBoxShape : public kxPolyhedralConvexShape
{
public:
	// The margin is capped at a tenth of the smallest half extent so that the
	// core box never vanishes.
	explicit kxBoxShape(const kxVector3& boxHalfExtents);

	// Outer half extents: core + margin.
	kxVector3 getHalfExtentsWithMargin() const;
	// Core half extents (m_implicitShapeDimensions).
	const kxVector3& getHalfExtentsWithoutMargin() const { return m_implicitShapeDimensions; }

	void getAabb(const kxTransform& t, kxVector3& aabbMin, kxVector3& aabbMax) const override;
	// Rescales keeping the unscaled outer size; the margin stays.
	void setLocalScaling(const kxVector3& scaling) override;
	void calculateLocalInertia(kxScalar mass, kxVector3& inertia) const override;
	const char* getName() const override { return "Box"; }
	// Keeps the outer size: the core grows or shrinks by the change of margin.
	void setMargin(kxScalar collisionMargin) override;

	// Corner of the outer box on the side of each direction component
	// (a zero or negative-zero component picks the positive side).
	kxVector3 localGetSupportingVertex(const kxVector3& vec) const override;
	kxVector3 localGetSupportingVertexWithoutMargin(const kxVector3& vec) const override;
	void batchedUnitVectorGetSupportingVertexWithoutMargin(const kxVector3* vectors, kxVector3* supportVerticesOut,
														   int numVectors) const override;
	// +x, -x, +y, -y, +z, -z.
	int getNumPreferredPenetrationDirections() const override { return 6; }
	void getPreferredPenetrationDirection(int index, kxVector3& penetrationVector) const override;

	int getNumVertices() const override { return 8; }
	int getNumEdges() const override { return 12; }
	// Edge 0..11 as a pair of outer vertices; other indices give vertex 0 twice.
	void getEdge(int i, kxVector3& pa, kxVector3& pb) const override;
	// Outer corner i.
	void getVertex(int i, kxVector3& vtx) const override;
	int getNumPlanes() const override { return 6; }
	// Face i's outward normal and the outer vertex farthest against it.
	void getPlane(kxVector3& planeNormal, kxVector3& planeSupport, int i) const override;
	// Inside the core box widened by tolerance.
	bool isInside(const kxVector3& pt, kxScalar tolerance) const override;

	// Core face i as (normal x, y, z, constant w) with normal . p + w = 0 on
	// the face: +x, -x, +y, -y, +z, -z. Other indices leave plane untouched.
	virtual void getPlaneEquation(kxVector3& plane, int i) const;
};

#endif
