#ifndef KX_CONVEX_POLYHEDRON_H
#define KX_CONVEX_POLYHEDRON_H

#include "foundation/kxVector3.h"
#include "foundation/kxAlignedObjectArray.h"

// Face description of a polyhedral shape in its local frame: the hull
// vertices and the faces as a triangle list (three indices per triangle,
// counter-clockwise seen from outside).
class kxConvexPolyhedron
{
public:
	KX_DECLARE_ALIGNED_ALLOCATOR()

	kxAlignedObjectArray<kxVector3> m_vertices;
	kxAlignedObjectArray<unsigned int> m_indices;
};

#endif
