/*
 * Finds the contact of a sphere against a box or cylinder by solving for the sphere's centre in
 * the other shape's local frame. getClosestPoints picks the core routine by shape type, takes the
 * radius and margin off the distance it returns, and carries the point and normal to world space.
 * The shape must satisfy covers beforehand, since anything but a box is cast to a cylinder.
 */
#include "collision/narrowphase/kxSphereConvexDetector.h"

#include "collision/narrowphase/kxFinitePose.h"
#include "foundation/kxMinMax.h"
#include "collision/shapes/kxBoxShape.h"
#include "collision/shapes/kxCylinderShape.h"
#include "collision/shapes/kxSphereShape.h"

bool kxSphereConvexDetector::covers(const kxConvexShape* shape)
{
	return shape->getShapeType() == SHAPE_BOX || shape->getShapeType() == SHAPE_CYLINDER;
}

void kxSphereConvexDetector::getClosestPoints(const ClosestPointInput& input, Result& output, kxIDebugDraw*,
											  bool swapResults)
{
	if (!kxIsFinitePose(input.m_transformA) || !kxIsFinitePose(input.m_transformB))
		return;
	const kxTransform& poseB = input.m_transformB;
	const kxVector3 centre = poseB.invXform(input.m_transformA.getOrigin());
	kxVector3 point, normal;
	kxScalar coreDistance;
	if (m_convex->getShapeType() == SHAPE_BOX)
		closestOnBoxCore(centre, point, normal, coreDistance);
	else
		closestOnCylinderCore(centre, point, normal, coreDistance);

	const kxScalar marginB = m_convex->getMarginNonVirtual();
	const kxScalar distance = coreDistance - m_sphere->getRadius() - marginB;
	// Overlap is tested on its own because squaring loses the sign: at distance -1 with a limit of
	// 0.04, the second test alone would drop a deep contact.
	if (!(distance < kxScalar(0) || distance * distance < input.m_maximumDistanceSquared))
		return;
	const kxVector3 normalOnB = poseB.getBasis() * normal;
	const kxVector3 pointOnB = poseB(point) + normalOnB * marginB;
	// Stepping by the signed distance leads from B's surface to the sphere's: with core distance
	// 1.5, radius 1 and margin 0.1, it goes from 0.1 to 0.5 along the normal.
	if (swapResults)
		output.addContactPoint(-normalOnB, pointOnB + normalOnB * distance, distance);
	else
		output.addContactPoint(normalOnB, pointOnB, distance);
}

void kxSphereConvexDetector::closestOnBoxCore(const kxVector3& p, kxVector3& point, kxVector3& normal,
											  kxScalar& distance) const
{
	const kxVector3& half = static_cast<const kxBoxShape*>(m_convex)->getHalfExtentsWithoutMargin();
	bool inside = true;
	for (int i = 0; i < 3; i++)
	{
		point[i] = kxClamped(p[i], -half[i], half[i]);
		// A centre exactly on a face counts as inside, so its zero outward length is not divided
		// by below.
		inside = inside && point[i] == p[i];
	}
	if (!inside)
	{
		const kxVector3 outward = p - point;
		distance = outward.length();
		normal = outward / distance;
		return;
	}
	// Out through the nearest face.
	int face = 0;
	for (int i = 1; i < 3; i++)
		if (half[i] - kxFabs(p[i]) < half[face] - kxFabs(p[face]))
			face = i;
	// With half extents (1, 2, 3) and p (0.5, -1.8, 0) the gaps are 0.5, 0.2 and 3, so the point
	// becomes (0.5, -2, 0) at distance -0.2.
	const kxScalar side = p[face] < kxScalar(0) ? kxScalar(-1) : kxScalar(1);
	normal.setZero();
	normal[face] = side;
	point = p;
	point[face] = side * half[face];
	distance = kxFabs(p[face]) - half[face];
}

void kxSphereConvexDetector::closestOnCylinderCore(const kxVector3& p, kxVector3& point, kxVector3& normal,
												   kxScalar& distance) const
{
	const kxCylinderShape* cylinder = static_cast<const kxCylinderShape*>(m_convex);
	const int up = cylinder->getUpAxis();
	const kxVector3& core = cylinder->getHalfExtentsWithoutMargin();
	const kxScalar halfHeight = core[up];
	const kxScalar radius = core[up == 0 ? 1 : 0];
	kxVector3 radial = p;
	radial[up] = kxScalar(0);
	const kxScalar along = p[up];
	const kxScalar fromAxis = radial.length();
	const kxScalar endSide = along < kxScalar(0) ? kxScalar(-1) : kxScalar(1);
	kxVector3 axis(kxScalar(0), kxScalar(0), kxScalar(0));
	axis[up] = endSide;
	// Unit radial direction; on the axis itself the first radial axis.
	kxVector3 radialUnit(kxScalar(0), kxScalar(0), kxScalar(0));
	if (fromAxis > kxScalar(0))
		radialUnit = radial / fromAxis;
	else
		radialUnit[up == 0 ? 1 : 0] = kxScalar(1);

	// The axis already carries the sign of along, hence the absolute heights below. With up 1,
	// radius 1, half height 2 and p (3, -5, 0), the point is (1, -2, 0).
	const bool beyondSide = fromAxis > radius;
	const bool beyondEnd = kxFabs(along) > halfHeight;
	if (beyondSide || beyondEnd)
	{
		// Nearest point: the radial part clamped to the radius, the axial
		// part to the half height.
		point = (beyondSide ? radialUnit * radius : radial) + axis * (beyondEnd ? halfHeight : kxFabs(along));
		const kxVector3 outward = p - point;
		distance = outward.length();
		normal = outward / distance;
		return;
	}
	// Out through the side or the nearer end.
	const kxScalar toSide = radius - fromAxis;
	const kxScalar toEnd = halfHeight - kxFabs(along);
	if (toSide < toEnd)
	{
		normal = radialUnit;
		point = radialUnit * radius + axis * kxFabs(along);
		distance = -toSide;
	}
	else
	{
		normal = axis;
		point = radial + axis * halfHeight;
		distance = -toEnd;
	}
}
