#ifndef KX_SOLVER_BODY_H
#define KX_SOLVER_BODY_H

// One body as the constraint solver's iterations see it: the velocity
// changes accumulated during one solve and what a row impulse needs to turn
// into them, in one 64-byte record, so that a row update touches one cache
// line per body instead of the rigid body's several. The solver builds one
// per movable body of a solve, contiguous, and writes the changes back to
// the rigid bodies at the end. An immovable body (static, kinematic, not a
// rigid body, or of zero inverse mass) is represented by an all-zero record:
// impulses change nothing in it. World axes; m/s and rad/s.

#include "foundation/kxVector3.h"

struct kxSolverBody
{
	kxVector3 m_deltaLinearVelocity;
	kxVector3 m_deltaAngularVelocity;
	// The rigid body's inverse mass times its linear factor, per axis.
	kxVector3 m_invMass;
	// The rigid body's angular factor (per-axis scale of the angular response).
	kxVector3 m_angularFactor;
};

static_assert(sizeof(kxSolverBody) == 64, "a solver body fills one cache line");

// The split-impulse position-correction velocities of one solver body.
struct kxSolverBodySplitVelocity
{
	kxVector3 m_pushVelocity;
	kxVector3 m_turnVelocity;
};

#endif
