#ifndef KX_QUATERNION_H
#define KX_QUATERNION_H

#include "foundation/kxVector3.h"

// Rotation quaternion stored as four floats x, y, z, w: (x, y, z) is the
// vector part, w the scalar part. The identity is (0, 0, 0, 1). The default
// constructor zero-fills all four floats.
class kxQuaternion
{
public:
	kxQuaternion() { m_floats[0] = m_floats[1] = m_floats[2] = m_floats[3] = kxScalar(0); }
	kxQuaternion(kxScalar x, kxScalar y, kxScalar z, kxScalar w) { setValue(x, y, z, w); }
	// Rotation by angle (radians) about axis; the axis need not be unit length.
	kxQuaternion(const kxVector3& axis, kxScalar angle) { setRotation(axis, angle); }

	kxScalar x() const { return m_floats[0]; }
	kxScalar y() const { return m_floats[1]; }
	kxScalar z() const { return m_floats[2]; }
	kxScalar w() const { return m_floats[3]; }
	kxScalar getX() const { return m_floats[0]; }
	kxScalar getY() const { return m_floats[1]; }
	kxScalar getZ() const { return m_floats[2]; }
	kxScalar getW() const { return m_floats[3]; }
	kxScalar& operator[](int i) { return m_floats[i]; }
	const kxScalar& operator[](int i) const { return m_floats[i]; }

	void setValue(kxScalar x, kxScalar y, kxScalar z, kxScalar w)
	{
		m_floats[0] = x;
		m_floats[1] = y;
		m_floats[2] = z;
		m_floats[3] = w;
	}

	// s = sin(angle/2) / |axis|: a non-unit axis still gives a unit quaternion.
	void setRotation(const kxVector3& axis, kxScalar angle)
	{
		kxScalar s = kxSin(angle * kxScalar(0.5)) / axis.length();
		setValue(axis.x() * s, axis.y() * s, axis.z() * s, kxCos(angle * kxScalar(0.5)));
	}

	// Rotation R = Rz(yawZ) * Ry(pitchY) * Rx(rollX): the body turns about
	// the fixed x axis first, then y, then z.
	void setEulerZYX(kxScalar yawZ, kxScalar pitchY, kxScalar rollX)
	{
		kxScalar cz = kxCos(yawZ * kxScalar(0.5)), sz = kxSin(yawZ * kxScalar(0.5));
		kxScalar cy = kxCos(pitchY * kxScalar(0.5)), sy = kxSin(pitchY * kxScalar(0.5));
		kxScalar cx = kxCos(rollX * kxScalar(0.5)), sx = kxSin(rollX * kxScalar(0.5));
		setValue(sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz,
				 cx * cy * cz + sx * sy * sz);
	}

	// Hamilton product, this = this * q.
	kxQuaternion& operator*=(const kxQuaternion& q)
	{
		setValue(m_floats[3] * q.x() + m_floats[0] * q.w() + m_floats[1] * q.z() - m_floats[2] * q.y(),
				 m_floats[3] * q.y() + m_floats[1] * q.w() + m_floats[2] * q.x() - m_floats[0] * q.z(),
				 m_floats[3] * q.z() + m_floats[2] * q.w() + m_floats[0] * q.y() - m_floats[1] * q.x(),
				 m_floats[3] * q.w() - m_floats[0] * q.x() - m_floats[1] * q.y() - m_floats[2] * q.z());
		return *this;
	}
	kxQuaternion& operator*=(kxScalar s)
	{
		for (int i = 0; i < 4; i++)
			m_floats[i] *= s;
		return *this;
	}
	kxQuaternion& operator+=(const kxQuaternion& q)
	{
		for (int i = 0; i < 4; i++)
			m_floats[i] += q.m_floats[i];
		return *this;
	}
	kxQuaternion& operator-=(const kxQuaternion& q)
	{
		for (int i = 0; i < 4; i++)
			m_floats[i] -= q.m_floats[i];
		return *this;
	}

	// Over all four components.
	kxScalar dot(const kxQuaternion& q) const
	{
		return m_floats[0] * q.m_floats[0] + m_floats[1] * q.m_floats[1] + m_floats[2] * q.m_floats[2] +
			   m_floats[3] * q.m_floats[3];
	}
	kxScalar length2() const { return dot(*this); }
	kxScalar length() const { return kxSqrt(length2()); }
	kxQuaternion& normalize() { return *this *= kxScalar(1) / length(); }
	kxQuaternion normalized() const
	{
		kxQuaternion q = *this;
		return q.normalize();
	}

	// Rotation angle 2*acos(w), w clamped to [-1, 1]; in [0, 2*pi].
	kxScalar getAngle() const { return kxScalar(2) * kxAcos(m_floats[3]); }
	// Unit rotation axis; (1, 0, 0) when the rotation is (close to) the identity.
	kxVector3 getAxis() const
	{
		kxScalar s2 = kxScalar(1) - m_floats[3] * m_floats[3];
		if (s2 < kxScalar(10) * KX_EPSILON)
			return kxVector3(kxScalar(1), kxScalar(0), kxScalar(0));
		kxScalar s = kxScalar(1) / kxSqrt(s2);
		return kxVector3(m_floats[0] * s, m_floats[1] * s, m_floats[2] * s);
	}

	// Conjugate; the inverse of a unit quaternion.
	kxQuaternion inverse() const { return kxQuaternion(-m_floats[0], -m_floats[1], -m_floats[2], m_floats[3]); }

	bool operator==(const kxQuaternion& q) const
	{
		return m_floats[0] == q.m_floats[0] && m_floats[1] == q.m_floats[1] && m_floats[2] == q.m_floats[2] &&
			   m_floats[3] == q.m_floats[3];
	}
	bool operator!=(const kxQuaternion& q) const { return !(*this == q); }

	static const kxQuaternion& getIdentity()
	{
		static const kxQuaternion identity(kxScalar(0), kxScalar(0), kxScalar(0), kxScalar(1));
		return identity;
	}

private:
	kxScalar m_floats[4];
};

inline kxQuaternion operator*(const kxQuaternion& a, const kxQuaternion& b)
{
	kxQuaternion r = a;
	return r *= b;
}
inline kxQuaternion operator*(const kxQuaternion& q, kxScalar s)
{
	kxQuaternion r = q;
	return r *= s;
}
inline kxQuaternion operator+(const kxQuaternion& a, const kxQuaternion& b)
{
	kxQuaternion r = a;
	return r += b;
}
inline kxQuaternion operator-(const kxQuaternion& a, const kxQuaternion& b)
{
	kxQuaternion r = a;
	return r -= b;
}
inline kxQuaternion operator-(const kxQuaternion& q) { return kxQuaternion(-q.x(), -q.y(), -q.z(), -q.w()); }

inline kxScalar kxDot(const kxQuaternion& a, const kxQuaternion& b) { return a.dot(b); }

// q * (v, 0) * conj(q) as a vector (w = 0): v rotated by the unit quaternion q.
inline kxVector3 quatRotate(const kxQuaternion& q, const kxVector3& v)
{
	kxQuaternion t = q * kxQuaternion(v.x(), v.y(), v.z(), kxScalar(0));
	t *= q.inverse();
	return kxVector3(t.x(), t.y(), t.z());
}

#endif
