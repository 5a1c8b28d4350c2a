#ifndef KX_TRIANGLE_CALLBACK_H
#define KX_TRIANGLE_CALLBACK_H

#include "foundation/kxVector3.h"

// Receives the triangles of a concave shape's walk, corners in the shape's
// local frame.
class kxTriangleCallback
{
public:
	virtual ~kxTriangleCallback() {}
	virtual void processTriangle(kxVector3* triangle, int partId, int triangleIndex) = 0;
};

#endif
