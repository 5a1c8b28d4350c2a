#ifndef KX_FINITE_POSE_H
#define KX_FINITE_POSE_H

#include "foundation/kxTransform.h"

// True when every entry of the pose (basis and origin) is finite. A product
// with zero is 0 for a finite value and NaN for an infinite or NaN one, so
// the sum of all twelve products is 0 exactly when every entry is finite.
// The narrowphase queries answer "no contact" for other poses at once.
inline bool kxIsFinitePose(const kxTransform& pose)
{
	const kxMatrix3x3& basis = pose.getBasis();
	const kxVector3& origin = pose.getOrigin();
	kxScalar sum = origin.x() * kxScalar(0) + origin.y() * kxScalar(0) + origin.z() * kxScalar(0);
	for (int i = 0; i < 3; i++)
		sum += basis[i].x() * kxScalar(0) + basis[i].y() * kxScalar(0) + basis[i].z() * kxScalar(0);
	return sum == kxScalar(0);
}

#endif
