#ifndef INPLACE_SOLVER_ISLAND_CALLBACK_H
#define INPLACE_SOLVER_ISLAND_CALLBACK_H

// The dynamics world's island receiver: finds each island's joints in the
// island-sorted joint list and hands the island to the constraint solver,
// gathering small islands into batches so that one solver call covers more
// than m_minimumSolverBatchSize manifolds and joints.

#include "dynamics/kxSimulationIslandManager.h"
#include "dynamics/kxTypedConstraint.h"
#include "foundation/kxAlignedObjectArray.h"

class kxConstraintSolver;
class kxIDebugDraw;
class kxStackAlloc;
struct kxContactSolverInfo;

// Island of a joint: body A's when it has one, else body B's.
int kxGetConstraintIslandId(const kxTypedConstraint* constraint);

struct InplaceSolverIslandCallback : public kxSimulationIslandManager::IslandCallback
{
	KX_DECLARE_ALIGNED_ALLOCATOR()

	const kxContactSolverInfo* m_solverInfo;
	kxConstraintSolver* m_solver;
	kxTypedConstraint** m_sortedConstraints; // island-sorted; null when there are none
	int m_numConstraints;
	kxIDebugDraw* m_debugDrawer;
	kxStackAlloc* m_stackAlloc;
	kxDispatcher* m_dispatcher;
	// The batch being gathered.
	kxAlignedObjectArray<kxCollisionObject*> m_bodies;
	kxAlignedObjectArray<kxPersistentManifold*> m_manifolds;
	kxAlignedObjectArray<kxTypedConstraint*> m_constraints;

	InplaceSolverIslandCallback(kxConstraintSolver* solver, kxStackAlloc* stackAlloc, kxDispatcher* dispatcher);

	// Before each solve; empties the batch.
	void setup(const kxContactSolverInfo* solverInfo, kxTypedConstraint** sortedConstraints, int numConstraints,
	           kxIDebugDraw* debugDrawer);

	void processIsland(kxCollisionObject** bodies, int numBodies, kxPersistentManifold** manifolds, int numManifolds,
	                   int islandId) override;

	// Solves what the batch holds, if anything, and empties it.
	void processConstraints();
};

#endif
