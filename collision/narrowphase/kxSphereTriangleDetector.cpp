/*
 * Finds the contact of a sphere against a two-sided triangle, working in the triangle's local
 * frame. getClosestPoints moves the sphere's centre there; collide tests it against the face with
 * pointInTriangle and, failing that, against the edges with SegmentSqrDistance; a hit is then
 * carried back to world space. Reported gaps stay below the breaking threshold given to the
 * constructor, so depth can be positive as well as negative.
 */
#include "collision/narrowphase/kxSphereTriangleDetector.h"

#include "collision/shapes/kxSphereShape.h"
#include "collision/shapes/kxTriangleShape.h"

kxSphereTriangleDetector::kxSphereTriangleDetector(const kxSphereShape* sphere, const kxTriangleShape* triangle,
												   kxScalar contactBreakingThreshold)
	: m_sphere(sphere), m_triangle(triangle), m_contactBreakingThreshold(contactBreakingThreshold)
{
}

void kxSphereTriangleDetector::getClosestPoints(const ClosestPointInput& input, Result& output, kxIDebugDraw*,
												bool swapResults)
{
	const kxTransform& transformB = input.m_transformB;
	const kxTransform sphereInTr = transformB.inverseTimes(input.m_transformA);

	kxVector3 point;
	kxVector3 normal;
	kxScalar depth = kxScalar(0);
	if (!collide(sphereInTr.getOrigin(), point, normal, depth, m_contactBreakingThreshold))
		return;

	if (swapResults)
	{
		const kxVector3 normalOnB = transformB.getBasis() * normal;
		const kxVector3 normalOnA = -normalOnB;
		// The point lies on the triangle; moving it by the signed depth along the normal puts it
		// on the sphere. Radius 1 and distance 0.8 give depth -0.2, so it moves 0.2 behind the
		// face.
		const kxVector3 pointOnA = transformB * point + normalOnB * depth;
		output.addContactPoint(normalOnA, pointOnA, depth);
	}
	else
	{
		output.addContactPoint(transformB.getBasis() * normal, transformB * point, depth);
	}
}

kxScalar kxSphereTriangleDetector::SegmentSqrDistance(const kxVector3& from, const kxVector3& to, const kxVector3& p,
													  kxVector3& nearest)
{
	const kxVector3 v = to - from;
	kxVector3 diff = p - from;
	kxScalar t = v.dot(diff);
	// A zero-length segment gives t = 0 and skips the division. From (0, 0, 0) to (4, 0, 0) with p
	// (1, 2, 0), t is 4 out of 16, or 0.25, so nearest is (1, 0, 0) and the result is 4.
	if (t > kxScalar(0))
	{
		const kxScalar dotVV = v.dot(v);
		if (t < dotVV)
		{
			t /= dotVV;
			diff -= t * v;
		}
		else
		{
			t = kxScalar(1);
			diff -= v;
		}
	}
	else
	{
		t = kxScalar(0);
	}
	nearest = from + t * v;
	return diff.dot(diff);
}

bool kxSphereTriangleDetector::pointInTriangle(const kxVector3 vertices[3], const kxVector3& normal, const kxVector3& p)
{
	// p is inside when it lies on the same side of all three edges.
	const kxVector3& p1 = vertices[0];
	const kxVector3& p2 = vertices[1];
	const kxVector3& p3 = vertices[2];

	const kxVector3 edge1 = p2 - p1;
	const kxVector3 edge2 = p3 - p2;
	const kxVector3 edge3 = p1 - p3;

	// Each cross product is perpendicular to the normal, so p's height above the plane does not
	// matter. Both signs have to be accepted because collide may have flipped the normal, which
	// negates all three values.
	const kxScalar r1 = edge1.cross(normal).dot(p - p1);
	const kxScalar r2 = edge2.cross(normal).dot(p - p2);
	const kxScalar r3 = edge3.cross(normal).dot(p - p3);
	if (r1 > kxScalar(0) && r2 > kxScalar(0) && r3 > kxScalar(0))
		return true;
	if (r1 <= kxScalar(0) && r2 <= kxScalar(0) && r3 <= kxScalar(0))
		return true;
	return false;
}

bool kxSphereTriangleDetector::collide(const kxVector3& sphereCenter, kxVector3& point, kxVector3& resultNormal,
									   kxScalar& depth, kxScalar contactBreakingThreshold) const
{
	const kxVector3* vertices = m_triangle->getVertexPtr(0);

	const kxScalar radius = m_sphere->getRadius();
	const kxScalar radiusWithThreshold = radius + contactBreakingThreshold;

	kxVector3 normal = (vertices[1] - vertices[0]).cross(vertices[2] - vertices[0]);
	normal.normalize();
	const kxVector3 p1ToCentre = sphereCenter - vertices[0];
	kxScalar distanceFromPlane = p1ToCentre.dot(normal);

	// Two-sided: measure from whichever side the centre is on.
	if (distanceFromPlane < kxScalar(0))
	{
		distanceFromPlane = -distanceFromPlane;
		normal = -normal;
	}

	bool hasContact = false;
	kxVector3 contactPoint;
	// The plane is never farther away than the triangle, so this rules out distant spheres before
	// the edge work.
	if (distanceFromPlane < radiusWithThreshold)
	{
		if (pointInTriangle(vertices, normal, sphereCenter))
		{
			contactPoint = sphereCenter - normal * distanceFromPlane;
			hasContact = true;
		}
		else
		{
			const kxScalar contactCapsuleRadiusSqr = radiusWithThreshold * radiusWithThreshold;
			for (int i = 0; i < 3; ++i)
			{
				kxVector3 nearestOnEdge;
				const kxScalar distanceSqr =
					SegmentSqrDistance(vertices[i], vertices[(i + 1) % 3], sphereCenter, nearestOnEdge);
				if (distanceSqr < contactCapsuleRadiusSqr)
				{
					hasContact = true;
					contactPoint = nearestOnEdge;
				}
			}
		}
	}

	if (!hasContact)
		return false;

	const kxVector3 contactToCentre = sphereCenter - contactPoint;
	const kxScalar distanceSqr = contactToCentre.length2();
	if (distanceSqr >= radiusWithThreshold * radiusWithThreshold)
		return false;

	// Keeps a vanishing length out of the division below; the threshold applies to the squared
	// distance.
	if (distanceSqr > KX_EPSILON)
	{
		const kxScalar distance = kxSqrt(distanceSqr);
		resultNormal = contactToCentre / distance;
		point = contactPoint;
		depth = -(radius - distance);
	}
	else
	{
		// The centre lies on the triangle: push out along the face normal.
		resultNormal = normal;
		point = contactPoint;
		depth = -radius;
	}
	return true;
}
