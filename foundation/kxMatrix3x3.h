#ifndef KX_MATRIX3X3_H
#define KX_MATRIX3X3_H

#include "foundation/kxVector3.h"
#include "foundation/kxQuaternion.h"

// Matrix entries are laid out by hand, one row per line.
// clang-format off

// 3x3 matrix of three row vectors (each row's w is 0). Element (i, j) is
// row i, column j. Used for rotations (a body's basis) and inertia tensors.
// The default constructor gives the zero matrix.
class kxMatrix3x3
{
public:
	kxMatrix3x3() {}
	explicit kxMatrix3x3(const kxQuaternion& q) { setRotation(q); }
	// Row-major element order.
	kxMatrix3x3(kxScalar xx, kxScalar xy, kxScalar xz,
				kxScalar yx, kxScalar yy, kxScalar yz,
				kxScalar zx, kxScalar zy, kxScalar zz)
	{
		setValue(xx, xy, xz, yx, yy, yz, zx, zy, zz);
	}
	kxMatrix3x3(const kxVector3& row0, const kxVector3& row1, const kxVector3& row2)
	{
		m_el[0] = row0;
		m_el[1] = row1;
		m_el[2] = row2;
	}

	void setValue(kxScalar xx, kxScalar xy, kxScalar xz,
				  kxScalar yx, kxScalar yy, kxScalar yz,
				  kxScalar zx, kxScalar zy, kxScalar zz)
	{
		m_el[0].setValue(xx, xy, xz);
		m_el[1].setValue(yx, yy, yz);
		m_el[2].setValue(zx, zy, zz);
	}

	kxVector3 getColumn(int j) const { return kxVector3(m_el[0][j], m_el[1][j], m_el[2][j]); }
	const kxVector3& getRow(int i) const { return m_el[i]; }
	kxVector3& operator[](int i) { return m_el[i]; }
	const kxVector3& operator[](int i) const { return m_el[i]; }

	// Column j of this matrix dotted with v (the rows of the transpose).
	kxScalar tdotx(const kxVector3& v) const { return m_el[0].x() * v.x() + m_el[1].x() * v.y() + m_el[2].x() * v.z(); }
	kxScalar tdoty(const kxVector3& v) const { return m_el[0].y() * v.x() + m_el[1].y() * v.y() + m_el[2].y() * v.z(); }
	kxScalar tdotz(const kxVector3& v) const { return m_el[0].z() * v.x() + m_el[1].z() * v.y() + m_el[2].z() * v.z(); }

	void setIdentity()
	{
		setValue(kxScalar(1), kxScalar(0), kxScalar(0),
				 kxScalar(0), kxScalar(1), kxScalar(0),
				 kxScalar(0), kxScalar(0), kxScalar(1));
	}
	static const kxMatrix3x3& getIdentity()
	{
		static const kxMatrix3x3 identity(kxScalar(1), kxScalar(0), kxScalar(0),
										  kxScalar(0), kxScalar(1), kxScalar(0),
										  kxScalar(0), kxScalar(0), kxScalar(1));
		return identity;
	}

	// Rotation matrix of q. Uses s = 2/|q|^2, so a non-unit quaternion still
	// yields a rotation.
	void setRotation(const kxQuaternion& q)
	{
		kxScalar d = q.length2();
		kxScalar s = kxScalar(2) / d;
		kxScalar xs = q.x() * s, ys = q.y() * s, zs = q.z() * s;
		kxScalar wx = q.w() * xs, wy = q.w() * ys, wz = q.w() * zs;
		kxScalar xx = q.x() * xs, xy = q.x() * ys, xz = q.x() * zs;
		kxScalar yy = q.y() * ys, yz = q.y() * zs, zz = q.z() * zs;
		setValue(kxScalar(1) - (yy + zz), xy - wz, xz + wy,
				 xy + wz, kxScalar(1) - (xx + zz), yz - wx,
				 xz - wy, yz + wx, kxScalar(1) - (xx + yy));
	}

