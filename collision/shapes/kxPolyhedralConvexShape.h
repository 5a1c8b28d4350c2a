#ifndef KX_POLYHEDRAL_CONVEX_SHAPE_H
#define KX_POLYHEDRAL_CONVEX_SHAPE_H

#include "collision/shapes/kxConvexInternalShape.h"

class kxConvexPolyhedron;

// Convex shape with a finite set of vertices, edges and face planes, all in
// the local frame. It may also own a polyhedron (the triangulated hull of its
// vertices), built on request and freed with the shape.
class kxPolyhedralConvexShape : public kxConvexInternalShape
{
public:
	~kxPolyhedralConvexShape() override;

	// Box approximation: the identity-placed box's half extents grown by the
	// margin give side lengths L, inertia = mass/12 * (Ly^2+Lz^2, Lx^2+Lz^2, Lx^2+Ly^2).
	void calculateLocalInertia(kxScalar mass, kxVector3& inertia) const override;

	// Builds the owned polyhedron as the convex hull of the vertices given by
	// getVertex. Returns false when no hull could be built.
	virtual bool initializePolyhedralFeatures();
	virtual int getNumVertices() const = 0;
	virtual int getNumEdges() const = 0;
	virtual void getEdge(int i, kxVector3& pa, kxVector3& pb) const = 0;
	virtual void getVertex(int i, kxVector3& vtx) const = 0;
	virtual int getNumPlanes() const = 0;
	virtual void getPlane(kxVector3& planeNormal, kxVector3& planeSupport, int i) const = 0;
	// Whether pt lies inside the shape's planes, allowing tolerance outside.
	virtual bool isInside(const kxVector3& pt, kxScalar tolerance) const = 0;

	// The polyhedron built by initializePolyhedralFeatures, or null.
	const kxConvexPolyhedron* getConvexPolyhedron() const { return m_polyhedron; }

protected:
	kxPolyhedralConvexShape() : m_polyhedron(nullptr) {}

	kxConvexPolyhedron* m_polyhedron;
};

#endif
