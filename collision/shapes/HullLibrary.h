#ifndef HULL_LIBRARY_H
#define HULL_LIBRARY_H

#include "foundation/kxVector3.h"
#include "foundation/kxAlignedObjectArray.h"

// Flags of a hull request.
enum HullFlag
{
	QF_TRIANGLES = (1 << 0),      // output an indexed triangle list
	QF_REVERSE_ORDER = (1 << 1),  // wind the triangles clockwise seen from outside
	QF_DEFAULT = QF_TRIANGLES
};

enum HullError
{
	QE_OK = 0,
	QE_FAIL = 1
};

// Input of a hull build: the points are read from mVertices with a stride of
// mVertexStride bytes (each point's first three floats).
class HullDesc
{
public:
	HullDesc()
		: mFlags(QF_DEFAULT),
		  mVcount(0),
		  mVertices(nullptr),
		  mVertexStride(sizeof(kxVector3)),
		  mNormalEpsilon(0.001f),
		  mMaxVertices(4096),
		  mMaxFaces(4096)
	{
	}
	bool HasHullFlag(HullFlag flag) const { return (mFlags & flag) != 0; }

	unsigned int mFlags;
	unsigned int mVcount;
	const kxVector3* mVertices;
	unsigned int mVertexStride;
	// Points closer than this on every axis (after scaling the input's
	// bounding box to a unit cube) are merged before the build.
	kxScalar mNormalEpsilon;
	// Limit on the number of hull vertices (0 means no limit).
	unsigned int mMaxVertices;
	unsigned int mMaxFaces;
};

// Output of a hull build. The indices refer to m_OutputVertices.
class HullResult
{
public:
	HullResult() : mPolygons(true), mNumOutputVertices(0), mNumFaces(0), mNumIndices(0) {}

	bool mPolygons;
	unsigned int mNumOutputVertices;
	kxAlignedObjectArray<kxVector3> m_OutputVertices;
	unsigned int mNumFaces;
	unsigned int mNumIndices;
	kxAlignedObjectArray<unsigned int> m_Indices;
};

class kxHullTriangle;

// Incremental 3-D convex hull of a point cloud. Near-duplicate points are
// merged first; inputs without volume (all points coplanar or collinear,
// or fewer than three) are replaced by the corners of a thin box around
// them. Without the reverse flag, triangles (a, b, c) are wound
// counter-clockwise seen from outside: (b - a) x (c - a) points outwards.
class HullLibrary
{
public:
	HullError CreateConvexHull(const HullDesc& desc, HullResult& result);
	// Empties both arrays of the result.
	HullError ReleaseResult(HullResult& result);

private:
	// Writes the cleaned points (at most max(svcount, 8)) into vertices, in a
	// space scaled by 1/scale per axis; false for an empty input.
	bool CleanupVertices(unsigned int svcount, const kxVector3* svertices, unsigned int stride, unsigned int& vcount,
						 kxVector3* vertices, kxScalar normalepsilon, kxVector3& scale);
	// Renumbers the vertices in order of first use, dropping unused ones.
	void BringOutYourDead(const kxVector3* verts, unsigned int vcount, kxVector3* overts, unsigned int& ocount,
						  unsigned int* indices, unsigned int indexcount);

	// Hull as a triangle list of indices into verts (at most vlimit vertices).
	bool calchull(const kxVector3* verts, int verts_count, kxAlignedObjectArray<unsigned int>& tris_out,
				  int& tris_count, int vlimit);
	// Builds the hull's triangles into m_tris.
	bool calchullgen(const kxVector3* verts, int verts_count, int vlimit);

	kxHullTriangle* allocateTriangle(int a, int b, int c);
	void deAllocateTriangle(kxHullTriangle* tri);
	void b2bfix(kxHullTriangle* s, kxHullTriangle* t);
	void removeb2b(kxHullTriangle* s, kxHullTriangle* t);
	void extrude(kxHullTriangle* t0, int v);
	// The live triangle with the largest rise if that exceeds epsilon, else null.
	kxHullTriangle* extrudable(kxScalar epsilon) const;
	void computeFarthestPoint(kxHullTriangle* t, const kxVector3* verts, int count, int* allow);

	// Triangles by index; deleted ones leave null entries.
	kxAlignedObjectArray<kxHullTriangle*> m_tris;
};

#endif
