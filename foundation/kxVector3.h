#ifndef KX_VECTOR3_H
#define KX_VECTOR3_H

#include "foundation/kxScalar.h"
#include "foundation/kxMinMax.h"

// A three-component vector stored in four floats (x, y, z, w). The fourth
// component is not part of the geometric value:
// - every constructor and setter taking three values sets w = 0, and the
//   default constructor zero-fills all four floats;
// - every operation producing a new vector yields w = 0;
// - in-place operations (+=, -=, *=, /=, normalize, setMin/setMax) change
//   x, y, z only and keep w as it was.
// Only a float's alignment is required, so the type may sit at any 4-byte
// offset inside other objects.
class kxVector3
{
public:
	kxVector3() { m_floats[0] = m_floats[1] = m_floats[2] = m_floats[3] = kxScalar(0); }
	kxVector3(kxScalar x, kxScalar y, kxScalar z) { setValue(x, y, z); }

	kxScalar x() const { return m_floats[0]; }
	kxScalar y() const { return m_floats[1]; }
	kxScalar z() const { return m_floats[2]; }
	kxScalar w() const { return m_floats[3]; }
	kxScalar getX() const { return m_floats[0]; }
	kxScalar getY() const { return m_floats[1]; }
	kxScalar getZ() const { return m_floats[2]; }
	void setX(kxScalar x) { m_floats[0] = x; }
	void setY(kxScalar y) { m_floats[1] = y; }
	void setZ(kxScalar z) { m_floats[2] = z; }
	void setW(kxScalar w) { m_floats[3] = w; }

	void setValue(kxScalar x, kxScalar y, kxScalar z)
	{
		m_floats[0] = x;
		m_floats[1] = y;
		m_floats[2] = z;
		m_floats[3] = kxScalar(0);
	}
	void setZero() { setValue(kxScalar(0), kxScalar(0), kxScalar(0)); }
	bool isZero() const
	{
		return m_floats[0] == kxScalar(0) && m_floats[1] == kxScalar(0) && m_floats[2] == kxScalar(0);
	}
	bool fuzzyZero() const { return length2() < KX_EPSILON2; }

	// Index 0..3; index 3 is w.
	kxScalar& operator[](int i) { return m_floats[i]; }
	const kxScalar& operator[](int i) const { return m_floats[i]; }
	kxScalar* getFloatPtr() { return m_floats; }
	const kxScalar* getFloatPtr() const { return m_floats; }

	kxVector3& operator+=(const kxVector3& v)
	{
		m_floats[0] += v.m_floats[0];
		m_floats[1] += v.m_floats[1];
		m_floats[2] += v.m_floats[2];
		return *this;
	}
	kxVector3& operator-=(const kxVector3& v)
	{
		m_floats[0] -= v.m_floats[0];
		m_floats[1] -= v.m_floats[1];
		m_floats[2] -= v.m_floats[2];
		return *this;
	}
	kxVector3& operator*=(kxScalar s)
	{
		m_floats[0] *= s;
		m_floats[1] *= s;
		m_floats[2] *= s;
		return *this;
	}
	// Division multiplies by the reciprocal.
	kxVector3& operator/=(kxScalar s) { return *this *= kxScalar(1) / s; }
	// Componentwise product.
	kxVector3& operator*=(const kxVector3& v)
	{
		m_floats[0] *= v.m_floats[0];
		m_floats[1] *= v.m_floats[1];
		m_floats[2] *= v.m_floats[2];
		return *this;
	}

	kxScalar dot(const kxVector3& v) const
	{
		return m_floats[0] * v.m_floats[0] + m_floats[1] * v.m_floats[1] + m_floats[2] * v.m_floats[2];
	}
	kxScalar length2() const { return dot(*this); }
	kxScalar length() const { return kxSqrt(length2()); }
	inline kxScalar distance2(const kxVector3& v) const;
	inline kxScalar distance(const kxVector3& v) const;

	// No zero guard: a zero vector gives non-finite components. Callers that
	// may hold a zero vector test length2() first.
	kxVector3& normalize() { return *this *= kxScalar(1) / length(); }
	inline kxVector3 normalized() const;

