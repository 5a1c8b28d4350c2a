#ifndef KX_SHAPE_HULL_H
#define KX_SHAPE_HULL_H

#include "foundation/kxVector3.h"
#include "foundation/kxAlignedObjectArray.h"

class kxConvexShape;

// Triangle mesh approximating a convex shape for drawing: the convex hull of
// the shape's support points (margin included) in a fixed set of sample
// directions, in the shape's local frame. Triangles are wound
// counter-clockwise seen from outside.
class kxShapeHull
{
public:
	KX_DECLARE_ALIGNED_ALLOCATOR()

	// Number of fixed sample directions, and of scratch slots after them for
	// the shape's preferred penetration directions.
	static const int NUM_UNITSPHERE_POINTS = 42;
	static const int MAX_PREFERRED_PENETRATION_DIRECTIONS = 20;

	// The shape is not owned and must outlive the hull.
	explicit kxShapeHull(const kxConvexShape* shape);

	// Builds the hull; the margin argument is not used (the supports already
	// carry the shape's own margin). Returns false when no hull was found.
	bool buildHull(kxScalar margin);

	int numTriangles() const { return int(m_numIndices / 3); }
	int numVertices() const { return m_vertices.size(); }
	int numIndices() const { return int(m_numIndices); }
	const kxVector3* getVertexPointer() const { return m_vertices.size() ? &m_vertices[0] : nullptr; }
	const unsigned int* getIndexPointer() const { return m_indices.size() ? &m_indices[0] : nullptr; }

	// The shared table of sample directions: the 12 vertices and 30 edge
	// midpoints of a regular icosahedron (unit length), then the scratch slots
	// that every build overwrites.
	static kxVector3* getUnitSpherePoints();

protected:
	kxAlignedObjectArray<kxVector3> m_vertices;
	kxAlignedObjectArray<unsigned int> m_indices;
	unsigned int m_numIndices;
	const kxConvexShape* m_shape;
};

#endif
