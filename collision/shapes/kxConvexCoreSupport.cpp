/*
 * Reads a box's or cylinder's core sizes once, at construction, and answers support queries from
 * the stored values. The constructor with a pose first runs the one for the shape alone, then
 * switches the kind found there to its posed counterpart. Batch queries pick the kernel for the
 * kind once, before the loop. Other kinds keep calling the shape, so it must outlive this object.
 */
#include "collision/shapes/kxConvexCoreSupport.h"

#include "collision/shapes/kxBoxShape.h"
#include "collision/shapes/kxCylinderShape.h"

kxConvexCoreSupport::kxConvexCoreSupport()
	: m_kind(POINT), m_shape(nullptr), m_radius(kxScalar(0)), m_halfHeight(kxScalar(0)), m_axis(1)
{
	m_pose.setIdentity();
}

kxConvexCoreSupport::kxConvexCoreSupport(const kxConvexShape* shape)
	: m_kind(OTHER), m_shape(shape), m_radius(kxScalar(0)), m_halfHeight(kxScalar(0)), m_axis(1)
{
	m_pose.setIdentity();
	switch (shape->getShapeType())
	{
		case SHAPE_SPHERE:
			m_kind = POINT;
			break;
		case SHAPE_BOX:
			m_kind = BOX;
			m_half = static_cast<const kxBoxShape*>(shape)->getHalfExtentsWithoutMargin();
			break;
		case SHAPE_CYLINDER:
		{
			const kxCylinderShape* cylinder = static_cast<const kxCylinderShape*>(shape);
			m_kind = CYLINDER;
			// kxCylinderShape::coreSupport takes any axis other than 1 and 2 as x.
			const int up = cylinder->getUpAxis();
			m_axis = up == 1 || up == 2 ? up : 0;
			const kxVector3& core = cylinder->getHalfExtentsWithoutMargin();
			// The radius is the core extent across the axis: y for an x-axis cylinder, x for the
			// other two.
			m_radius = core[m_axis == 0 ? 1 : 0];
			m_halfHeight = core[m_axis];
			break;
		}
		default:
			break;
	}
}

kxConvexCoreSupport::kxConvexCoreSupport(const kxConvexShape* shape, const kxTransform& pose)
	: kxConvexCoreSupport(shape)
{
	m_pose = pose;
	m_origin = pose.getOrigin();
	const kxMatrix3x3& basis = pose.getBasis();
	switch (m_kind)
	{
		case BOX:
			m_kind = POSED_BOX;
			for (int i = 0; i < 3; i++)
				m_axes[i] = basis.getColumn(i);
			break;
		case CYLINDER:
			m_kind = POSED_CYLINDER;
			m_axes[0] = basis.getColumn(m_axis);
			// Cylinder axis x gives radial axes y and z, y gives x and z, z gives x and y: the
			// component order of the local query.
			m_axes[1] = basis.getColumn(m_axis == 0 ? 1 : 0);
			m_axes[2] = basis.getColumn(m_axis == 2 ? 1 : 2);
			break;
		case OTHER:
			m_kind = POSED_OTHER;
			break;
		// A sphere's core is just the origin set above, so POINT needs no posed kind.
		default:
			break;
	}
}

void kxConvexCoreSupport::supports(const kxVector3* directions, kxScalar sign, kxVector3* points, int n) const
{
	switch (m_kind)
	{
		case POINT:
			for (int i = 0; i < n; i++)
				points[i] = m_origin;
			break;
		case BOX:
			supportsOf<&kxConvexCoreSupport::box>(directions, sign, points, n);
			break;
		case CYLINDER:
			supportsOf<&kxConvexCoreSupport::cylinder>(directions, sign, points, n);
			break;
		case POSED_BOX:
			supportsOf<&kxConvexCoreSupport::posedBox>(directions, sign, points, n);
			break;
		case POSED_CYLINDER:
			supportsOf<&kxConvexCoreSupport::posedCylinder>(directions, sign, points, n);
			break;
		// OTHER and POSED_OTHER share this kernel, which checks the kind itself on each call.
		default:
			supportsOf<&kxConvexCoreSupport::other>(directions, sign, points, n);
			break;
	}
}
