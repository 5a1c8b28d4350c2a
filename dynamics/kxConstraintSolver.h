#ifndef KX_CONSTRAINT_SOLVER_H
#define KX_CONSTRAINT_SOLVER_H

// A solver of one group of bodies with their contact manifolds and joints.
// The dynamics world calls prepareSolve once per step, solveGroup once per
// island (or batch of islands) and allSolved at the end. The virtual slot
// order is part of the contract.

#include "foundation/kxScalar.h"

class kxCollisionObject;
class kxDispatcher;
class kxIDebugDraw;
class kxPersistentManifold;
class kxStackAlloc;
class kxTypedConstraint;
struct kxContactSolverInfo;

class kxConstraintSolver
{
public:
	virtual ~kxConstraintSolver() {}

	virtual void prepareSolve(int numBodies, int numManifolds)
	{
		(void)numBodies;
		(void)numManifolds;
	}

	// Solves the velocities of the given bodies; returns a residual measure (0 when unused).
	virtual kxScalar solveGroup(kxCollisionObject** bodies, int numBodies, kxPersistentManifold** manifolds,
								int numManifolds, kxTypedConstraint** constraints, int numConstraints,
								const kxContactSolverInfo& info, kxIDebugDraw* debugDrawer, kxStackAlloc* stackAlloc,
								kxDispatcher* dispatcher) = 0;

	virtual void allSolved(const kxContactSolverInfo& info, kxIDebugDraw* debugDrawer, kxStackAlloc* stackAlloc)
	{
		(void)info;
		(void)debugDrawer;
		(void)stackAlloc;
	}

	// Forgets any state kept between solves.
	virtual void reset() = 0;
};

#endif