	kxVector3 cross(const kxVector3& v) const
	{
		return kxVector3(m_floats[1] * v.m_floats[2] - m_floats[2] * v.m_floats[1],
						 m_floats[2] * v.m_floats[0] - m_floats[0] * v.m_floats[2],
						 m_floats[0] * v.m_floats[1] - m_floats[1] * v.m_floats[0]);
	}
	// this . (v1 x v2)
	kxScalar triple(const kxVector3& v1, const kxVector3& v2) const { return dot(v1.cross(v2)); }

	// Angle between the two vectors (radians, 0..pi); neither may be zero.
	kxScalar angle(const kxVector3& v) const
	{
		kxScalar s = kxSqrt(length2() * v.length2());
		return kxAcos(dot(v) / s);
	}

	kxVector3 absolute() const { return kxVector3(kxFabs(m_floats[0]), kxFabs(m_floats[1]), kxFabs(m_floats[2])); }

	// Rotation of this vector about a unit axis by an angle (Rodrigues' formula).
	inline kxVector3 rotate(const kxVector3& unitAxis, kxScalar angleInRadians) const;

	// Index of the smallest / largest component (ties go to the later axis
	// for minAxis, to the earlier for maxAxis).
	int minAxis() const
	{
		return m_floats[0] < m_floats[1] ? (m_floats[0] < m_floats[2] ? 0 : 2) : (m_floats[1] < m_floats[2] ? 1 : 2);
	}
	int maxAxis() const
	{
		return m_floats[0] < m_floats[1] ? (m_floats[1] < m_floats[2] ? 2 : 1) : (m_floats[0] < m_floats[2] ? 2 : 0);
	}
	int closestAxis() const { return absolute().maxAxis(); }
	int furthestAxis() const { return absolute().minAxis(); }

	// Componentwise minimum / maximum into this vector (w kept).
	void setMin(const kxVector3& v)
	{
		kxSetMin(m_floats[0], v.m_floats[0]);
		kxSetMin(m_floats[1], v.m_floats[1]);
		kxSetMin(m_floats[2], v.m_floats[2]);
	}
	void setMax(const kxVector3& v)
	{
		kxSetMax(m_floats[0], v.m_floats[0]);
		kxSetMax(m_floats[1], v.m_floats[1]);
		kxSetMax(m_floats[2], v.m_floats[2]);
	}

	// this = v0 + (v1 - v0) * t (w set to 0).
	void setInterpolate3(const kxVector3& v0, const kxVector3& v1, kxScalar t)
	{
		kxScalar s = kxScalar(1) - t;
		setValue(s * v0.m_floats[0] + t * v1.m_floats[0], s * v0.m_floats[1] + t * v1.m_floats[1],
				 s * v0.m_floats[2] + t * v1.m_floats[2]);
	}
	kxVector3 lerp(const kxVector3& v, kxScalar t) const
	{
		return kxVector3(m_floats[0] + (v.m_floats[0] - m_floats[0]) * t,
						 m_floats[1] + (v.m_floats[1] - m_floats[1]) * t,
						 m_floats[2] + (v.m_floats[2] - m_floats[2]) * t);
	}

	// Dot products with three vectors at once.
	kxVector3 dot3(const kxVector3& v0, const kxVector3& v1, const kxVector3& v2) const
	{
		return kxVector3(dot(v0), dot(v1), dot(v2));
	}

	// Cross-product matrix rows: v0 x w = v.cross(w) for the three rows v0, v1, v2.
	void getSkewSymmetricMatrix(kxVector3* v0, kxVector3* v1, kxVector3* v2) const
	{
		v0->setValue(kxScalar(0), -z(), y());
		v1->setValue(z(), kxScalar(0), -x());
		v2->setValue(-y(), x(), kxScalar(0));
	}

	// Exact comparison of x, y, z (w is not part of the value).
	bool operator==(const kxVector3& v) const
	{
		return m_floats[0] == v.m_floats[0] && m_floats[1] == v.m_floats[1] && m_floats[2] == v.m_floats[2];
	}
	bool operator!=(const kxVector3& v) const { return !(*this == v); }

	// Snapshot record: all four floats copied as stored.
	void serializeFloat(float (&out)[4]) const
	{
		for (int i = 0; i < 4; i++)
			out[i] = m_floats[i];
	}
	void deSerializeFloat(const float (&in)[4])
	{
		for (int i = 0; i < 4; i++)
			m_floats[i] = in[i];
	}

private:
	kxScalar m_floats[4];
};

