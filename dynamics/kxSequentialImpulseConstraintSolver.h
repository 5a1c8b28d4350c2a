#ifndef KX_SEQUENTIAL_IMPULSE_CONSTRAINT_SOLVER_H
#define KX_SEQUENTIAL_IMPULSE_CONSTRAINT_SOLVER_H

// Projected Gauss-Seidel over velocity rows. Contacts become one normal row
// (impulse >= 0) and one or two friction rows (bounded by friction x the
// current normal impulse); joints fill their own rows. Each iteration takes
// every row in turn, computes the impulse that would satisfy it, clamps the
// accumulated impulse to the row's bounds and applies the change to both
// bodies' delta velocities. The finish writes the impulses back to the
// contact points (for warm starting) and the joints, and the velocities to
// the bodies. Rows live in arrays that keep their capacity between solves.

#include "dynamics/kxConstraintSolver.h"
#include "dynamics/kxSolverConstraint.h"
#include "dynamics/kxTypedConstraint.h"
#include "foundation/kxAlignedObjectArray.h"

class kxManifoldPoint;
class kxRigidBody;
class kxVector3;

// Split-impulse row evaluations with a non-zero target, over the process lifetime.
extern int gNumSplitImpulseRecoveries;

class kxSequentialImpulseConstraintSolver : public kxConstraintSolver
{
public:
	KX_DECLARE_ALIGNED_ALLOCATOR()

protected:
	kxAlignedObjectArray<kxSolverConstraint> m_tmpSolverContactConstraintPool;
	kxAlignedObjectArray<kxSolverConstraint> m_tmpSolverNonContactConstraintPool;
	kxAlignedObjectArray<kxSolverConstraint> m_tmpSolverContactFrictionConstraintPool;
	// Row orders; shuffling moves only these indices.
	kxAlignedObjectArray<int> m_orderTmpConstraintPool;
	kxAlignedObjectArray<int> m_orderNonContactConstraintPool;
	kxAlignedObjectArray<int> m_orderFrictionConstraintPool;
	// Row counts reported by each joint of the current solve.
	kxAlignedObjectArray<kxConstraintInfo1> m_tmpConstraintSizesPool;
	// Largest iteration count asked for by a joint of the current solve.
	int m_maxOverrideNumSolverIterations;
	unsigned int m_randomState;

	// Appends a friction row along normalAxis for the contact row frictionIndex.
	kxSolverConstraint& addFrictionConstraint(const kxVector3& normalAxis, kxRigidBody* solverBodyA,
	                                          kxRigidBody* solverBodyB, int frictionIndex, kxManifoldPoint& cp,
	                                          const kxVector3& rel_pos1, const kxVector3& rel_pos2,
	                                          kxCollisionObject* colObj0, kxCollisionObject* colObj1,
	                                          kxScalar relaxation, kxScalar desiredVelocity = kxScalar(0),
	                                          kxScalar cfmSlip = kxScalar(0));
	void setupFrictionConstraint(kxSolverConstraint& solverConstraint, const kxVector3& normalAxis,
	                             kxRigidBody* solverBodyA, kxRigidBody* solverBodyB, kxManifoldPoint& cp,
	                             const kxVector3& rel_pos1, const kxVector3& rel_pos2, kxCollisionObject* colObj0,
	                             kxCollisionObject* colObj1, kxScalar relaxation, kxScalar desiredVelocity,
	                             kxScalar cfmSlip);
	// Fills a contact row; returns through the out-arguments the relative
	// velocity of the two contact points (A minus B), its normal component,
	// the relaxation and the contact positions relative to the object origins.
	void setupContactConstraint(kxSolverConstraint& solverConstraint, kxCollisionObject* colObj0,
	                            kxCollisionObject* colObj1, kxManifoldPoint& cp, const kxContactSolverInfo& infoGlobal,
	                            kxVector3& vel, kxScalar& rel_vel, kxScalar& relaxation, kxVector3& rel_pos1,
	                            kxVector3& rel_pos2);
	// Warm start of the friction rows of one contact row.
	void setFrictionConstraintImpulse(kxSolverConstraint& solverConstraint, kxRigidBody* rb0, kxRigidBody* rb1,
	                                  kxManifoldPoint& cp, const kxContactSolverInfo& infoGlobal);
	// Rows for every point of the manifold within its processing threshold.
	void convertContact(kxPersistentManifold* manifold, const kxContactSolverInfo& infoGlobal);

