/*
 * Pins down the conventions of the vector, quaternion, matrix, transform, bounding-box and scalar
 * helpers. Small worked values are compared exactly, and general ones within a tolerance. Larger
 * operations are checked against simpler routes to the same answer: quaternion rotation against
 * matrices, a composition against applying its parts in turn, and conversions against their round
 * trip. rotX, rotY and rotZ are written out from sines and cosines, so they act as an independent
 * reference for the order of Euler angles. The fourth float of a vector has checks of its own,
 * since in-place operations keep it while newly made values clear it.
 */
#include <gtest/gtest.h>

#include "foundation/kxAabbUtil.h"
#include "foundation/kxAlignedAllocator.h"
#include "foundation/kxMatrix3x3.h"
#include "foundation/kxSerializerRecords.h"
#include "foundation/kxTransform.h"

namespace
{
// This is an absolute tolerance that suits values near 1, where neighbouring floats are about 1e-7
// apart; longer chains of operations pass 1e-5 instead.
const kxScalar kTol = 1e-6f;

// w is left out of the comparison, so a test that cares about it must check it separately.
void expectVecNear(const kxVector3& a, const kxVector3& b, kxScalar tol = kTol)
{
	EXPECT_NEAR(a.x(), b.x(), tol);
	EXPECT_NEAR(a.y(), b.y(), tol);
	EXPECT_NEAR(a.z(), b.z(), tol);
}

void expectMatNear(const kxMatrix3x3& a, const kxMatrix3x3& b, kxScalar tol = kTol)
{
	for (int i = 0; i < 3; i++)
		for (int j = 0; j < 3; j++)
			EXPECT_NEAR(a[i][j], b[i][j], tol) << "element " << i << "," << j;
}

// The same rotation up to the sign of the quaternion.
void expectSameRotation(const kxQuaternion& a, const kxQuaternion& b, kxScalar tol = kTol)
{
	// Both inputs must have unit length. Their dot product is then the cosine of half the angle
	// between the two rotations, and it reaches 1 or -1 only when they agree.
	EXPECT_NEAR(kxFabs(a.dot(b)), 1.0f, tol);
}

// These matrices act on column vectors, with positive angles turning counter-clockwise: rotZ(pi/2)
// takes (1, 0, 0) to (0, 1, 0).
kxMatrix3x3 rotX(kxScalar a) { return kxMatrix3x3(1, 0, 0, 0, cosf(a), -sinf(a), 0, sinf(a), cosf(a)); }
kxMatrix3x3 rotY(kxScalar a) { return kxMatrix3x3(cosf(a), 0, sinf(a), 0, 1, 0, -sinf(a), 0, cosf(a)); }
kxMatrix3x3 rotZ(kxScalar a) { return kxMatrix3x3(cosf(a), -sinf(a), 0, sinf(a), cosf(a), 0, 0, 0, 1); }

// A handful of unit quaternions spread over the rotation group, including
// ones with negative w and ones close to a half turn.
const kxQuaternion kSampleRotations[] = {
	kxQuaternion(0, 0, 0, 1),
	kxQuaternion(kxVector3(1, 2, 3), 0.7f),
	kxQuaternion(kxVector3(-1, 0.5f, 2), 2.9f),
	kxQuaternion(kxVector3(0.3f, -1, 0.1f), 3.1f),
	kxQuaternion(kxVector3(0, 0, 1), 3.14159f),
	kxQuaternion(kxVector3(2, -1, -1), 5.5f),
	kxQuaternion(kxVector3(1, 1, 1), 2.0943952f),
};
}  // namespace