inline kxVector3 operator+(const kxVector3& a, const kxVector3& b)
{
	return kxVector3(a.x() + b.x(), a.y() + b.y(), a.z() + b.z());
}
inline kxVector3 operator-(const kxVector3& a, const kxVector3& b)
{
	return kxVector3(a.x() - b.x(), a.y() - b.y(), a.z() - b.z());
}
inline kxVector3 operator-(const kxVector3& v) { return kxVector3(-v.x(), -v.y(), -v.z()); }
// Componentwise product.
inline kxVector3 operator*(const kxVector3& a, const kxVector3& b)
{
	return kxVector3(a.x() * b.x(), a.y() * b.y(), a.z() * b.z());
}
inline kxVector3 operator*(const kxVector3& v, kxScalar s) { return kxVector3(v.x() * s, v.y() * s, v.z() * s); }
inline kxVector3 operator*(kxScalar s, const kxVector3& v) { return v * s; }
// Division multiplies by the reciprocal.
inline kxVector3 operator/(const kxVector3& v, kxScalar s) { return v * (kxScalar(1) / s); }
// Componentwise quotient.
inline kxVector3 operator/(const kxVector3& a, const kxVector3& b)
{
	return kxVector3(a.x() / b.x(), a.y() / b.y(), a.z() / b.z());
}

inline kxScalar kxVector3::distance2(const kxVector3& v) const { return (v - *this).length2(); }
inline kxScalar kxVector3::distance(const kxVector3& v) const { return (v - *this).length(); }
inline kxVector3 kxVector3::normalized() const { return *this * (kxScalar(1) / length()); }
inline kxVector3 kxVector3::rotate(const kxVector3& unitAxis, kxScalar angleInRadians) const
{
	// Keep the part along the axis, turn the perpendicular part in the plane
	// spanned by it and axis x this.
	kxVector3 o = unitAxis * unitAxis.dot(*this);
	kxVector3 xAxis = *this - o;
	kxVector3 yAxis = unitAxis.cross(*this);
	return o + xAxis * kxCos(angleInRadians) + yAxis * kxSin(angleInRadians);
}

inline kxScalar kxDot(const kxVector3& a, const kxVector3& b) { return a.dot(b); }
inline kxVector3 kxCross(const kxVector3& a, const kxVector3& b) { return a.cross(b); }
inline kxScalar kxTriple(const kxVector3& a, const kxVector3& b, const kxVector3& c) { return a.triple(b, c); }
inline kxScalar kxDistance2(const kxVector3& a, const kxVector3& b) { return a.distance2(b); }
inline kxScalar kxDistance(const kxVector3& a, const kxVector3& b) { return a.distance(b); }
inline kxScalar kxAngle(const kxVector3& a, const kxVector3& b) { return a.angle(b); }
inline kxVector3 kxLerp(const kxVector3& a, const kxVector3& b, kxScalar t) { return a.lerp(b, t); }

// Builds two unit vectors p, q perpendicular to the unit vector n, such that
// (n, p, q) is right-handed. Only x, y, z of p and q are written (w kept).
// The branch is chosen by |n.z| against 1/sqrt(2) so the divisor stays large.
inline void kxPlaneSpace1(const kxVector3& n, kxVector3& p, kxVector3& q)
{
	if (kxFabs(n[2]) > KX_SQRT12)
	{
		// p in the y-z plane
		kxScalar a = n[1] * n[1] + n[2] * n[2];
		kxScalar k = kxScalar(1) / kxSqrt(a);
		p[0] = kxScalar(0);
		p[1] = -n[2] * k;
		p[2] = n[1] * k;
		q[0] = a * k;
		q[1] = -n[0] * p[2];
		q[2] = n[0] * p[1];
	}
	else
	{
		// p in the x-y plane
		kxScalar a = n[0] * n[0] + n[1] * n[1];
		kxScalar k = kxScalar(1) / kxSqrt(a);
		p[0] = -n[1] * k;
		p[1] = n[0] * k;
		p[2] = kxScalar(0);
		q[0] = -n[2] * p[1];
		q[1] = n[2] * p[0];
		q[2] = a * k;
	}
}

#endif
