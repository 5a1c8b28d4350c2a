#include "collision/narrowphase/kxTriangleRaycastCallback.h"

namespace
{
// Edge tolerance relative to the squared normal length, so that hits on an
// edge count whatever the triangle's size.
const kxScalar kEdgeTolerance = kxScalar(-0.0001);
}  // namespace

kxTriangleRaycastCallback::kxTriangleRaycastCallback(const kxVector3& from, const kxVector3& to, unsigned int flags)
	: m_from(from), m_to(to), m_flags(flags), m_hitFraction(kxScalar(1))
{
}

void kxTriangleRaycastCallback::processTriangle(kxVector3* triangle, int partId, int triangleIndex)
{
	const kxVector3& vert0 = triangle[0];
	const kxVector3& vert1 = triangle[1];
	const kxVector3& vert2 = triangle[2];

	kxVector3 triangleNormal = (vert1 - vert0).cross(vert2 - vert0);
	const kxScalar dist = vert0.dot(triangleNormal);
	// Signed distances of the two ray ends from the triangle's plane (times |n|).
	const kxScalar distA = triangleNormal.dot(m_from) - dist;
	const kxScalar distB = triangleNormal.dot(m_to) - dist;

	if (distA * distB >= kxScalar(0))
		return;  // both ends on one side
	if ((m_flags & kF_FilterBackfaces) && distA > kxScalar(0))
		return;

	const kxScalar proj_length = distA - distB;
	const kxScalar distance = distA / proj_length;
	if (distance >= m_hitFraction)
		return;

	const kxScalar edgeTolerance = kEdgeTolerance * triangleNormal.length2();
	const kxVector3 point = m_from + (m_to - m_from) * distance;
	const kxVector3 v0p = vert0 - point;
	const kxVector3 v1p = vert1 - point;
	const kxVector3 v2p = vert2 - point;
	if (v0p.cross(v1p).dot(triangleNormal) < edgeTolerance)
		return;
	if (v1p.cross(v2p).dot(triangleNormal) < edgeTolerance)
		return;
	if (v2p.cross(v0p).dot(triangleNormal) < edgeTolerance)
		return;

	triangleNormal.normalize();
	if ((m_flags & kF_FlipNormal) || distA <= kxScalar(0))
		m_hitFraction = reportHit(-triangleNormal, distance, partId, triangleIndex);
	else
		m_hitFraction = reportHit(triangleNormal, distance, partId, triangleIndex);
}
