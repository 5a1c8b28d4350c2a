#ifndef CONVEX_DISTANCE_REFERENCE_H
#define CONVEX_DISTANCE_REFERENCE_H

// An independent, certified signed distance between two placed convex shapes
// (box, sphere, cylinder along any axis), in double precision.
//
// Every convex shape of the engine is a core (a point for a sphere, a box, a
// solid cylinder) grown by its margin. The cores' difference M = A - B has the
// support function h(u) = max over x in M of u . x, and for any pair of
// convex bodies
//     signed distance = -min over unit u of h(u) - (margin A + margin B),
// positive when apart and minus the penetration depth when overlapping; the
// minimising u points from A towards B, so the contact normal (from B towards
// A) is -u.
//
// The minimum over the sphere of directions is found by branch and bound on
// the six faces of a cube projected onto the sphere: a patch of directions
// with centre v and angular radius r has h(u) >= u . x for every support point
// x (x lies in M), so over the patch h >= |x| cos(angle(x, v) + r); the value
// h(v) at any direction is an upper bound of the minimum. Patches whose lower
// bound cannot beat the best value found are dropped, the others split, until
// the lowest bound left is within the requested gap of the best value: the
// answer is then certified to that gap. Nothing here uses the engine's
// narrowphase; shapes are read through their sizes, margins and poses only.

#include <cmath>
#include <queue>
#include <vector>

#include "collision/shapes/kxBoxShape.h"
#include "collision/shapes/kxConvexShape.h"
#include "collision/shapes/kxCylinderShape.h"
#include "collision/shapes/kxSphereShape.h"

namespace kxtest
{
struct Vec3d
{
	double x, y, z;
	Vec3d operator+(const Vec3d& o) const { return {x + o.x, y + o.y, z + o.z}; }
	Vec3d operator-(const Vec3d& o) const { return {x - o.x, y - o.y, z - o.z}; }
	Vec3d operator-() const { return {-x, -y, -z}; }
	Vec3d operator*(double s) const { return {x * s, y * s, z * s}; }
	double dot(const Vec3d& o) const { return x * o.x + y * o.y + z * o.z; }
	Vec3d cross(const Vec3d& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
	double length() const { return std::sqrt(dot(*this)); }
	Vec3d normalized() const { return *this * (1.0 / length()); }
};

inline Vec3d toDouble(const kxVector3& v) { return {double(v.x()), double(v.y()), double(v.z())}; }

// Angle between two non-zero vectors, accurate also near 0 and pi.
inline double angleBetween(const Vec3d& a, const Vec3d& b) { return std::atan2(a.cross(b).length(), a.dot(b)); }

// A placed core with its margin, as the engine defines the shape.
class ReferenceShape
{
public:
	ReferenceShape(const kxConvexShape& shape, const kxTransform& pose)
	{
		m_centre = toDouble(pose.getOrigin());
		for (int i = 0; i < 3; i++)
			m_axes[i] = toDouble(pose.getBasis().getColumn(i));
		m_margin = double(shape.getMargin());
		switch (shape.getShapeType())
		{
			case SHAPE_BOX:
				m_kind = BOX;
				m_half = toDouble(static_cast<const kxBoxShape&>(shape).getHalfExtentsWithoutMargin());
				break;
			case SHAPE_SPHERE:
				m_kind = POINT;
				m_half = {0, 0, 0};
				m_margin = double(static_cast<const kxSphereShape&>(shape).getRadius());
				break;
			default:
			{
				const kxCylinderShape& cylinder = static_cast<const kxCylinderShape&>(shape);
				m_kind = CYLINDER;
				m_up = cylinder.getUpAxis();
				const Vec3d h = toDouble(cylinder.getHalfExtentsWithoutMargin());
				const double c[3] = {h.x, h.y, h.z};
				m_halfHeight = c[m_up];
				m_radius = c[m_up == 0 ? 1 : 0];
				break;
			}
		}
	}