TEST(kxVector3Test, FourthComponentRules)
{
	kxVector3 d;
	EXPECT_EQ(d.x(), 0.0f);
	EXPECT_EQ(d.w(), 0.0f);

	kxVector3 v(3, 4, 12);
	EXPECT_EQ(v.w(), 0.0f);
	v.setW(7);
	v.setValue(3, 4, 12);  // a three-value setter always clears w
	EXPECT_EQ(v.w(), 0.0f);

	// In-place operations leave w as it was.
	v.setW(7);
	v.normalize();
	// The length comes from x, y and z alone: 9 + 16 + 144 = 169, whose root is 13. The w of 7
	// takes no part.
	expectVecNear(v, kxVector3(3.0f / 13, 4.0f / 13, 12.0f / 13));
	EXPECT_EQ(v.w(), 7.0f);
	v += kxVector3(1, 1, 1);
	v -= kxVector3(1, 1, 1);
	v *= 2.0f;
	v /= 2.0f;
	v *= kxVector3(1, 2, 3);
	// The operands here have w = 0, so a minimum taken over all four floats would pull w from 7
	// down to 0.
	v.setMin(kxVector3(0, 0, 0));
	v.setMax(kxVector3(-1, -1, -1));
	EXPECT_EQ(v.w(), 7.0f);

	// New values have w = 0 whatever the operands' w.
	kxVector3 a(1, 2, 3), b(-2, 5, 1);
	a.setW(5);
	b.setW(9);
	const kxVector3 results[] = {a + b,           a - b,          -a,         a * b,          a * 2.0f,
								 2.0f * a,        a / 2.0f,       a.cross(b), a.normalized(), a.absolute(),
								 a.lerp(b, 0.5f), a.dot3(a, b, a)};
	// With w values of 5 and 9, a sum over all four floats would leave 14 here, so a zero shows
	// that the result's w was cleared.
	for (const kxVector3& r : results)
		EXPECT_EQ(r.w(), 0.0f);
	EXPECT_EQ(a[3], 5.0f);  // index 3 is w
}

TEST(kxVector3Test, WorkedProducts)
{
	kxVector3 a(1, 2, 3), b(-2, 5, 1);
	EXPECT_EQ(a.dot(b), 11.0f);
	EXPECT_EQ(a.cross(b), kxVector3(-13, -7, 9));
	EXPECT_EQ(kxCross(kxVector3(1, 0, 0), kxVector3(0, 1, 0)), kxVector3(0, 0, 1));
	EXPECT_EQ(a.triple(b, kxVector3(0, 0, 1)), a.dot(b.cross(kxVector3(0, 0, 1))));
	EXPECT_EQ(kxVector3(3, 4, 12).length(), 13.0f);
	EXPECT_EQ(a.distance2(b), 9.0f + 9.0f + 4.0f);
	EXPECT_NEAR(kxVector3(1, 0, 0).angle(kxVector3(1, 1, 0)), KX_PI / 4, kTol);
	expectVecNear(kxVector3(1, 0, 0).rotate(kxVector3(0, 0, 1), KX_HALF_PI), kxVector3(0, 1, 0));

	kxVector3 p0, p1, p2;
	a.getSkewSymmetricMatrix(&p0, &p1, &p2);
	// The three output vectors are the rows of the matrix that turns the cross product with a into
	// a multiplication.
	EXPECT_EQ(kxMatrix3x3(p0, p1, p2) * b, a.cross(b));

	// minAxis and maxAxis compare signed values, while closestAxis and furthestAxis compare
	// magnitudes. So -7 is the minimum and also the closest axis, and 3 is the furthest because
	// its magnitude is smallest.
	EXPECT_EQ(kxVector3(3, -7, 5).minAxis(), 1);
	EXPECT_EQ(kxVector3(3, -7, 5).maxAxis(), 2);
	EXPECT_EQ(kxVector3(3, -7, 5).closestAxis(), 1);
	EXPECT_EQ(kxVector3(3, -7, 5).furthestAxis(), 0);
}

TEST(kxVector3Test, NormalizeOfZeroIsNotGuarded)
{
	// Callers are expected to test length2 first; the operation itself does not.
	kxVector3 z(0, 0, 0);
	// Scaling zero by the inverse of a zero length gives NaN, which compares unequal even to
	// itself, so the test asks for finiteness and not for a value.
	EXPECT_FALSE(std::isfinite(z.normalized().x()));
}

