#ifndef KX_CONVEX_INTERNAL_AABB_CACHING_SHAPE_H
#define KX_CONVEX_INTERNAL_AABB_CACHING_SHAPE_H

#include "collision/kxConvexInternalShape.h"
#include "collision/kxLocalAabbCaching.h"

// Convex shape that keeps its local bounding box (see kxLocalAabbCaching).
class kxConvexInternalAabbCachingShape : public kxLocalAabbCaching<kxConvexInternalShape>
{
protected:
	kxConvexInternalAabbCachingShape() {}
};

#endif