	// Quaternion of this rotation matrix. With a non-positive trace the
	// largest diagonal element picks the component computed first (for
	// numerical range); on a tie m00 == m11 the comparison m00 < m22 decides.
	void getRotation(kxQuaternion& q) const
	{
		kxScalar trace = m_el[0].x() + m_el[1].y() + m_el[2].z();
		kxScalar temp[4];
		if (trace > kxScalar(0))
		{
			kxScalar r = kxSqrt(trace + kxScalar(1));
			temp[3] = r * kxScalar(0.5);
			kxScalar k = kxScalar(0.5) / r;
			temp[0] = (m_el[2].y() - m_el[1].z()) * k;
			temp[1] = (m_el[0].z() - m_el[2].x()) * k;
			temp[2] = (m_el[1].x() - m_el[0].y()) * k;
		}
		else
		{
			int i = m_el[0].x() < m_el[1].y() ? (m_el[1].y() < m_el[2].z() ? 2 : 1)
											  : (m_el[0].x() < m_el[2].z() ? 2 : 0);
			int j = (i + 1) % 3;
			int k = (i + 2) % 3;
			kxScalar r = kxSqrt(m_el[i][i] - m_el[j][j] - m_el[k][k] + kxScalar(1));
			temp[i] = r * kxScalar(0.5);
			kxScalar c = kxScalar(0.5) / r;
			temp[3] = (m_el[k][j] - m_el[j][k]) * c;
			temp[j] = (m_el[j][i] + m_el[i][j]) * c;
			temp[k] = (m_el[k][i] + m_el[i][k]) * c;
		}
		q.setValue(temp[0], temp[1], temp[2], temp[3]);
	}

	// Euler angles, fixed-axis order x then y then z: R = Rz(eulerZ) * Ry(eulerY) * Rx(eulerX).
	void setEulerZYX(kxScalar eulerX, kxScalar eulerY, kxScalar eulerZ);
	// Inverse of setEulerZYX: yaw about z, pitch about y, roll about x.
	// Solution 1 has pitch in [-pi/2, pi/2], solution 2 the mirrored one;
	// at pitch = +-pi/2 (gimbal lock) yaw is 0 and roll carries the turn.
	void getEulerZYX(kxScalar& yaw, kxScalar& pitch, kxScalar& roll, unsigned int solutionNumber = 1) const;
	// Yaw about y, pitch about x, roll about z: R = Ry(yaw) * Rx(pitch) * Rz(roll).
	void setEulerYPR(kxScalar yaw, kxScalar pitch, kxScalar roll);

	// 12 floats, column-major: column j in m[4j..4j+2], m[4j+3] = 0.
	void getOpenGLSubMatrix(kxScalar* m) const
	{
		for (int j = 0; j < 3; j++)
		{
			m[4 * j + 0] = m_el[0][j];
			m[4 * j + 1] = m_el[1][j];
			m[4 * j + 2] = m_el[2][j];
			m[4 * j + 3] = kxScalar(0);
		}
	}
	// Reads the column-major layout written by getOpenGLSubMatrix (m[3], m[7], m[11] ignored).
	void setFromOpenGLSubMatrix(const kxScalar* m)
	{
		setValue(m[0], m[4], m[8],
				 m[1], m[5], m[9],
				 m[2], m[6], m[10]);
	}

	kxMatrix3x3& operator*=(const kxMatrix3x3& m)
	{
		setValue(m.tdotx(m_el[0]), m.tdoty(m_el[0]), m.tdotz(m_el[0]),
				 m.tdotx(m_el[1]), m.tdoty(m_el[1]), m.tdotz(m_el[1]),
				 m.tdotx(m_el[2]), m.tdoty(m_el[2]), m.tdotz(m_el[2]));
		return *this;
	}
	kxMatrix3x3& operator+=(const kxMatrix3x3& m)
	{
		for (int i = 0; i < 3; i++) m_el[i] = m_el[i] + m.m_el[i];
		return *this;
	}
	kxMatrix3x3& operator-=(const kxMatrix3x3& m)
	{
		for (int i = 0; i < 3; i++) m_el[i] = m_el[i] - m.m_el[i];
		return *this;
	}

	// this * diag(s): column j scaled by s[j].
	kxMatrix3x3 scaled(const kxVector3& s) const
	{
		return kxMatrix3x3(m_el[0] * s, m_el[1] * s, m_el[2] * s);
	}