TEST(kxPlaneSpace1Test, AxisCases)
{
	struct Case
	{
		kxVector3 n, p, q;
	};
	// In each row q equals n cross p; for n = (0, 0, 1) and p = (0, -1, 0) that gives (1, 0, 0).
	// The expected signs matter, because -p and -q would also form a valid basis.
	const Case cases[] = {
		{kxVector3(0, 0, 1), kxVector3(0, -1, 0), kxVector3(1, 0, 0)},
		{kxVector3(1, 0, 0), kxVector3(0, 1, 0), kxVector3(0, 0, 1)},
		{kxVector3(0, 1, 0), kxVector3(-1, 0, 0), kxVector3(0, 0, 1)},
		{kxVector3(0, 0, -1), kxVector3(0, 1, 0), kxVector3(1, 0, 0)},
	};
	for (const Case& c : cases)
	{
		kxVector3 p, q;
		kxPlaneSpace1(c.n, p, q);
		EXPECT_EQ(p, c.p) << "n = " << c.n.x() << "," << c.n.y() << "," << c.n.z();
		EXPECT_EQ(q, c.q) << "n = " << c.n.x() << "," << c.n.y() << "," << c.n.z();
	}
}

TEST(kxPlaneSpace1Test, RightHandedOrthonormalBasisAndWKept)
{
	// The z values 1.4142 and 1.4143 lie on either side of sqrt(2), where the normalised z passes
	// 0.7071. An implementation that switches method on the size of z is thus tried on both sides.
	const kxVector3 normals[] = {kxVector3(1, 2, 3),       kxVector3(-3, 1, 0.5f),   kxVector3(0.2f, -0.1f, -4),
								 kxVector3(1, 1, 1.4142f), kxVector3(1, 1, 1.4143f), kxVector3(5, -2, 0)};
	for (kxVector3 n : normals)
	{
		n.normalize();
		kxVector3 p, q;
		p.setW(3);
		q.setW(4);
		kxPlaneSpace1(n, p, q);
		EXPECT_NEAR(p.length(), 1.0f, kTol);
		EXPECT_NEAR(q.length(), 1.0f, kTol);
		EXPECT_NEAR(p.dot(n), 0.0f, kTol);
		EXPECT_NEAR(q.dot(n), 0.0f, kTol);
		EXPECT_NEAR(p.dot(q), 0.0f, kTol);
		expectVecNear(n.cross(p), q);  // (n, p, q) right-handed
		EXPECT_EQ(p.w(), 3.0f);
		EXPECT_EQ(q.w(), 4.0f);
	}
}

TEST(kxQuaternionTest, AxisAngleProductAndRotate)
{
	// A non-unit axis is normalised by the construction.
	kxQuaternion q(kxVector3(0, 0, 5), KX_HALF_PI);
	// A quaternion stores the half angle, so a quarter turn gives the sine and cosine of pi/4,
	// both 0.7071.
	EXPECT_NEAR(q.z(), 0.70710677f, kTol);
	EXPECT_NEAR(q.w(), 0.70710677f, kTol);
	EXPECT_NEAR(q.length(), 1.0f, kTol);
	EXPECT_NEAR(q.getAngle(), KX_HALF_PI, 1e-5f);
	expectVecNear(q.getAxis(), kxVector3(0, 0, 1), 1e-5f);

	// Hamilton units: i*j = k, j*i = -k, i*i = -1.
	const kxQuaternion i(1, 0, 0, 0), j(0, 1, 0, 0);
	EXPECT_EQ(i * j, kxQuaternion(0, 0, 1, 0));
	EXPECT_EQ(j * i, kxQuaternion(0, 0, -1, 0));
	EXPECT_EQ(i * i, kxQuaternion(0, 0, 0, -1));

	kxVector3 r = quatRotate(q, kxVector3(1, 0, 0));
	expectVecNear(r, kxVector3(0, 1, 0));
	EXPECT_EQ(r.w(), 0.0f);

	// Composition: rotating by a*b is rotating by b, then by a.
	kxQuaternion a(kxVector3(1, 2, 3), 0.7f), b(kxVector3(-1, 0.5f, 2), 2.9f);
	kxVector3 v(0.3f, -2, 1);
	expectVecNear(quatRotate(a * b, v), quatRotate(a, quatRotate(b, v)), 1e-5f);
	expectVecNear(quatRotate(a.inverse(), quatRotate(a, v)), v, 1e-5f);

	EXPECT_EQ(kxQuaternion::getIdentity(), kxQuaternion(0, 0, 0, 1));
	// The angle clamps w, so a w rounded just above 1 gives 0, not NaN.
	EXPECT_EQ(kxQuaternion(0, 0, 0, 1.0000001f).getAngle(), 0.0f);
}

