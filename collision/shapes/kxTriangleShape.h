#ifndef KX_TRIANGLE_SHAPE_H
#define KX_TRIANGLE_SHAPE_H

#include "foundation/kxAssert.h"
#include "collision/shapes/kxPolyhedralConvexShape.h"

// A single triangle with corners in the local frame, grown by the margin.
// Concave shapes hand their triangles to the narrowphase as these, built on
// the stack with the concave shape's margin.
class kxTriangleShape : public kxPolyhedralConvexShape
{
public:
	kxTriangleShape(const kxVector3& p0, const kxVector3& p1, const kxVector3& p2);

	kxVector3* getVertexPtr(int index)
	{
		KX_ASSERT(index >= 0 && index < 3);
		return &m_vertices1[index];
	}
	const kxVector3* getVertexPtr(int index) const
	{
		KX_ASSERT(index >= 0 && index < 3);
		return &m_vertices1[index];
	}
	// Unit normal of (p1 - p0) x (p2 - p0).
	void calcNormal(kxVector3& normal) const;

	// A triangle has no volume: zero inertia for any mass.
	void calculateLocalInertia(kxScalar mass, kxVector3& inertia) const override;
	const char* getName() const override { return "Triangle"; }

	// The corner with the largest dot product (earlier corner on ties).
	kxVector3 localGetSupportingVertexWithoutMargin(const kxVector3& dir) const override;
	void batchedUnitVectorGetSupportingVertexWithoutMargin(const kxVector3* vectors, kxVector3* supportVerticesOut,
														   int numVectors) const override;
	// The normal and its opposite.
	int getNumPreferredPenetrationDirections() const override { return 2; }
	void getPreferredPenetrationDirection(int index, kxVector3& penetrationVector) const override;

	int getNumVertices() const override { return 3; }
	int getNumEdges() const override { return 3; }
	// Edge i runs from corner i to corner (i + 1) mod 3.
	void getEdge(int i, kxVector3& pa, kxVector3& pb) const override;
	void getVertex(int i, kxVector3& vtx) const override
	{
		KX_ASSERT(i >= 0 && i < 3);
		vtx = m_vertices1[i];
	}
	int getNumPlanes() const override { return 1; }
	void getPlane(kxVector3& planeNormal, kxVector3& planeSupport, int i) const override;
	// Within tolerance of the plane and not more than tolerance outside any edge.
	bool isInside(const kxVector3& pt, kxScalar tolerance) const override;

	// The triangle's plane as its unit normal and corner 0 (the index is ignored).
	virtual void getPlaneEquation(int i, kxVector3& planeNormal, kxVector3& planePoint) const;

	kxVector3 m_vertices1[3];
};

#endif
