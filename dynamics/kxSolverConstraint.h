#ifndef KX_SOLVER_CONSTRAINT_H
#define KX_SOLVER_CONSTRAINT_H

// One row of the sequential-impulse solver: a contact, friction or joint
// constraint along one direction between two bodies. Jacobians and positions
// are in world axes. A row's impulse acts along m_contactNormal on body A and
// against it on body B; the accumulated impulse stays in
// [m_lowerLimit, m_upperLimit].

#include "foundation/kxScalar.h"
#include "foundation/kxVector3.h"

class kxRigidBody;

struct kxSolverConstraint
{
	kxVector3 m_relpos1CrossNormal; // angular Jacobian on A
	kxVector3 m_contactNormal;      // linear Jacobian on A (B uses its negation)
	kxVector3 m_relpos2CrossNormal; // angular Jacobian on B
	// World inverse inertia x angular Jacobian x angular factor, per body.
	kxVector3 m_angularComponentA;
	kxVector3 m_angularComponentB;
	kxScalar m_appliedPushImpulse = kxScalar(0); // accumulated split (position) impulse
	kxScalar m_appliedImpulse = kxScalar(0);
	kxScalar m_friction = kxScalar(0);
	kxScalar m_jacDiagABInv = kxScalar(0); // 1 / effective mass along the row
	// Joint rows: the number of iterations this row takes part in.
	int m_overrideNumSolverIterations = 0;
	// Contact row: index of its first friction row; friction row: index of its contact row.
	int m_frictionIndex = 0;
	// The shared fixed body stands in for an object that is not a rigid body.
	kxRigidBody* m_solverBodyA = nullptr;
	kxRigidBody* m_solverBodyB = nullptr;
	// Contact row: its kxManifoldPoint; joint row: its kxTypedConstraint; friction row: null.
	void* m_originalContactPoint = nullptr;
	kxScalar m_rhs = kxScalar(0); // target impulse of the velocity part
	kxScalar m_cfm = kxScalar(0);
	kxScalar m_lowerLimit = kxScalar(0);
	kxScalar m_upperLimit = kxScalar(0);
	kxScalar m_rhsPenetration = kxScalar(0); // target split impulse (split mode only)
};

// Joints fill rows through float pointers, so consecutive rows must be a whole
// number of floats apart; the stride is whatever this host makes of the record.
static_assert(sizeof(kxSolverConstraint) % sizeof(kxScalar) == 0, "solver rows are addressed in floats");
constexpr int kxSolverConstraintRowSkip = int(sizeof(kxSolverConstraint) / sizeof(kxScalar));

#endif