TEST(kxMatrix3x3Test, QuaternionToMatrixWorkedAndNonUnit)
{
	kxMatrix3x3 m(kxQuaternion(kxVector3(0, 0, 1), KX_HALF_PI));
	expectMatNear(m, kxMatrix3x3(0, -1, 0, 1, 0, 0, 0, 0, 1));
	for (int i = 0; i < 3; i++)
		EXPECT_EQ(m[i].w(), 0.0f);

	// s = 2/|q|^2 makes the scale of the quaternion irrelevant.
	for (const kxQuaternion& q : kSampleRotations)
	{
		// Tripling q multiplies each product of two components by 9 and divides s by 9, so the
		// matrix stays the same.
		kxMatrix3x3 unit(q), scaled(q * 3.0f);
		expectMatNear(unit, scaled);
		expectMatNear(unit.transposeTimes(unit), kxMatrix3x3::getIdentity(), 1e-5f);
		// Orthogonality alone would also admit a reflection, whose determinant is -1.
		EXPECT_NEAR(unit.determinant(), 1.0f, 1e-5f);
		kxVector3 v(0.3f, -2, 1);
		expectVecNear(unit * v, quatRotate(q, v), 1e-5f);
	}
}

TEST(kxMatrix3x3Test, HalfTurnTakesDiagonalBranchAndGivesUnitQuaternionWithZeroW)
{
	// Rotations by pi (trace = -1): q = (axis, 0) up to sign.
	const kxVector3 axes[] = {kxVector3(1, 0, 0), kxVector3(0, 1, 0), kxVector3(0, 0, 1),
							  kxVector3(1, 1, 0).normalized(), kxVector3(1, 2, -2).normalized()};
	for (const kxVector3& axis : axes)
	{
		// R = 2 a a^T - I, built directly so the trace is exactly -1 for axis-aligned cases.
		kxMatrix3x3 m(2 * axis.x() * axis.x() - 1, 2 * axis.x() * axis.y(), 2 * axis.x() * axis.z(),
					  2 * axis.y() * axis.x(), 2 * axis.y() * axis.y() - 1, 2 * axis.y() * axis.z(),
					  2 * axis.z() * axis.x(), 2 * axis.z() * axis.y(), 2 * axis.z() * axis.z() - 1);
		kxQuaternion q;
		// For a rotation, 4w^2 = trace + 1, which is 0 here. w therefore cannot serve as a
		// divisor, and the components have to be derived from the largest diagonal element.
		m.getRotation(q);
		EXPECT_NEAR(q.length(), 1.0f, kTol);
		EXPECT_NEAR(q.w(), 0.0f, kTol);
		// The vector part may come out as the axis or its negative, since both describe the same
		// half turn.
		EXPECT_NEAR(kxFabs(q.x() * axis.x() + q.y() * axis.y() + q.z() * axis.z()), 1.0f, kTol);
	}
	// Exact values for the axis half turns: the largest diagonal element's
	// component is computed first and comes out positive.
	kxQuaternion q;
	kxMatrix3x3(1, 0, 0, 0, -1, 0, 0, 0, -1).getRotation(q);
	EXPECT_EQ(q, kxQuaternion(1, 0, 0, 0));
	kxMatrix3x3(-1, 0, 0, 0, -1, 0, 0, 0, 1).getRotation(q);  // m00 == m11 tie, m22 decides
	EXPECT_EQ(q, kxQuaternion(0, 0, 1, 0));
	kxMatrix3x3(-1, 0, 0, 0, 1, 0, 0, 0, -1).getRotation(q);  // m00 == m22 tie
	EXPECT_EQ(q, kxQuaternion(0, 1, 0, 0));
}

