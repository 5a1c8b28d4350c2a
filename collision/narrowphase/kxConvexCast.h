#ifndef KX_CONVEX_CAST_H
#define KX_CONVEX_CAST_H

#include "foundation/kxScalar.h"
#include "foundation/kxVector3.h"
#include "foundation/kxTransform.h"

class kxIDebugDraw;

// First contact of two convex shapes moving from one pose to another.
// Implementations live on the caller's stack with a simplex solver the
// caller owns; the shapes are not modified.
class kxConvexCast
{
public:
	// The outcome of one cast. Callers set m_fraction to their best hit so far
	// before casting; a cast that succeeds overwrites it with its own.
	struct CastResult
	{
		CastResult() : m_fraction(KX_LARGE_FLOAT), m_debugDrawer(nullptr), m_allowedPenetration(kxScalar(0)) {}

		// Hooks for visualising the search; they do nothing here.
		virtual void DebugDraw(kxScalar fraction) { (void)fraction; }
		virtual void drawCoordSystem(const kxTransform& trans) { (void)trans; }
		// errorNumber -1: a closest-point query failed; -2: out of iterations.
		virtual void reportFailure(int errorNumber, int numIterations)
		{
			(void)errorNumber;
			(void)numIterations;
		}
		virtual ~CastResult() {}

		kxTransform m_hitTransformA;  // not written by the casts of this engine
		kxTransform m_hitTransformB;
		kxVector3 m_normal;    // world frame, from B towards A (not always unit length)
		kxVector3 m_hitPoint;  // world frame, on B
		kxScalar m_fraction;   // of the motion, 0..1
		kxIDebugDraw* m_debugDrawer;
		// Depth the shapes may already overlap at the start and still count as
		// approaching (casts reject motions that do not close in by more).
		kxScalar m_allowedPenetration;
	};

	virtual ~kxConvexCast() {}

	// True with the earliest contact in result when shape A moving from fromA
	// to toA meets shape B moving from fromB to toB.
	virtual bool calcTimeOfImpact(const kxTransform& fromA, const kxTransform& toA, const kxTransform& fromB,
								  const kxTransform& toB, CastResult& result) = 0;
};

#endif
