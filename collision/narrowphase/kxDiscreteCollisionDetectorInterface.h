#ifndef KX_DISCRETE_COLLISION_DETECTOR_INTERFACE_H
#define KX_DISCRETE_COLLISION_DETECTOR_INTERFACE_H

#include "foundation/kxScalar.h"
#include "foundation/kxVector3.h"
#include "foundation/kxTransform.h"

class kxIDebugDraw;
class kxStackAlloc;

// Closest points between two shapes at fixed poses.
//
// Result convention used by every detector and sink: the reported point lies on
// shape B, the normal points from B towards A, and the depth is the signed
// distance along it (negative while the shapes penetrate). The point on A is
// therefore pointInWorld + normalOnBInWorld * depth.
struct kxDiscreteCollisionDetectorInterface
{
	struct Result
	{
		virtual ~Result() {}

		virtual void setShapeIdentifiersA(int partId0, int index0) = 0;
		virtual void setShapeIdentifiersB(int partId1, int index1) = 0;
		virtual void addContactPoint(const kxVector3& normalOnBInWorld, const kxVector3& pointInWorld,
									 kxScalar depth) = 0;
	};

	struct ClosestPointInput
	{
		ClosestPointInput() : m_maximumDistanceSquared(KX_LARGE_FLOAT), m_stackAlloc(nullptr) {}

		kxTransform m_transformA;  // world pose of shape A
		kxTransform m_transformB;  // world pose of shape B
		// Pairs farther apart than the root of this are not reported.
		kxScalar m_maximumDistanceSquared;
		kxStackAlloc* m_stackAlloc;  // passed through untouched
	};

	virtual ~kxDiscreteCollisionDetectorInterface() {}

	// Reports the closest points through output. swapResults is a hint some
	// detectors ignore.
	virtual void getClosestPoints(const ClosestPointInput& input, Result& output, kxIDebugDraw* debugDraw,
								  bool swapResults = false) = 0;
};

#endif