TEST(kxMatrix3x3Test, QuaternionMatrixRoundTrips)
{
	for (const kxQuaternion& q : kSampleRotations)
	{
		kxMatrix3x3 m(q);
		kxQuaternion back;
		m.getRotation(back);
		expectSameRotation(back, q, 1e-5f);
		// The dot product is flat near 1, so the check above would let through an angle error of
		// almost 0.009 radians. Comparing the rebuilt matrix is stricter.
		expectMatNear(kxMatrix3x3(back), m, 1e-5f);
	}
}

TEST(kxMatrix3x3Test, AlgebraWorkedNumbers)
{
	const kxMatrix3x3 a(1, 2, 3, 0, 1, 4, 5, 6, 0);
	const kxMatrix3x3 b(1, 2, 0, 0, 1, 4, 3, 0, 1);
	EXPECT_EQ(a.determinant(), 1.0f);  // 1(0-24) - 2(0-20) + 3(0-5)
	EXPECT_EQ(a * b, kxMatrix3x3(10, 4, 11, 12, 1, 8, 5, 16, 24));
	EXPECT_EQ(a.transpose(), kxMatrix3x3(1, 0, 5, 2, 1, 6, 3, 4, 0));
	EXPECT_EQ(a.transposeTimes(b), a.transpose() * b);
	EXPECT_EQ(a.timesTranspose(b), a * b.transpose());
	// Integer cofactors and determinant 1: the inverse is exact.
	EXPECT_EQ(a.inverse(), kxMatrix3x3(-24, 18, 5, 20, -15, -4, -5, 4, 1));
	// The adjoint is the inverse times the determinant, so the two are equal only because the
	// determinant is 1.
	EXPECT_EQ(a.adjoint(), a.inverse());
	// b has determinant 25, so its inverse holds fractions that floats must round, and the
	// comparison needs a tolerance.
	expectMatNear(b * b.inverse(), kxMatrix3x3::getIdentity());
	// scaled() multiplies the columns, not the rows, just as a diagonal matrix on the right does.
	EXPECT_EQ(a.scaled(kxVector3(1, 2, 3)), a * kxMatrix3x3(1, 0, 0, 0, 2, 0, 0, 0, 3));
	EXPECT_EQ(kxMatrix3x3(-1, 2, -3, 4, -5, 6, -7, 8, -9).absolute(), kxMatrix3x3(1, 2, 3, 4, 5, 6, 7, 8, 9));

	const kxVector3 v(1, -1, 2);
	EXPECT_EQ(a * v, kxVector3(5, 7, -1));
	// A vector on the left is treated as a row, which equals multiplying by the transpose.
	EXPECT_EQ(v * a, a.transpose() * v);
	EXPECT_EQ(a.getColumn(2), kxVector3(3, 4, 0));
	EXPECT_EQ(a.getRow(1), kxVector3(0, 1, 4));
}

TEST(kxMatrix3x3Test, OpenGLSubMatrixIsColumnMajor)
{
	const kxMatrix3x3 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
	kxScalar gl[12];
	// Filling with -1 first proves that the padding zeros at 3, 7 and 11 are really written.
	for (kxScalar& f : gl)
		f = -1;
	m.getOpenGLSubMatrix(gl);
	const kxScalar expected[12] = {1, 4, 7, 0, 2, 5, 8, 0, 3, 6, 9, 0};
	for (int i = 0; i < 12; i++)
		EXPECT_EQ(gl[i], expected[i]) << i;
	kxMatrix3x3 back;
	back.setFromOpenGLSubMatrix(gl);
	EXPECT_EQ(back, m);
	// Column-major element access matches.
	for (int i = 0; i < 9; i++)
		EXPECT_EQ(kxGetMatrixElem(m, i), gl[(i / 3) * 4 + i % 3]);
}

