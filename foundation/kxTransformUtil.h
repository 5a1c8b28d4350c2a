#ifndef KX_TRANSFORM_UTIL_H
#define KX_TRANSFORM_UTIL_H

#include "foundation/kxTransform.h"

// Time integration of rigid transforms and its inverse, the velocities
// between two poses. Velocities are world-frame: linear in m/s, angular in
// rad/s about a world axis.
class kxTransformUtil
{
public:
	// Predicts the transform after timeStep from linear and angular velocity.
	// The rotation applied in one step is limited to a quarter turn
	// (KX_ANGULAR_MOTION_THRESHOLD) about the direction of angVel; the
	// velocities themselves are not changed.
	static void integrate(const kxTransform& curTrans, const kxVector3& linVel, const kxVector3& angVel,
						  kxScalar timeStep, kxTransform& predictedTransform);

	// Velocities that carry transform0 to transform1 in timeStep.
	static void calculateVelocity(const kxTransform& transform0, const kxTransform& transform1, kxScalar timeStep,
								  kxVector3& linVel, kxVector3& angVel);

	// Unit axis and angle (radians, 0..2*pi) of the relative rotation
	// basis1 * basis0^-1; the axis is (1, 0, 0) when it is (near) the identity.
	static void calculateDiffAxisAngle(const kxTransform& transform0, const kxTransform& transform1, kxVector3& axis,
									   kxScalar& angle);
};

#endif
