#include <gtest/gtest.h>

#include "foundation/kxTransformUtil.h"

namespace
{
void expectVecNear(const kxVector3& a, const kxVector3& b, kxScalar tol)
{
	EXPECT_NEAR(a.x(), b.x(), tol);
	EXPECT_NEAR(a.y(), b.y(), tol);
	EXPECT_NEAR(a.z(), b.z(), tol);
}

void expectMatNear(const kxMatrix3x3& a, const kxMatrix3x3& b, kxScalar tol)
{
	for (int i = 0; i < 3; i++)
		for (int j = 0; j < 3; j++)
			EXPECT_NEAR(a[i][j], b[i][j], tol) << "element " << i << "," << j;
}

kxMatrix3x3 rotation(const kxVector3& axis, kxScalar angle) { return kxMatrix3x3(kxQuaternion(axis, angle)); }

// Angle and unit axis of the rotation taking basis a to basis b (b = R a).
void relativeRotation(const kxMatrix3x3& a, const kxMatrix3x3& b, kxScalar& angle, kxVector3& axis)
{
	kxQuaternion q;
	(b * a.transpose()).getRotation(q);
	if (q.w() < 0)
		q = -q;
	angle = q.getAngle();
	axis = q.getAxis();
}
}  // namespace

TEST(kxTransformUtilTest, IntegrateMovesOriginAndTurnsAboutWorldAxis)
{
	const kxTransform start(rotation(kxVector3(1, 0, 0), 0.8f), kxVector3(1, 2, 3));
	kxTransform out;

	// No angular velocity: the basis is kept (series branch with a = 0).
	kxTransformUtil::integrate(start, kxVector3(2, 0, -4), kxVector3(0, 0, 0), 0.5f, out);
	expectVecNear(out.getOrigin(), kxVector3(2, 2, 1), 1e-6f);
	expectMatNear(out.getBasis(), start.getBasis(), 1e-6f);
	kxTransformUtil::integrate(kxTransform::getIdentity(), kxVector3(0, 0, 0), kxVector3(0, 0, 0), 0.5f, out);
	expectMatNear(out.getBasis(), kxMatrix3x3::getIdentity(), 0.0f);

	// Below the clamp: a turn of |w|*h about the world direction of w,
	// applied after the current rotation.
	kxTransformUtil::integrate(start, kxVector3(0, 0, 0), kxVector3(0, 0, 1), 0.5f, out);
	expectMatNear(out.getBasis(), rotation(kxVector3(0, 0, 1), 0.5f) * start.getBasis(), 1e-6f);

	// Very slow spin: the series form still gives the exact small turn.
	kxTransformUtil::integrate(kxTransform::getIdentity(), kxVector3(0, 0, 0), kxVector3(0.0005f, 0, 0), 2.0f, out);
	expectMatNear(out.getBasis(), rotation(kxVector3(1, 0, 0), 0.001f), 1e-7f);
}

TEST(kxTransformUtilTest, IntegrateClampsOneStepToExactlyAQuarterTurn)
{
	// |w|*h well above pi/4: the step turns by exactly pi/4 about w's direction,
	// whatever the excess (the half-angle sine must sit on the unit axis).
	struct Case
	{
		kxVector3 angVel;
		kxScalar h;
	};
	const Case cases[] = {
		{kxVector3(0, 0, 30 * KX_PI), 1.0f / 60},  // |w| h = pi/2
		{kxVector3(100, 200, 200), 0.1f},          // |w| h = 30
		{kxVector3(0, -5, 0), 0.2f},               // |w| h = 1, just past the threshold
	};
	const kxTransform start(rotation(kxVector3(0.2f, 1, -0.5f), 1.3f), kxVector3(0, 0, 0));
	for (const Case& c : cases)
	{
		kxTransform out;
		kxTransformUtil::integrate(start, kxVector3(0, 0, 0), c.angVel, c.h, out);
		kxScalar angle;
		kxVector3 axis;
		relativeRotation(start.getBasis(), out.getBasis(), angle, axis);
		EXPECT_NEAR(angle, KX_PI / 4, 2e-6f);
		expectVecNear(axis, c.angVel.normalized(), 1e-5f);
	}
}

TEST(kxTransformUtilTest, CalculateVelocityBetweenEqualTransformsIsZero)
{
	// Bases with exactly representable inverses, so the relative rotation is exactly the identity.
	const kxTransform poses[] = {
		kxTransform(kxMatrix3x3::getIdentity(), kxVector3(1, -2, 3)),
		kxTransform(kxMatrix3x3(0, -1, 0, 1, 0, 0, 0, 0, 1), kxVector3(-4, 0, 0.5f)),
	};
	for (const kxTransform& t : poses)
	{
		kxVector3 lin(9, 9, 9), ang(9, 9, 9);
		kxTransformUtil::calculateVelocity(t, t, 1.0f / 60, lin, ang);
		EXPECT_EQ(lin, kxVector3(0, 0, 0));
		EXPECT_EQ(ang, kxVector3(0, 0, 0));

		kxVector3 axis;
		kxScalar angle = 9;
		kxTransformUtil::calculateDiffAxisAngle(t, t, axis, angle);
		EXPECT_EQ(axis, kxVector3(1, 0, 0));
		EXPECT_EQ(angle, 0.0f);
	}
}

TEST(kxTransformUtilTest, CalculateVelocityWorkedAndInvertsIntegrate)
{
	kxVector3 lin, ang;
	kxTransformUtil::calculateVelocity(kxTransform(kxMatrix3x3::getIdentity(), kxVector3(1, 1, 1)),
									   kxTransform(rotation(kxVector3(0, 1, 0), 0.3f), kxVector3(2, 3, 4)), 0.5f, lin,
									   ang);
	expectVecNear(lin, kxVector3(2, 4, 6), 1e-6f);
	expectVecNear(ang, kxVector3(0, 0.6f, 0), 1e-5f);

	// Velocities are world-frame, so they survive a round trip through a
	// rotated start pose.
	const kxTransform start(rotation(kxVector3(1, -2, 0.5f), 2.0f), kxVector3(-1, 0, 2));
	const kxVector3 linVel(0.5f, -1, 3), angVel(0.3f, -0.5f, 0.8f);
	kxTransform end;
	kxTransformUtil::integrate(start, linVel, angVel, 0.5f, end);
	kxTransformUtil::calculateVelocity(start, end, 0.5f, lin, ang);
	expectVecNear(lin, linVel, 1e-5f);
	expectVecNear(ang, angVel, 1e-4f);
}
