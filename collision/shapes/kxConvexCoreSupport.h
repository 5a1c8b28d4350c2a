#ifndef KX_CONVEX_CORE_SUPPORT_H
#define KX_CONVEX_CORE_SUPPORT_H

#include <cstdint>
#include <cstring>

#include "collision/shapes/kxConvexShape.h"
#include "foundation/kxTransform.h"

// The core support mapping (margin left out) of one convex shape, with the
// shape's kind and sizes read once, for a query that asks for many support
// points of the same shape: boxes, cylinders and spheres are answered
// inline, any other kind through localGetSupportVertexWithoutMarginNonVirtual.
//
// Built from the shape alone, it works in the shape's local frame and
// answers what localGetSupportVertexWithoutMarginNonVirtual answers, bit for
// bit. Built with a pose (the shape's local frame placed in the query's
// frame), it takes and answers query-frame vectors: the support point of the
// placed core, with the box's axes and the cylinder's axis carried into the
// query frame once, so that a direction is not turned into the shape's frame
// and the point back (equal to the local answer placed by the pose up to
// rounding). Sizes are read at construction.
class kxConvexCoreSupport
{
public:
	kxConvexCoreSupport();
	explicit kxConvexCoreSupport(const kxConvexShape* shape);
	kxConvexCoreSupport(const kxConvexShape* shape, const kxTransform& pose);

	// Farthest core point along v (any length).
	kxVector3 operator()(const kxVector3& v) const
	{
		switch (m_kind)
		{
			case POINT:
				return m_origin;
			case BOX:
				return box(v);
			case CYLINDER:
				return cylinder(v);
			case POSED_BOX:
				return posedBox(v);
			case POSED_CYLINDER:
				return posedCylinder(v);
			default:
				return other(v);
		}
	}
	// The support points along n directions, each scaled by sign first
	// (1 or -1), with the kind resolved once for all of them.
	void supports(const kxVector3* directions, kxScalar sign, kxVector3* points, int n) const;

private:
	enum Kind
	{
		POINT,           // a sphere's core, its centre m_origin
		BOX,             // core half extents m_half, local frame
		CYLINDER,        // radius m_radius, half height m_halfHeight along axis m_axis, local frame
		POSED_BOX,       // axes m_axes, centre m_origin
		POSED_CYLINDER,  // axis m_axes[0], radial axes m_axes[1] and m_axes[2], centre m_origin
		OTHER,           // the shape's own support, local frame
		POSED_OTHER      // the shape's own support placed by m_pose
	};

	// supports for one kind, whose rule is Kernel.
	template <kxVector3 (kxConvexCoreSupport::*Kernel)(const kxVector3&) const>
	void supportsOf(const kxVector3* directions, kxScalar sign, kxVector3* points, int n) const
	{
		for (int i = 0; i < n; i++)
			points[i] = (this->*Kernel)(directions[i] * sign);
	}

	// -h when negate is set, else h, by the sign bit instead of a branch:
	// which side of a box or cylinder a direction picks is unpredictable
	// for the spread of directions a query asks for, and a mispredicted
	// branch costs more than the bits.
	static kxScalar negatedIf(bool negate, kxScalar h)
	{
		uint32_t bits;
		std::memcpy(&bits, &h, sizeof(bits));
		bits ^= uint32_t(negate) << 31;
		std::memcpy(&h, &bits, sizeof(h));
		return h;
	}
	// kxFsel(a, h, -h): h when the component a is not negative (-h for a NaN a).
	static kxScalar towards(kxScalar a, kxScalar h) { return negatedIf(!(a >= kxScalar(0)), h); }
	kxVector3 box(const kxVector3& v) const
	{
		return kxVector3(towards(v.x(), m_half.x()), towards(v.y(), m_half.y()), towards(v.z(), m_half.z()));
	}
	kxVector3 posedBox(const kxVector3& v) const
	{
		return m_origin + m_axes[0] * towards(v.dot(m_axes[0]), m_half.x()) +
			   m_axes[1] * towards(v.dot(m_axes[1]), m_half.y()) + m_axes[2] * towards(v.dot(m_axes[2]), m_half.z());
	}
	kxVector3 other(const kxVector3& v) const
	{
		return m_kind == OTHER ? m_shape->localGetSupportVertexWithoutMarginNonVirtual(v)
							   : m_pose(m_shape->localGetSupportVertexWithoutMarginNonVirtual(v * m_pose.getBasis()));
	}
	// Rim point of the cap facing v, in the radial direction of v (the
	// first radial axis when v is along the cylinder axis), in the order of
	// operations of kxCylinderShape::coreSupport. Written out per axis: the
	// components are set by name, not by index.
	kxVector3 cylinder(const kxVector3& v) const
	{
		kxScalar d;
		switch (m_axis)
		{
			case 0:
				return rimScale(v.y(), v.z(), d) ? kxVector3(cap(v.x()), v.y() * d, v.z() * d)
												 : kxVector3(cap(v.x()), m_radius, kxScalar(0));
			case 2:
				return rimScale(v.x(), v.y(), d) ? kxVector3(v.x() * d, v.y() * d, cap(v.z()))
												 : kxVector3(m_radius, kxScalar(0), cap(v.z()));
			default:
				return rimScale(v.x(), v.z(), d) ? kxVector3(v.x() * d, cap(v.y()), v.z() * d)
												 : kxVector3(m_radius, cap(v.y()), kxScalar(0));
		}
	}
	// The same for the placed cylinder, from v's components along the
	// cylinder's axes, so that the rim point stays in the cap's plane
	// whatever v's direction.
	kxVector3 posedCylinder(const kxVector3& v) const
	{
		const kxVector3 capCentre = m_origin + m_axes[0] * cap(v.dot(m_axes[0]));
		const kxScalar r0 = v.dot(m_axes[1]);
		const kxScalar r1 = v.dot(m_axes[2]);
		kxScalar d;
		return rimScale(r0, r1, d) ? capCentre + m_axes[1] * (r0 * d) + m_axes[2] * (r1 * d)
								   : capCentre + m_axes[1] * m_radius;
	}
	// The radius over the length of the radial part (r0, r1) of a
	// direction; false when that length is zero.
	bool rimScale(kxScalar r0, kxScalar r1, kxScalar& d) const
	{
		const kxScalar s = kxSqrt(r0 * r0 + r1 * r1);
		if (s == kxScalar(0))
			return false;
		d = m_radius / s;
		return true;
	}
	// The half height on the side of the axial component a.
	kxScalar cap(kxScalar a) const { return negatedIf(a < kxScalar(0), m_halfHeight); }

	Kind m_kind;
	const kxConvexShape* m_shape;
	kxVector3 m_half;       // a box's core half extents
	kxScalar m_radius;      // a cylinder's core radius
	kxScalar m_halfHeight;  // a cylinder's core half height
	int m_axis;             // a cylinder's axis in its frame: 0, 1 or 2 for x, y or z
	kxVector3 m_origin;     // the placed centre (query frame)
	// Placed box: its three axes. Placed cylinder: its axis, then its two
	// radial axes in the order of the local query (query frame).
	kxVector3 m_axes[3];
	kxTransform m_pose;  // the pose, for other kinds
};

#endif