	// Farthest point of the core along the world direction u. The core is
	// the image under the pose's basis R of the local shape, whose support
	// along u is R times the local support along R^T u (exact also where the
	// single-precision basis is not quite orthonormal).
	Vec3d support(const Vec3d& u) const
	{
		const double local[3] = {m_axes[0].dot(u), m_axes[1].dot(u), m_axes[2].dot(u)};
		double p[3] = {0, 0, 0};
		if (m_kind == BOX)
		{
			const double h[3] = {m_half.x, m_half.y, m_half.z};
			for (int i = 0; i < 3; i++)
				p[i] = local[i] < 0 ? -h[i] : h[i];
		}
		else if (m_kind == CYLINDER)
		{
			p[m_up] = local[m_up] < 0 ? -m_halfHeight : m_halfHeight;
			double radial2 = 0;
			for (int i = 0; i < 3; i++)
				if (i != m_up)
					radial2 += local[i] * local[i];
			if (radial2 > 0)
				for (int i = 0; i < 3; i++)
					if (i != m_up)
						p[i] = local[i] * (m_radius / std::sqrt(radial2));
		}
		return m_centre + m_axes[0] * p[0] + m_axes[1] * p[1] + m_axes[2] * p[2];
	}

	double margin() const { return m_margin; }

private:
	enum Kind
	{
		POINT,
		BOX,
		CYLINDER
	};
	Kind m_kind;
	Vec3d m_centre;
	Vec3d m_axes[3];
	Vec3d m_half;
	double m_radius = 0, m_halfHeight = 0;
	int m_up = 1;
	double m_margin;
};

struct ReferenceDistance
{
	bool certified;   // the bound gap was reached within the patch budget
	double distance;  // signed distance of the shapes, margins included
	Vec3d normal;     // unit, from B towards A
	double gap;       // the true distance lies in [distance - gap, distance]
};

// Support function of the cores' difference A - B along the unit direction u.
inline double differenceSupport(const ReferenceShape& a, const ReferenceShape& b, const Vec3d& u,
								Vec3d* point = nullptr)
{
	const Vec3d x = a.support(u) - b.support(-u);
	if (point)
		*point = x;
	return u.dot(x);
}

// A cap of unit directions: those within angle radius of the unit centre.
struct Cap
{
	Vec3d centre;
	double cosRadius, sinRadius;
};

// Lowest value of u . x over the cap: |x| cos(angle(x, centre) + radius), or
// -|x| once that angle passes pi. Concave in x, as a minimum of linear
// functions of x.
inline double capMinimum(const Vec3d& x, const Cap& cap)
{
	const double along = x.dot(cap.centre);
	const double l = x.length();
	if (along < -l * cap.cosRadius)
		return -l;
	const double across = std::sqrt(std::fmax(l * l - along * along, 0.0));
	return along * cap.cosRadius - across * cap.sinRadius;
}

// A lower bound of max(u . xi, u . xj) over the cap: the best capMinimum
// over the segment from xi to xj (each of its points lies in the convex
// difference too). Away from the clamp, capMinimum is
// c (x . v) - s |x - (x . v) v| with c, s the cosine and sine of the radius,
// whose maximum along the segment has a closed form; the endpoints are
// always tried as well.
inline double capMinimumOnSegment(const Vec3d& xi, const Vec3d& xj, double boundI, double boundJ, const Cap& cap)
{
	const double bound = std::fmax(boundI, boundJ);
	const Vec3d& v = cap.centre;
	const Vec3d d = xj - xi;
	const Vec3d p = xi - v * xi.dot(v);
	const Vec3d q = d - v * d.dot(v);
	const double ql = q.length();
	if (ql <= 0 || cap.sinRadius <= 0)
		return bound;
	const double k = cap.cosRadius * d.dot(v) / (cap.sinRadius * ql);
	if (std::fabs(k) >= 1)
		return bound;
	// Along q the perpendicular part is (pAlong + lambda |q|) q / |q| + pAcross.
	const double pAlong = p.dot(q) / ql;
	const double pAcross = std::sqrt(std::fmax(p.dot(p) - pAlong * pAlong, 0.0));
	const double tau = k * pAcross / std::sqrt(1 - k * k);
	const double lambda = std::fmin(1.0, std::fmax(0.0, (tau - pAlong) / ql));
	return std::fmax(bound, capMinimum(xi + d * lambda, cap));
}

// The signed distance to within the absolute gap (see the top of the file).
inline ReferenceDistance referenceDistance(const ReferenceShape& a, const ReferenceShape& b, double gap)
{
	struct Patch
	{
		int face;
		double s, t, size;  // [s, s + size] x [t, t + size] on the cube face
		double lowerBound;
		bool operator<(const Patch& o) const { return lowerBound > o.lowerBound; }
	};
	auto direction = [](int face, double s, double t)
	{
		const double sign = (face & 1) ? -1.0 : 1.0;
		const int k = face >> 1;
		double c[3];
		c[k] = sign;
		c[(k + 1) % 3] = s;
		c[(k + 2) % 3] = t;
		return Vec3d{c[0], c[1], c[2]}.normalized();
	};

	double best = HUGE_VAL;
	Vec3d bestDirection = {1, 0, 0};
	auto consider = [&](const Vec3d& u, double value)
	{
		if (value < best)
		{
			best = value;
			bestDirection = u;
		}
	};
	// Supports at the patch's centre and corners bound it from above (their
	// values) and, with supports at four points of the cap's rim (the cap
	// reaches past the patch, where the support may switch to another
	// vertex or rim), from below: singly and in pairs (capMinimumOnSegment).
	auto bound = [&](Patch& patch)
	{
		const double h = patch.size;
		const double sc = patch.s + h / 2, tc = patch.t + h / 2;
		const Vec3d v = direction(patch.face, sc, tc);
		const int kPoints = 9;
		Vec3d points[kPoints];
		consider(v, differenceSupport(a, b, v, &points[0]));
		double radius = 0;
		for (int j = 0; j < 4; j++)
		{
			const Vec3d corner = direction(patch.face, patch.s + (j & 1) * h, patch.t + (j >> 1) * h);
			consider(corner, differenceSupport(a, b, corner, &points[j + 1]));
			radius = std::fmax(radius, angleBetween(v, corner));
		}
		for (int j = 0; j < 4; j++)
		{
			// v turned by the radius towards +-s and +-t.
			const double sign = (j & 1) ? -1.0 : 1.0;
			const Vec3d toward = direction(patch.face, sc + ((j & 2) ? 0 : sign * h), tc + ((j & 2) ? sign * h : 0));
			const Vec3d tangent = (toward - v * toward.dot(v)).normalized();
			differenceSupport(a, b, v * std::cos(radius) + tangent * std::sin(radius), &points[5 + j]);
		}
		const Cap cap{v, std::cos(radius), std::sin(radius)};
		double single[kPoints];
		patch.lowerBound = -HUGE_VAL;
		for (int i = 0; i < kPoints; i++)
		{
			single[i] = capMinimum(points[i], cap);
			patch.lowerBound = std::fmax(patch.lowerBound, single[i]);
		}
		for (int i = 0; i < kPoints; i++)
			for (int j = i + 1; j < kPoints; j++)
			{
				const Vec3d d = points[j] - points[i];
				if (d.dot(d) > 0)
					patch.lowerBound = std::fmax(patch.lowerBound,
												 capMinimumOnSegment(points[i], points[j], single[i], single[j], cap));
			}
	};

	std::priority_queue<Patch> open;
	const int kStartSplits = 4;
	for (int face = 0; face < 6; face++)
		for (int i = 0; i < kStartSplits; i++)
			for (int j = 0; j < kStartSplits; j++)
			{
				const double size = 2.0 / kStartSplits;
				Patch patch{face, -1 + i * size, -1 + j * size, size, 0};
				bound(patch);
				open.push(patch);
			}

	// Far beyond what a unique minimum needs; a minimum spread over a curve
	// of directions (coincident cylinders) needs a looser gap.
	const int kPatchBudget = 100000;
	int evaluated = 0;
	while (!open.empty() && open.top().lowerBound < best - gap && evaluated < kPatchBudget)
	{
		const Patch patch = open.top();
		open.pop();
		const double half = patch.size / 2;
		for (int k = 0; k < 4; k++)
		{
			Patch child{patch.face, patch.s + (k & 1) * half, patch.t + (k >> 1) * half, half, 0};
			bound(child);
			evaluated++;
			if (child.lowerBound < best - gap)
				open.push(child);
		}
	}
	ReferenceDistance result;
	result.certified = open.empty() || open.top().lowerBound >= best - gap;
	result.distance = -best - (a.margin() + b.margin());
	result.normal = -bestDirection;
	result.gap = result.certified ? gap : best - open.top().lowerBound;
	return result;
}
}  // namespace kxtest

#endif
