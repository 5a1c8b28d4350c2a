#ifndef KX_TRANSFORM_H
#define KX_TRANSFORM_H

#include "foundation/kxMatrix3x3.h"

// Rigid transform: a rotation basis followed by an origin. It maps a local
// point p to basis * p + origin (local frame -> parent/world frame). The
// default constructor gives a zero basis and origin; use setIdentity() or
// getIdentity() for the identity.
class kxTransform
{
public:
	kxTransform() {}
	explicit kxTransform(const kxQuaternion& q, const kxVector3& origin = kxVector3()) : m_basis(q), m_origin(origin) {}
	explicit kxTransform(const kxMatrix3x3& basis, const kxVector3& origin = kxVector3())
		: m_basis(basis), m_origin(origin)
	{
	}

	kxMatrix3x3& getBasis() { return m_basis; }
	const kxMatrix3x3& getBasis() const { return m_basis; }
	kxVector3& getOrigin() { return m_origin; }
	const kxVector3& getOrigin() const { return m_origin; }
	kxQuaternion getRotation() const
	{
		kxQuaternion q;
		m_basis.getRotation(q);
		return q;
	}

	void setBasis(const kxMatrix3x3& basis) { m_basis = basis; }
	void setOrigin(const kxVector3& origin) { m_origin = origin; }
	void setRotation(const kxQuaternion& q) { m_basis.setRotation(q); }
	void setIdentity()
	{
		m_basis.setIdentity();
		m_origin.setZero();
	}
	static const kxTransform& getIdentity()
	{
		static const kxTransform identity(kxMatrix3x3::getIdentity());
		return identity;
	}

	// basis * p + origin
	kxVector3 operator()(const kxVector3& p) const { return m_basis * p + m_origin; }
	kxVector3 operator*(const kxVector3& p) const { return (*this)(p); }
	// Rotation of q followed by this rotation (the rotation part of this * q).
	kxQuaternion operator*(const kxQuaternion& q) const { return getRotation() * q; }

	// this = this * t
	kxTransform& operator*=(const kxTransform& t)
	{
		m_origin += m_basis * t.m_origin;
		m_basis *= t.m_basis;
		return *this;
	}
	kxTransform operator*(const kxTransform& t) const { return kxTransform(m_basis * t.m_basis, (*this)(t.m_origin)); }
	// this = t1 * t2
	void mult(const kxTransform& t1, const kxTransform& t2)
	{
		m_basis = t1.m_basis * t2.m_basis;
		m_origin = t1(t2.m_origin);
	}

	// basis^T, -(basis^T * origin); valid because the basis is a rotation.
	kxTransform inverse() const
	{
		kxMatrix3x3 inv = m_basis.transpose();
		return kxTransform(inv, inv * -m_origin);
	}
	// this^-1 * t: basis^T * t.basis, basis^T * (t.origin - origin).
	kxTransform inverseTimes(const kxTransform& t) const
	{
		kxVector3 v = t.m_origin - m_origin;
		return kxTransform(m_basis.transposeTimes(t.m_basis), v * m_basis);
	}
	// this^-1 * p
	kxVector3 invXform(const kxVector3& p) const { return (p - m_origin) * m_basis; }

	// 16 floats, column-major: the basis sub-matrix in m[0..11], the origin in
	// m[12..14], m[15] = 1.
	void getOpenGLMatrix(kxScalar* m) const
	{
		m_basis.getOpenGLSubMatrix(m);
		m[12] = m_origin.x();
		m[13] = m_origin.y();
		m[14] = m_origin.z();
		m[15] = kxScalar(1);
	}
	void setFromOpenGLMatrix(const kxScalar* m)
	{
		m_basis.setFromOpenGLSubMatrix(m);
		m_origin.setValue(m[12], m[13], m[14]);
	}

	bool operator==(const kxTransform& t) const { return m_basis == t.m_basis && m_origin == t.m_origin; }

	// Snapshot record with m_basis (rows m_el[3]) and m_origin, each vector
	// holding float m_floats[4].
	template <class TransformRecord>
	void serializeFloat(TransformRecord& out) const
	{
		m_basis.serializeFloat(out.m_basis);
		m_origin.serializeFloat(out.m_origin.m_floats);
	}
	template <class TransformRecord>
	void deSerializeFloat(const TransformRecord& in)
	{
		m_basis.deSerializeFloat(in.m_basis);
		m_origin.deSerializeFloat(in.m_origin.m_floats);
	}

private:
	kxMatrix3x3 m_basis;
	kxVector3 m_origin;
};

#endif