	void resolveSplitPenetrationImpulseCacheFriendly(kxRigidBody& bodyA, kxRigidBody& bodyB,
	                                                 const kxSolverConstraint& contactConstraint);

	// Separation speed a contact approaching at relVel (< 0) should leave with.
	kxScalar restitutionCurve(kxScalar rel_vel, kxScalar restitution);

	kxScalar solveSingleIteration(int iteration, kxCollisionObject** bodies, int numBodies,
	                              kxPersistentManifold** manifolds, int numManifolds, kxTypedConstraint** constraints,
	                              int numConstraints, const kxContactSolverInfo& infoGlobal,
	                              kxIDebugDraw* debugDrawer, kxStackAlloc* stackAlloc);

	virtual void solveGroupCacheFriendlySplitImpulseIterations(
		kxCollisionObject** bodies, int numBodies, kxPersistentManifold** manifolds, int numManifolds,
		kxTypedConstraint** constraints, int numConstraints, const kxContactSolverInfo& infoGlobal,
		kxIDebugDraw* debugDrawer, kxStackAlloc* stackAlloc);
	virtual kxScalar solveGroupCacheFriendlyFinish(kxCollisionObject** bodies, int numBodies,
	                                               kxPersistentManifold** manifolds, int numManifolds,
	                                               kxTypedConstraint** constraints, int numConstraints,
	                                               const kxContactSolverInfo& infoGlobal, kxIDebugDraw* debugDrawer,
	                                               kxStackAlloc* stackAlloc);
	virtual kxScalar solveGroupCacheFriendlySetup(kxCollisionObject** bodies, int numBodies,
	                                              kxPersistentManifold** manifolds, int numManifolds,
	                                              kxTypedConstraint** constraints, int numConstraints,
	                                              const kxContactSolverInfo& infoGlobal, kxIDebugDraw* debugDrawer,
	                                              kxStackAlloc* stackAlloc);
	virtual kxScalar solveGroupCacheFriendlyIterations(kxCollisionObject** bodies, int numBodies,
	                                                   kxPersistentManifold** manifolds, int numManifolds,
	                                                   kxTypedConstraint** constraints, int numConstraints,
	                                                   const kxContactSolverInfo& infoGlobal,
	                                                   kxIDebugDraw* debugDrawer, kxStackAlloc* stackAlloc);

public:
	kxSequentialImpulseConstraintSolver();
	~kxSequentialImpulseConstraintSolver() override;

	// Setup, iterations and finish; returns 0. The stack allocator and debug
	// drawer are not used.
	kxScalar solveGroup(kxCollisionObject** bodies, int numBodies, kxPersistentManifold** manifolds,
	                    int numManifolds, kxTypedConstraint** constraints, int numConstraints,
	                    const kxContactSolverInfo& info, kxIDebugDraw* debugDrawer, kxStackAlloc* stackAlloc,
	                    kxDispatcher* dispatcher) override;
	// Restarts the random sequence of the shuffled row order.
	void reset() override { m_randomState = 0; }

	// One projected Gauss-Seidel update of a row, clamped to both limits.
	void resolveSingleConstraintRowGeneric(kxRigidBody& bodyA, kxRigidBody& bodyB,
	                                       kxSolverConstraint& contactConstraint);
	// The same with only the lower limit (contact rows).
	void resolveSingleConstraintRowLowerLimit(kxRigidBody& bodyA, kxRigidBody& bodyB,
	                                          kxSolverConstraint& contactConstraint);

	// Linear congruential generator (32-bit wrap-around) and an integer in [0, n).
	unsigned int kxRand2();
	int kxRandInt2(int n);
	unsigned int getRandSeed() const { return m_randomState; }
	void setRandSeed(unsigned int seed) { m_randomState = seed; }

	// The immovable body standing in for static and non-rigid objects in rows.
	static kxRigidBody& getFixedBody();
};

#endif
