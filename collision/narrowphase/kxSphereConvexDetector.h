#ifndef KX_SPHERE_CONVEX_DETECTOR_H
#define KX_SPHERE_CONVEX_DETECTOR_H

#include "collision/narrowphase/kxDiscreteCollisionDetectorInterface.h"

class kxConvexShape;
class kxSphereShape;

// Closed-form closest points of a sphere (shape A) and a box or a cylinder
// along any axis (shape B), both cores grown by their margins as GJK sees
// them: the distance from the sphere's centre to B's core, less the sphere's
// radius and B's margin. Inside the core the shortest way out is through the
// nearest face (box: the first of equally near faces in x, y, z order;
// cylinder: the side or the nearer end, the end on a tie). Reports one point
// when the shapes penetrate or lie closer than the input's maximum distance;
// nothing for a non-finite pose.
class kxSphereConvexDetector : public kxDiscreteCollisionDetectorInterface
{
public:
	kxSphereConvexDetector(const kxSphereShape* sphere, const kxConvexShape* convex)
		: m_sphere(sphere), m_convex(convex)
	{
	}
	~kxSphereConvexDetector() override {}

	// Whether the closed form covers shape as B: a box or a cylinder.
	static bool covers(const kxConvexShape* shape);

	// With swapResults the result's side A is the box or cylinder: the
	// normal is reversed and the point moved onto the sphere.
	void getClosestPoints(const ClosestPointInput& input, Result& output, kxIDebugDraw* debugDraw,
						  bool swapResults = false) override;

private:
	// The point of B's core closest to p, the unit normal there towards p,
	// and the signed distance of p from the core; all in B's local frame.
	void closestOnBoxCore(const kxVector3& p, kxVector3& point, kxVector3& normal, kxScalar& distance) const;
	void closestOnCylinderCore(const kxVector3& p, kxVector3& point, kxVector3& normal, kxScalar& distance) const;

	const kxSphereShape* m_sphere;
	const kxConvexShape* m_convex;
};

#endif
