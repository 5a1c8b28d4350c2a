#ifndef KX_CONVEX_INTERNAL_AABB_CACHING_SHAPE_H
#define KX_CONVEX_INTERNAL_AABB_CACHING_SHAPE_H

#include "collision/shapes/kxConvexInternalShape.h"
#include "collision/shapes/kxLocalAabbCaching.h"

// Convex shape that keeps its local bounding box (see kxLocalAabbCaching).
class kxConvexInternalAabbCachingShape : public kxLocalAabbCaching<kxConvexInternalShape>
{
protected:
	kxConvexInternalAabbCachingShape() {}
};

#endif