TEST(kxMatrix3x3Test, MatrixToEulerXYZ)
{
	kxVector3 xyz(9, 9, 9);
	EXPECT_TRUE(matrixToEulerXYZ(kxMatrix3x3::getIdentity(), xyz));
	EXPECT_EQ(xyz, kxVector3(0, 0, 0));

	// The angles read back satisfy m^T = Rx(x) Ry(y) Rz(z).
	const kxScalar x = 0.4f, y = -0.9f, z = 2.1f;
	// These angles can be read back uniquely because y lies between -pi/2 and pi/2, and x and z
	// lie between -pi and pi.
	kxMatrix3x3 m = (rotX(x) * rotY(y) * rotZ(z)).transpose();
	EXPECT_TRUE(matrixToEulerXYZ(m, xyz));
	expectVecNear(xyz, kxVector3(x, y, z), 1e-5f);

	// e(2) exactly 1: y = pi/2, z = 0, not unique; x carries x + z.
	kxMatrix3x3 lock(0, 0.6f, -0.8f, 0, 0.8f, 0.6f, 1, 0, 0);
	// Elements are numbered down the columns, so index 2 is row 2 of column 0, the 1 that starts
	// the last row.
	ASSERT_EQ(kxGetMatrixElem(lock, 2), 1.0f);
	EXPECT_FALSE(matrixToEulerXYZ(lock, xyz));
	EXPECT_EQ(xyz.y(), KX_HALF_PI);
	EXPECT_EQ(xyz.z(), 0.0f);
	EXPECT_NEAR(xyz.x(), atan2f(0.6f, 0.8f), kTol);

	kxMatrix3x3 lockNeg(0, 0.6f, 0.8f, 0, 0.8f, -0.6f, -1, 0, 0);
	EXPECT_FALSE(matrixToEulerXYZ(lockNeg, xyz));
	EXPECT_EQ(xyz.y(), -KX_HALF_PI);
	EXPECT_EQ(xyz.z(), 0.0f);
	EXPECT_NEAR(xyz.x(), -atan2f(0.6f, 0.8f), kTol);
}

TEST(kxMatrix3x3Test, EulerHelpers)
{
	const kxScalar x = 0.3f, y = -1.1f, z = 2.5f;
	kxMatrix3x3 m;
	m.setEulerZYX(x, y, z);
	expectMatNear(m, rotZ(z) * rotY(y) * rotX(x));

	kxQuaternion q;
	// The argument orders differ: the matrix setter takes (x, y, z), the quaternion setter (z, y,
	// x). Both build Rz * Ry * Rx, so swapping the call styles would silently exchange x and z.
	q.setEulerZYX(z, y, x);
	expectMatNear(kxMatrix3x3(q), m);

	kxScalar yaw, pitch, roll;
	m.getEulerZYX(yaw, pitch, roll);
	EXPECT_NEAR(yaw, z, 1e-5f);
	EXPECT_NEAR(pitch, y, 1e-5f);
	EXPECT_NEAR(roll, x, 1e-5f);
	// The last argument asks for the second set of angles that yields the same rotation. Its
	// values differ from x, y and z, so only the rebuilt matrix is compared.
	m.getEulerZYX(yaw, pitch, roll, 2);
	kxMatrix3x3 second;
	second.setEulerZYX(roll, pitch, yaw);
	expectMatNear(second, m, 1e-5f);

	// Gimbal lock: the reported angles still rebuild the matrix.
	m.setEulerZYX(0.7f, KX_HALF_PI, 0.2f);
	// With pitch at pi/2 the matrix depends only on roll minus yaw, here 0.7 - 0.2 = 0.5. The
	// single angles cannot be recovered, so they are not compared.
	m.getEulerZYX(yaw, pitch, roll);
	second.setEulerZYX(roll, pitch, yaw);
	expectMatNear(second, m, 1e-5f);

	m.setEulerYPR(0.5f, 0.2f, -0.4f);
	// Yaw turns about y here, whereas getEulerZYX reports yaw about z. The roll about z is applied
	// first.
	expectMatNear(m, rotY(0.5f) * rotX(0.2f) * rotZ(-0.4f));
}

