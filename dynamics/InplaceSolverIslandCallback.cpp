/*
 * Turns the islands handed over one at a time into solver calls, each covering bodies, manifolds
 * and joints together. An island is either solved on its own or appended to a shared batch, which
 * is passed on once it is large enough; processConstraints must run after the last island to pass
 * on what is left. Both routes end in solveGroup, which calls the solver at once or, in collecting
 * mode, records a job as ranges into shared arrays. setup must come before the first island, since
 * it supplies the joint list and settings the rest reads.
 */
#include "dynamics/InplaceSolverIslandCallback.h"

#include "dynamics/kxConstraintSolver.h"
#include "dynamics/kxContactSolverInfo.h"
#include "dynamics/kxRigidBody.h"
#include "collision/dispatch/kxDispatcher.h"

namespace
{
template <class T>
void appendAll(kxAlignedObjectArray<T*>& to, T* const* from, int count)
{
	for (int i = 0; i < count; i++)
		to.push_back(from[i]);
}

// Appends one group's bodies, manifolds and joints to three arrays.
void appendGroup(kxAlignedObjectArray<kxCollisionObject*>& bodiesTo,
				 kxAlignedObjectArray<kxPersistentManifold*>& manifoldsTo,
				 kxAlignedObjectArray<kxTypedConstraint*>& constraintsTo, kxCollisionObject* const* bodies,
				 int numBodies, kxPersistentManifold* const* manifolds, int numManifolds,
				 kxTypedConstraint* const* constraints, int numConstraints)
{
	appendAll(bodiesTo, bodies, numBodies);
	appendAll(manifoldsTo, manifolds, numManifolds);
	appendAll(constraintsTo, constraints, numConstraints);
}
}  // namespace

int kxGetConstraintIslandId(const kxTypedConstraint* constraint)
{
	const int islandId = constraint->getRigidBodyA().getIslandTag();
	// Still negative when neither body has an island. Such joints sort ahead of all others and
	// match no island id of zero or more.
	return islandId >= 0 ? islandId : constraint->getRigidBodyB().getIslandTag();
}

InplaceSolverIslandCallback::InplaceSolverIslandCallback(kxConstraintSolver* solver, kxStackAlloc* stackAlloc,
														 kxDispatcher* dispatcher)
	: m_solverInfo(nullptr),
	  m_solver(solver),
	  m_sortedConstraints(nullptr),
	  m_numConstraints(0),
	  m_debugDrawer(nullptr),
	  m_stackAlloc(stackAlloc),
	  m_dispatcher(dispatcher),
	  m_collectJobs(false)
{
}

void InplaceSolverIslandCallback::setup(const kxContactSolverInfo* solverInfo, kxTypedConstraint** sortedConstraints,
										int numConstraints, int numBodies, kxIDebugDraw* debugDrawer, bool collectJobs)
{
	m_collectJobs = collectJobs;
	m_jobs.resize(0);
	m_jobBodies.resize(0);
	m_jobManifolds.resize(0);
	m_jobConstraints.resize(0);
	m_solverInfo = solverInfo;
	m_sortedConstraints = sortedConstraints;
	m_numConstraints = numConstraints;
	m_debugDrawer = debugDrawer;
	m_bodies.resize(0);
	m_manifolds.resize(0);
	m_constraints.resize(0);
	// Room for every body, every joint and every manifold the dispatcher's
	// pool can hold, so that batches and jobs do not grow inside later
	// steps. Each body and joint goes to one batch or job at most, and each
	// job holds at least one manifold or joint.
	const int manifoldCapacity = m_dispatcher ? m_dispatcher->getManifoldCapacity() : 0;
	m_bodies.reserve(numBodies);
	m_manifolds.reserve(manifoldCapacity);
	m_constraints.reserve(numConstraints);
	if (collectJobs)
	{
		m_jobs.reserve(manifoldCapacity + numConstraints);
		m_jobBodies.reserve(numBodies);
		m_jobManifolds.reserve(manifoldCapacity);
		m_jobConstraints.reserve(numConstraints);
	}
}

void InplaceSolverIslandCallback::processIsland(kxCollisionObject** bodies, int numBodies,
												kxPersistentManifold** manifolds, int numManifolds, int islandId)
{
	// A negative id means the world was not split into islands, so the whole joint list goes along
	// with the one group.
	if (islandId < 0)
	{
		if (numManifolds + m_numConstraints > 0)
			solveGroup(bodies, numBodies, manifolds, numManifolds, m_sortedConstraints, m_numConstraints);
		return;
	}

	// The island's joints are one run of the island-sorted list.
	kxTypedConstraint** startConstraint = nullptr;
	int numCurConstraints = 0;
	int i = 0;
	for (; i < m_numConstraints; i++)
	{
		if (kxGetConstraintIslandId(m_sortedConstraints[i]) == islandId)
		{
			startConstraint = &m_sortedConstraints[i];
			break;
		}
	}
	// Starts at the first match and reads to the end of the list. Start pointer plus count
	// describes the joints correctly only because sorting has made them adjacent.
	for (; i < m_numConstraints; i++)
	{
		if (kxGetConstraintIslandId(m_sortedConstraints[i]) == islandId)
			numCurConstraints++;
	}

	if (m_solverInfo->m_minimumSolverBatchSize <= 1)
	{
		if (numManifolds + numCurConstraints > 0)
			solveGroup(bodies, numBodies, manifolds, numManifolds, startConstraint, numCurConstraints);
		return;
	}

	appendGroup(m_bodies, m_manifolds, m_constraints, bodies, numBodies, manifolds, numManifolds, startConstraint,
				numCurConstraints);
	// The comparison is strict. With a minimum of 128, a batch of 120 manifolds and joints waits;
	// an island bringing 30 more makes 150, and all of it is solved in one call.
	if (m_constraints.size() + m_manifolds.size() > m_solverInfo->m_minimumSolverBatchSize)
		processConstraints();
}

void InplaceSolverIslandCallback::processConstraints()
{
	// Element 0 may be addressed only in an array that has one, so empty arrays are passed as null
	// with a count of 0.
	if (m_manifolds.size() + m_constraints.size() > 0)
		solveGroup(m_bodies.size() ? &m_bodies[0] : nullptr, m_bodies.size(),
				   m_manifolds.size() ? &m_manifolds[0] : nullptr, m_manifolds.size(),
				   m_constraints.size() ? &m_constraints[0] : nullptr, m_constraints.size());
	m_bodies.resize(0);
	m_manifolds.resize(0);
	m_constraints.resize(0);
}

void InplaceSolverIslandCallback::solveGroup(kxCollisionObject** bodies, int numBodies,
											 kxPersistentManifold** manifolds, int numManifolds,
											 kxTypedConstraint** constraints, int numConstraints)
{
	if (!m_collectJobs)
	{
		m_solver->solveGroup(bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, *m_solverInfo,
							 m_debugDrawer, m_stackAlloc, m_dispatcher);
		return;
	}
	// The current array sizes become the job's first indices, so the job must be recorded before
	// its members are appended. If 40 bodies are already stored, a job of 5 owns entries 40 to 44.
	m_jobs.push_back(Job{m_jobBodies.size(), numBodies, m_jobManifolds.size(), numManifolds, m_jobConstraints.size(),
						 numConstraints});
	appendGroup(m_jobBodies, m_jobManifolds, m_jobConstraints, bodies, numBodies, manifolds, numManifolds, constraints,
				numConstraints);
}
