#ifndef KX_POLYHEDRAL_CONVEX_AABB_CACHING_SHAPE_H
#define KX_POLYHEDRAL_CONVEX_AABB_CACHING_SHAPE_H

#include "collision/shapes/kxPolyhedralConvexShape.h"
#include "collision/shapes/kxLocalAabbCaching.h"

// Polyhedral shape that keeps its local bounding box (see kxLocalAabbCaching).
class kxPolyhedralConvexAabbCachingShape : public kxLocalAabbCaching<kxPolyhedralConvexShape>
{
protected:
	kxPolyhedralConvexAabbCachingShape() {}
};

#endif
