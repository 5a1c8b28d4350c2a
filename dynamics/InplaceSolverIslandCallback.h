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
	kxTypedConstraint** m_sortedConstraints;  // island-sorted; null when there are none
	int m_numConstraints;
	kxIDebugDraw* m_debugDrawer;
	kxStackAlloc* m_stackAlloc;
	kxDispatcher* m_dispatcher;
	// The batch being gathered.
	kxAlignedObjectArray<kxCollisionObject*> m_bodies;
	kxAlignedObjectArray<kxPersistentManifold*> m_manifolds;
	kxAlignedObjectArray<kxTypedConstraint*> m_constraints;

	// When m_collectJobs is set, every solver call the callback would make is
	// recorded as a job instead (its bodies, manifolds and joints copied into
	// the job arrays), for the world to solve afterwards, side by side.
	struct Job
	{
		int m_firstBody;
		int m_numBodies;
		int m_firstManifold;
		int m_numManifolds;
		int m_firstConstraint;
		int m_numConstraints;
	};
	bool m_collectJobs;
	kxAlignedObjectArray<Job> m_jobs;
	kxAlignedObjectArray<kxCollisionObject*> m_jobBodies;
	kxAlignedObjectArray<kxPersistentManifold*> m_jobManifolds;
	kxAlignedObjectArray<kxTypedConstraint*> m_jobConstraints;

	InplaceSolverIslandCallback(kxConstraintSolver* solver, kxStackAlloc* stackAlloc, kxDispatcher* dispatcher);

	// Before each solve; empties the batch and the jobs, and gives them room
	// for numBodies bodies (the world's collision objects), the joints and
	// what the dispatcher's manifold pool holds.
	void setup(const kxContactSolverInfo* solverInfo, kxTypedConstraint** sortedConstraints, int numConstraints,
			   int numBodies, kxIDebugDraw* debugDrawer, bool collectJobs = false);

	void processIsland(kxCollisionObject** bodies, int numBodies, kxPersistentManifold** manifolds, int numManifolds,
					   int islandId) override;

	// Solves what the batch holds, if anything, and empties it.
	void processConstraints();

private:
	// One solver call, or its job.
	void solveGroup(kxCollisionObject** bodies, int numBodies, kxPersistentManifold** manifolds, int numManifolds,
					kxTypedConstraint** constraints, int numConstraints);
};

#endif
