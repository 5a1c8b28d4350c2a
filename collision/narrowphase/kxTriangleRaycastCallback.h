#ifndef KX_TRIANGLE_RAYCAST_CALLBACK_H
#define KX_TRIANGLE_RAYCAST_CALLBACK_H

#include "collision/shapes/kxTriangleCallback.h"

// Intersects a ray with each triangle of a concave shape's walk and hands
// every hit closer than the best so far to reportHit. The ray and the
// triangles are in the shape's local frame; fractions run from 0 at m_from
// to 1 at m_to.
class kxTriangleRaycastCallback : public kxTriangleCallback
{
public:
	enum EFlags
	{
		kF_None = 0,
		kF_FilterBackfaces = 1,  // skip triangles hit from their back side
		kF_FlipNormal = 2,       // report the flipped normal whatever side is hit
	};

	kxVector3 m_from;
	kxVector3 m_to;
	unsigned int m_flags;
	kxScalar m_hitFraction;  // best fraction so far, starts at 1

	kxTriangleRaycastCallback(const kxVector3& from, const kxVector3& to, unsigned int flags = 0);

	void processTriangle(kxVector3* triangle, int partId, int triangleIndex) override;

	// Receives a hit with the unit normal facing the ray's start (the flipped
	// normal with kF_FlipNormal); returns the fraction that bounds later hits.
	virtual kxScalar reportHit(const kxVector3& hitNormalLocal, kxScalar hitFraction, int partId,
							   int triangleIndex) = 0;
};

#endif
