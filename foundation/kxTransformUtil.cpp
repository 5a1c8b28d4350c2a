#include "foundation/kxTransformUtil.h"

// Below this angular speed (rad/s) sin(a*h/2)/a is taken from its series.
static const kxScalar kSeriesAngularSpeed = kxScalar(0.001);
// 1/48: third-order coefficient of the series of sin(a*h/2)/a in h.
static const kxScalar kSeriesCoefficient = kxScalar(0.020833334);

void kxTransformUtil::integrate(const kxTransform& curTrans, const kxVector3& linVel, const kxVector3& angVel,
								kxScalar timeStep, kxTransform& predictedTransform)
{
	predictedTransform.setOrigin(curTrans.getOrigin() + linVel * timeStep);

	kxScalar speed = angVel.length();
	kxScalar fAngle = speed;
	kxVector3 axis;
	if (fAngle * timeStep > KX_ANGULAR_MOTION_THRESHOLD)
	{
		// Limit this step's turn to a quarter turn about angVel's direction:
		// the half-angle sine goes on the unit axis (dividing by the unclamped
		// speed), so the normalised result turns by exactly the threshold.
		fAngle = KX_ANGULAR_MOTION_THRESHOLD / timeStep;
		axis = angVel * (kxSin(kxScalar(0.5) * fAngle * timeStep) / speed);
	}
	else if (fAngle < kSeriesAngularSpeed)
	{
		// sin(a*h/2)/a = h/2 - h^3*a^2/48 + ..., finite as a -> 0.
		axis = angVel *
			   (kxScalar(0.5) * timeStep - (timeStep * timeStep * timeStep) * kSeriesCoefficient * fAngle * fAngle);
	}
	else
	{
		axis = angVel * (kxSin(kxScalar(0.5) * fAngle * timeStep) / fAngle);
	}
	kxQuaternion dorn(axis.x(), axis.y(), axis.z(), kxCos(fAngle * timeStep * kxScalar(0.5)));
	kxQuaternion orn0 = curTrans.getRotation();

	kxQuaternion predictedOrn = dorn * orn0;
	predictedOrn.normalize();
	predictedTransform.setRotation(predictedOrn);
}

void kxTransformUtil::calculateDiffAxisAngle(const kxTransform& transform0, const kxTransform& transform1,
											 kxVector3& axis, kxScalar& angle)
{
	kxMatrix3x3 dmat = transform1.getBasis() * transform0.getBasis().inverse();
	kxQuaternion dorn;
	dmat.getRotation(dorn);
	dorn.normalize();

	angle = dorn.getAngle();
	axis.setValue(dorn.x(), dorn.y(), dorn.z());
	kxScalar len = axis.length2();
	if (len < KX_EPSILON2)
		axis.setValue(kxScalar(1), kxScalar(0), kxScalar(0));
	else
		axis /= kxSqrt(len);
}

void kxTransformUtil::calculateVelocity(const kxTransform& transform0, const kxTransform& transform1, kxScalar timeStep,
										kxVector3& linVel, kxVector3& angVel)
{
	linVel = (transform1.getOrigin() - transform0.getOrigin()) / timeStep;
	kxVector3 axis;
	kxScalar angle;
	calculateDiffAxisAngle(transform0, transform1, axis, angle);
	angVel = axis * angle / timeStep;
}
