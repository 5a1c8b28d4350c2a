#ifndef KX_INTERNAL_TRIANGLE_INDEX_CALLBACK_H
#define KX_INTERNAL_TRIANGLE_INDEX_CALLBACK_H

#include "foundation/kxVector3.h"

// Receives the triangles of a mesh walk together with their mesh part and
// index, corners in the mesh's local frame.
class kxInternalTriangleIndexCallback
{
public:
	virtual ~kxInternalTriangleIndexCallback() {}
	virtual void internalProcessTriangleIndex(kxVector3* triangle, int partId, int triangleIndex) = 0;
};

#endif