	// 2x2 minor m[r1][c1]*m[r2][c2] - m[r1][c2]*m[r2][c1].
	kxScalar cofac(int r1, int c1, int r2, int c2) const
	{
		return m_el[r1][c1] * m_el[r2][c2] - m_el[r1][c2] * m_el[r2][c1];
	}
	kxScalar determinant() const { return m_el[0].triple(m_el[1], m_el[2]); }
	// Transposed cofactor matrix.
	kxMatrix3x3 adjoint() const
	{
		return kxMatrix3x3(cofac(1, 1, 2, 2), cofac(0, 2, 2, 1), cofac(0, 1, 1, 2),
						   cofac(1, 2, 2, 0), cofac(0, 0, 2, 2), cofac(0, 2, 1, 0),
						   cofac(1, 0, 2, 1), cofac(0, 1, 2, 0), cofac(0, 0, 1, 1));
	}
	kxMatrix3x3 absolute() const
	{
		return kxMatrix3x3(m_el[0].absolute(), m_el[1].absolute(), m_el[2].absolute());
	}
	kxMatrix3x3 transpose() const
	{
		return kxMatrix3x3(m_el[0].x(), m_el[1].x(), m_el[2].x(),
						   m_el[0].y(), m_el[1].y(), m_el[2].y(),
						   m_el[0].z(), m_el[1].z(), m_el[2].z());
	}
	// Adjugate times 1/determinant; no singularity test.
	kxMatrix3x3 inverse() const
	{
		kxVector3 co(cofac(1, 1, 2, 2), cofac(1, 2, 2, 0), cofac(1, 0, 2, 1));
		kxScalar s = kxScalar(1) / m_el[0].dot(co);
		return kxMatrix3x3(co.x() * s, cofac(0, 2, 2, 1) * s, cofac(0, 1, 1, 2) * s,
						   co.y() * s, cofac(0, 0, 2, 2) * s, cofac(0, 2, 1, 0) * s,
						   co.z() * s, cofac(0, 1, 2, 0) * s, cofac(0, 0, 1, 1) * s);
	}
	// this^T * m without forming the transpose.
	kxMatrix3x3 transposeTimes(const kxMatrix3x3& m) const
	{
		kxMatrix3x3 r;
		for (int i = 0; i < 3; i++)
			for (int j = 0; j < 3; j++)
				r.m_el[i][j] = m_el[0][i] * m.m_el[0][j] + m_el[1][i] * m.m_el[1][j] + m_el[2][i] * m.m_el[2][j];
		return r;
	}
	// this * m^T without forming the transpose.
	kxMatrix3x3 timesTranspose(const kxMatrix3x3& m) const
	{
		return kxMatrix3x3(m_el[0].dot(m.m_el[0]), m_el[0].dot(m.m_el[1]), m_el[0].dot(m.m_el[2]),
						   m_el[1].dot(m.m_el[0]), m_el[1].dot(m.m_el[1]), m_el[1].dot(m.m_el[2]),
						   m_el[2].dot(m.m_el[0]), m_el[2].dot(m.m_el[1]), m_el[2].dot(m.m_el[2]));
	}

	bool operator==(const kxMatrix3x3& m) const
	{
		return m_el[0] == m.m_el[0] && m_el[1] == m.m_el[1] && m_el[2] == m.m_el[2];
	}

	// Snapshot record with rows m_el[3], each holding float m_floats[4].
	template <class MatrixRecord>
	void serializeFloat(MatrixRecord& out) const
	{
		for (int i = 0; i < 3; i++) m_el[i].serializeFloat(out.m_el[i].m_floats);
	}
	template <class MatrixRecord>
	void deSerializeFloat(const MatrixRecord& in)
	{
		for (int i = 0; i < 3; i++) m_el[i].deSerializeFloat(in.m_el[i].m_floats);
	}

private:
	kxVector3 m_el[3];
};

// (row0 . v, row1 . v, row2 . v)
inline kxVector3 operator*(const kxMatrix3x3& m, const kxVector3& v)
{
	return kxVector3(m[0].dot(v), m[1].dot(v), m[2].dot(v));
}
// v * A = A^T * v
inline kxVector3 operator*(const kxVector3& v, const kxMatrix3x3& m)
{
	return kxVector3(m.tdotx(v), m.tdoty(v), m.tdotz(v));
}
inline kxMatrix3x3 operator*(const kxMatrix3x3& a, const kxMatrix3x3& b)
{
	kxMatrix3x3 r = a;
	return r *= b;
}
inline kxMatrix3x3 operator+(const kxMatrix3x3& a, const kxMatrix3x3& b)
{
	kxMatrix3x3 r = a;
	return r += b;
}
inline kxMatrix3x3 operator-(const kxMatrix3x3& a, const kxMatrix3x3& b)
{
	kxMatrix3x3 r = a;
	return r -= b;
}
inline kxMatrix3x3 operator*(const kxMatrix3x3& m, kxScalar s)
{
	return kxMatrix3x3(m[0] * s, m[1] * s, m[2] * s);
}

// Element of m at a column-major index 0..8: row i mod 3, column i div 3.
inline kxScalar kxGetMatrixElem(const kxMatrix3x3& m, int index)
{
	return m[index % 3][index / 3];
}

// Euler angles (x, y, z) read through the column-major element order, so that
// the transpose of m equals Rx(x) * Ry(y) * Rz(z) (equivalently
// m = Rz(-z) * Ry(-y) * Rx(-x)). Returns true when the decomposition is
// unique; when sin(y) reaches +-1 it returns y = +-pi/2, z = 0 and false.
bool matrixToEulerXYZ(const kxMatrix3x3& m, kxVector3& xyz);

// clang-format on

#endif