TEST(kxTransformTest, CompositionAndInverses)
{
	const kxTransform t1(kxQuaternion(kxVector3(1, 2, 3), 0.7f), kxVector3(1, -2, 3));
	const kxTransform t2(kxQuaternion(kxVector3(-2, 0, 1), 2.2f), kxVector3(-0.5f, 4, 2));
	const kxVector3 p(0.3f, 1.5f, -2);

	expectVecNear((t1 * t2)(p), t1(t2(p)), 1e-5f);
	kxTransform t = t1;
	t *= t2;
	expectVecNear(t(p), t1(t2(p)), 1e-5f);

	expectVecNear(t1.inverse()(t1(p)), p, 1e-5f);
	expectVecNear(t1.invXform(t1(p)), p, 1e-5f);
	kxTransform rel = t1.inverseTimes(t2);
	expectVecNear(rel(p), t1.inverse()(t2(p)), 1e-5f);
	expectMatNear(rel.getBasis(), (t1.inverse() * t2).getBasis(), 1e-5f);

	EXPECT_EQ(kxTransform::getIdentity()(p), p);
	EXPECT_EQ((t1 * p).w(), 0.0f);
}

TEST(kxTransformTest, OpenGLMatrix)
{
	kxScalar gl[16];
	kxTransform::getIdentity().getOpenGLMatrix(gl);
	// In a flat 4x4 array the diagonal sits at 0, 5, 10 and 15, the multiples of 5.
	for (int i = 0; i < 16; i++)
		EXPECT_EQ(gl[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;

	const kxTransform t(kxMatrix3x3(0, -1, 0, 1, 0, 0, 0, 0, 1), kxVector3(4, 5, 6));
	t.getOpenGLMatrix(gl);
	// The basis is stored by columns, each padded with 0; the origin follows at 12 to 14, and the
	// last element is 1.
	const kxScalar expected[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1};
	for (int i = 0; i < 16; i++)
		EXPECT_EQ(gl[i], expected[i]) << i;
	kxTransform back;
	back.setFromOpenGLMatrix(gl);
	EXPECT_EQ(back, t);
}

TEST(kxTransformTest, SnapshotRecordsCopyAllFourFloats)
{
	kxTransform t(kxMatrix3x3(1, 2, 3, 4, 5, 6, 7, 8, 9), kxVector3(10, 11, 12));
	// A nonzero w shows that the fourth float is copied through the record and not reset on the
	// way.
	t.getOrigin().setW(13);
	kxTransformFloatData rec;
	t.serializeFloat(rec);
	EXPECT_EQ(rec.m_basis.m_el[1].m_floats[2], 6.0f);
	EXPECT_EQ(rec.m_basis.m_el[2].m_floats[3], 0.0f);
	EXPECT_EQ(rec.m_origin.m_floats[0], 10.0f);
	EXPECT_EQ(rec.m_origin.m_floats[3], 13.0f);  // w as stored
	kxTransform back;
	back.deSerializeFloat(rec);
	EXPECT_EQ(back, t);
	EXPECT_EQ(back.getOrigin().w(), 13.0f);
}

TEST(kxAabbUtilTest, TransformAabb)
{
	// Unit half extents, margin 0.04, turned 45 degrees about z: the x and y
	// extents become 1.04 * (cos 45 + sin 45) = 1.04 * sqrt(2).
	kxTransform t(kxQuaternion(kxVector3(0, 0, 1), KX_PI / 4), kxVector3(1, 2, 3));
	kxVector3 mn, mx;
	kxTransformAabb(kxVector3(1, 1, 1), 0.04f, t, mn, mx);
	const kxScalar e = 1.04f * 1.4142135f;
	expectVecNear(mn, kxVector3(1 - e, 2 - e, 3 - 1.04f), 1e-5f);
	expectVecNear(mx, kxVector3(1 + e, 2 + e, 3 + 1.04f), 1e-5f);
	EXPECT_EQ(mn.w(), 0.0f);

	// Corner form with an off-centre local box (0..2, 0..4, -1..1), identity rotation.
	kxTransformAabb(kxVector3(0, 0, -1), kxVector3(2, 4, 1), 0.5f,
					kxTransform(kxMatrix3x3::getIdentity(), kxVector3(10, 0, 0)), mn, mx);
	// The local box has centre (1, 2, 0) and half extents (1, 2, 1), which the margin grows to
	// (1.5, 2.5, 1.5). The shift moves the centre to (11, 2, 0), so x runs from 9.5 to 12.5.
	expectVecNear(mn, kxVector3(9.5f, -0.5f, -1.5f));
	expectVecNear(mx, kxVector3(12.5f, 4.5f, 1.5f));

	// These boxes share only the face x = 1, and touching counts as overlap. In the next pair a
	// gap of 0.01 on y alone is enough to separate them.
	EXPECT_TRUE(kxTestAabbAgainstAabb2(kxVector3(0, 0, 0), kxVector3(1, 1, 1), kxVector3(1, 0, 0), kxVector3(2, 1, 1)));
	EXPECT_FALSE(
		kxTestAabbAgainstAabb2(kxVector3(0, 0, 0), kxVector3(1, 1, 1), kxVector3(0, 1.01f, 0), kxVector3(1, 2, 1)));
}

TEST(kxScalarTest, ClampedArcsSelectAndAngleNormalisation)
{
	EXPECT_EQ(kxAcos(1.0000001f), 0.0f);
	EXPECT_EQ(kxAsin(-1.5f), -KX_HALF_PI);
	// Zero counts as non-negative and selects the second argument; only a value below zero selects
	// the third.
	EXPECT_EQ(kxFsel(0.0f, 1.0f, 2.0f), 1.0f);
	EXPECT_EQ(kxFsel(-0.0001f, 1.0f, 2.0f), 2.0f);
	// One full turn is subtracted or added to bring the angle between -pi and pi: 1.5 pi becomes
	// -0.5 pi, and 7.0 becomes about 0.717.
	EXPECT_NEAR(kxNormalizeAngle(1.5f * KX_PI), -0.5f * KX_PI, 1e-5f);
	EXPECT_NEAR(kxNormalizeAngle(-1.5f * KX_PI), 0.5f * KX_PI, 1e-5f);
	EXPECT_NEAR(kxNormalizeAngle(7.0f), 7.0f - KX_2_PI, 1e-5f);
	EXPECT_EQ(kxClamped(5, 0, 3), 3);
	EXPECT_EQ(kxClamped(-1, 0, 3), 0);
}

namespace
{
struct AlignedThing
{
	// The macro must cover placement new as well as the heap forms, because an operator new
	// declared in a class hides the global ones.
	KX_DECLARE_ALIGNED_ALLOCATOR()
	kxVector3 m_v;
	char m_tail;
};
}  // namespace

TEST(kxScalarTest, AlignedClassAllocation)
{
	int allocsBefore = gNumAlignedAllocs, freesBefore = gNumAlignedFree;
	AlignedThing* thing = new AlignedThing;
	EXPECT_EQ(reinterpret_cast<size_t>(thing) % 16, 0u);
	EXPECT_EQ(gNumAlignedAllocs, allocsBefore + 1);
	delete thing;
	EXPECT_EQ(gNumAlignedFree, freesBefore + 1);

	alignas(16) unsigned char storage[sizeof(AlignedThing)];
	AlignedThing* placed = new (storage) AlignedThing;
	EXPECT_EQ(static_cast<void*>(placed), static_cast<void*>(storage));
	EXPECT_EQ(gNumAlignedAllocs, allocsBefore + 1);
	// The storage is a local array, so the destructor is called by hand; delete would hand the
	// allocator memory it did not give out.
	placed->~AlignedThing();
}
