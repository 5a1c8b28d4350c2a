#ifndef KX_SOLVER_CONSTRAINT_H
#define KX_SOLVER_CONSTRAINT_H

// One row of the sequential-impulse solver: a contact, friction or joint
// constraint along one direction between two bodies. Jacobians and positions
// are in world axes. A row's impulse acts along m_contactNormal on body A and
// against it on body B; the accumulated impulse stays in
// [m_lowerLimit, m_upperLimit]. The record holds what an iteration reads;
// what only setup or finish need (the contact point or joint a row came
// from, a joint's iteration count, the split-impulse targets) is kept beside
// the rows by the solver.

#include "foundation/kxScalar.h"
#include "foundation/kxVector3.h"

struct kxSolverConstraint
{
	kxVector3 m_relpos1CrossNormal;  // angular Jacobian on A
	kxVector3 m_contactNormal;       // linear Jacobian on A (B uses its negation)
	kxVector3 m_relpos2CrossNormal;  // angular Jacobian on B
	// World inverse inertia x angular Jacobian x angular factor, per body.
	kxVector3 m_angularComponentA;
	kxVector3 m_angularComponentB;
	kxScalar m_appliedImpulse = kxScalar(0);
	kxScalar m_friction = kxScalar(0);
	kxScalar m_jacDiagABInv = kxScalar(0);  // 1 / effective mass along the row
	kxScalar m_rhs = kxScalar(0);           // target impulse of the velocity part
	kxScalar m_cfm = kxScalar(0);
	kxScalar m_lowerLimit = kxScalar(0);
	kxScalar m_upperLimit = kxScalar(0);
	// The bodies' places in the solve's body array; 0 is the immovable body.
	int m_solverBodyIdA = 0;
	int m_solverBodyIdB = 0;
	// Contact row: index of its first friction row; friction row: index of its contact row.
	int m_frictionIndex = 0;
};

// Joints fill rows through float pointers, so consecutive rows must be a whole
// number of floats apart; the stride is whatever this host makes of the record.
static_assert(sizeof(kxSolverConstraint) % sizeof(kxScalar) == 0, "solver rows are addressed in floats");
constexpr int kxSolverConstraintRowSkip = int(sizeof(kxSolverConstraint) / sizeof(kxScalar));

#endif
