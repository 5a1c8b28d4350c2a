#include "dynamics/InplaceSolverIslandCallback.h"

#include "dynamics/kxConstraintSolver.h"
#include "dynamics/kxContactSolverInfo.h"
#include "dynamics/kxRigidBody.h"

int kxGetConstraintIslandId(const kxTypedConstraint* constraint)
{
	const int islandId = constraint->getRigidBodyA().getIslandTag();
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
	  m_dispatcher(dispatcher)
{
}

void InplaceSolverIslandCallback::setup(const kxContactSolverInfo* solverInfo, kxTypedConstraint** sortedConstraints,
                                        int numConstraints, kxIDebugDraw* debugDrawer)
{
	m_solverInfo = solverInfo;
	m_sortedConstraints = sortedConstraints;
	m_numConstraints = numConstraints;
	m_debugDrawer = debugDrawer;
	m_bodies.resize(0);
	m_manifolds.resize(0);
	m_constraints.resize(0);
}

void InplaceSolverIslandCallback::processIsland(kxCollisionObject** bodies, int numBodies,
                                                kxPersistentManifold** manifolds, int numManifolds, int islandId)
{
	if (islandId < 0)
	{
		if (numManifolds + m_numConstraints > 0)
			m_solver->solveGroup(bodies, numBodies, manifolds, numManifolds, m_sortedConstraints, m_numConstraints,
			                     *m_solverInfo, m_debugDrawer, m_stackAlloc, m_dispatcher);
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
	for (; i < m_numConstraints; i++)
	{
		if (kxGetConstraintIslandId(m_sortedConstraints[i]) == islandId)
			numCurConstraints++;
	}

	if (m_solverInfo->m_minimumSolverBatchSize <= 1)
	{
		if (numManifolds + numCurConstraints > 0)
			m_solver->solveGroup(bodies, numBodies, manifolds, numManifolds, startConstraint, numCurConstraints,
			                     *m_solverInfo, m_debugDrawer, m_stackAlloc, m_dispatcher);
		return;
	}

	for (int k = 0; k < numBodies; k++)
		m_bodies.push_back(bodies[k]);
	for (int k = 0; k < numManifolds; k++)
		m_manifolds.push_back(manifolds[k]);
	for (int k = 0; k < numCurConstraints; k++)
		m_constraints.push_back(startConstraint[k]);
	if (m_constraints.size() + m_manifolds.size() > m_solverInfo->m_minimumSolverBatchSize)
		processConstraints();
}

void InplaceSolverIslandCallback::processConstraints()
{
	if (m_manifolds.size() + m_constraints.size() > 0)
		m_solver->solveGroup(m_bodies.size() ? &m_bodies[0] : nullptr, m_bodies.size(),
		                     m_manifolds.size() ? &m_manifolds[0] : nullptr, m_manifolds.size(),
		                     m_constraints.size() ? &m_constraints[0] : nullptr, m_constraints.size(), *m_solverInfo,
		                     m_debugDrawer, m_stackAlloc, m_dispatcher);
	m_bodies.resize(0);
	m_manifolds.resize(0);
	m_constraints.resize(0);
}
