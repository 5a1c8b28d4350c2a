#ifndef KX_SPHERE_TRIANGLE_DETECTOR_H
#define KX_SPHERE_TRIANGLE_DETECTOR_H

#include "collision/narrowphase/kxDiscreteCollisionDetectorInterface.h"

class kxSphereShape;
class kxTriangleShape;

// Closed-form contact of a sphere (shape A) with a two-sided triangle
// (shape B): against the face when the centre projects inside it, otherwise
// against the nearest qualifying edge. Contacts are reported out to the
// sphere's radius plus the contact-breaking threshold.
class kxSphereTriangleDetector : public kxDiscreteCollisionDetectorInterface
{
public:
	kxSphereTriangleDetector(const kxSphereShape* sphere, const kxTriangleShape* triangle,
							 kxScalar contactBreakingThreshold);
	~kxSphereTriangleDetector() override {}

	// With swapResults the result's side A is the triangle: the normal is
	// reversed and the point moved onto the sphere.
	void getClosestPoints(const ClosestPointInput& input, Result& output, kxIDebugDraw* debugDraw,
						  bool swapResults = false) override;

	// All in the triangle's local frame: true with the closest point on the
	// triangle, the unit normal towards the centre and the signed distance
	// (negative = penetration) when the sphere is within the threshold.
	bool collide(const kxVector3& sphereCenter, kxVector3& point, kxVector3& resultNormal, kxScalar& depth,
				 kxScalar contactBreakingThreshold) const;

	// Whether p projects inside triangle (vertices) along its normal.
	static bool pointInTriangle(const kxVector3 vertices[3], const kxVector3& normal, const kxVector3& p);

	// Squared distance from p to segment [from, to], with the nearest point.
	static kxScalar SegmentSqrDistance(const kxVector3& from, const kxVector3& to, const kxVector3& p,
									   kxVector3& nearest);

private:
	const kxSphereShape* m_sphere;
	const kxTriangleShape* m_triangle;
	kxScalar m_contactBreakingThreshold;
};

#endif
