/*
 * Advances rigid bodies through time. stepSimulation cuts the elapsed time into sub-steps, and
 * each one predicts velocities, detects collisions, groups touching and jointed bodies into
 * islands, solves them, moves the bodies, then updates actions and sleep states. Each stage reads
 * what the one before left in the bodies, so the order matters. Solving runs through the island
 * callback, either directly or, with a worker pool and a sequential-impulse solver, as collected
 * jobs spread over threads. m_localTime holds the time not yet simulated, which is used to
 * extrapolate the poses given to motion states.
 */
#include "dynamics/kxDiscreteDynamicsWorld.h"

#include <atomic>

#include "collision/broadphase/kxBroadphaseInterface.h"
#include "collision/broadphase/kxBroadphaseProxy.h"
#include "collision/narrowphase/kxPersistentManifold.h"
#include "collision/shapes/kxCollisionShape.h"
#include "collision/shapes/kxSphereShape.h"
#include "dynamics/InplaceSolverIslandCallback.h"
#include "dynamics/kxActionInterface.h"
#include "dynamics/kxClosestNotMeConvexResultCallback.h"
#include "dynamics/kxGeneric6DofConstraint.h"
#include "dynamics/kxMotionState.h"
#include "dynamics/kxPoint2PointConstraint.h"
#include "dynamics/kxResolveSingleCollision.h"
#include "dynamics/kxRigidBody.h"
#include "dynamics/kxSequentialImpulseConstraintSolver.h"
#include "dynamics/kxSimulationIslandManager.h"
#include "dynamics/kxWorkerPool.h"
#include "foundation/kxAssert.h"
#include "foundation/kxIDebugDraw.h"
#include "foundation/kxQuickprof.h"
#include "foundation/kxSerializer.h"
#include "foundation/kxTransformUtil.h"

int gNumClampedCcdMotions = 0;

namespace
{
// Filter groups and masks of bodies added without explicit ones.
const short kDefaultFilter = 1;
const short kStaticFilter = 2;
const short kAllFilter = -1;
// -1 has every bit set, so flipping bit 2 gives -3: all groups except the static one.
const short kAllButStaticFilter = short(kAllFilter ^ kStaticFilter);
// With worker threads, a job of at least this many manifolds is coloured and
// spread over all workers; smaller ones are solved whole, one per worker.
const int kMinManifoldsToColour = 512;
// Mixes a job's index into the row-order random state, so that every job
// of a step draws its own sequence whichever worker solves it.
const unsigned int kJobSeedMultiplier = 2654435761u;
}  // namespace

kxDiscreteDynamicsWorld::kxDiscreteDynamicsWorld(kxDispatcher* dispatcher, kxBroadphaseInterface* pairCache,
												 kxConstraintSolver* constraintSolver,
												 kxCollisionConfiguration* collisionConfiguration)
	: kxDynamicsWorld(dispatcher, pairCache, collisionConfiguration),
	  m_solverIslandCallback(nullptr),
	  m_constraintSolver(constraintSolver),
	  m_islandManager(nullptr),
	  m_gravity(kxScalar(0), kxScalar(-10), kxScalar(0)),
	  m_localTime(kxScalar(0)),
	  m_ownsIslandManager(true),
	  m_ownsConstraintSolver(false),
	  m_synchronizeAllMotionStates(false),
	  m_profileTimings(0),
	  m_workerCount(0),
	  m_workerPool(nullptr)
{
	// The solver must be settled before the island callback is built, because the callback keeps
	// its own copy of the pointer. The ownership flag makes the destructor delete only a solver
	// created here.
	if (!m_constraintSolver)
	{
		m_constraintSolver = new kxSequentialImpulseConstraintSolver();
		m_ownsConstraintSolver = true;
	}
	m_islandManager = new kxSimulationIslandManager();
	m_solverIslandCallback = new InplaceSolverIslandCallback(m_constraintSolver, m_stackAlloc, dispatcher);
}

kxDiscreteDynamicsWorld::~kxDiscreteDynamicsWorld()
{
	deleteWorkers();
	if (m_ownsIslandManager)
		delete m_islandManager;
	delete m_solverIslandCallback;
	if (m_ownsConstraintSolver)
		delete m_constraintSolver;
}

void kxDiscreteDynamicsWorld::startProfiling(kxScalar timeStep)
{
	(void)timeStep;
	CProfileManager::Reset();
}

int kxDiscreteDynamicsWorld::stepSimulation(kxScalar timeStep, int maxSubSteps, kxScalar fixedTimeStep)
{
	startProfiling(timeStep);
	int numSimulationSubSteps = 0;
	{
		KX_PROFILE("stepSimulation");
		if (maxSubSteps)
		{
			// Fixed sub-steps; the remainder is carried to the next call.
			m_localTime += timeStep;
			if (m_localTime >= fixedTimeStep)
			{
				// With a fixed step of 1/60 s and 0.04 s accumulated, 2.4 steps are due: 2 are run
				// and about 0.0067 s stays in m_localTime.
				numSimulationSubSteps = int(m_localTime / fixedTimeStep);
				m_localTime -= numSimulationSubSteps * fixedTimeStep;
			}
		}
		else
		{
			// One sub-step of the given length; the motion states are
			// extrapolated by that length.
			fixedTimeStep = timeStep;
			m_localTime = timeStep;
			// A step of practically zero length runs no simulation, but the motion states are
			// still written and the forces still cleared below.
			if (kxFuzzyZero(timeStep))
			{
				numSimulationSubSteps = 0;
				maxSubSteps = 0;
			}
			else
			{
				numSimulationSubSteps = 1;
				maxSubSteps = 1;
			}
		}

		// With a drawer attached, its mode overwrites the global flag on every call; without one
		// the flag keeps its value.
		if (getDebugDrawer())
			gDisableDeactivation = (getDebugDrawer()->getDebugMode() & kxIDebugDraw::NO_DEACTIVATION) != 0;

		if (numSimulationSubSteps)
		{
			// Sub-steps beyond the limit are dropped rather than caught up.
			const int clampedSimulationSteps =
				numSimulationSubSteps > maxSubSteps ? maxSubSteps : numSimulationSubSteps;
			// Kinematic bodies are given the whole time this call will simulate, not one sub-step:
			// 3 sub-steps of 1/60 s make 0.05 s.
			saveKinematicState(fixedTimeStep * kxScalar(clampedSimulationSteps));
			// Forces accumulate once per call, so every sub-step integrates the same force.
			applyGravity();
			for (int i = 0; i < clampedSimulationSteps; i++)
			{
				internalSingleStepSimulation(fixedTimeStep);
				synchronizeMotionStates();
			}
		}
		else
		{
			synchronizeMotionStates();
		}
		clearForces();
	}
	CProfileManager::Increment_Frame_Counter();
	// The count is the one before clamping. If 10 sub-steps were due and the limit is 3, then 3
	// are run and 10 is returned, which lets the caller notice that time was dropped.
	return numSimulationSubSteps;
}

void kxDiscreteDynamicsWorld::internalSingleStepSimulation(kxScalar timeStep)
{
	KX_PROFILE("internalSingleStepSimulation");
	// Runs before velocities are integrated, so forces applied by the callback already act in this
	// sub-step.
	if (m_internalPreTickCallback)
		(*m_internalPreTickCallback)(this, timeStep);

	// Forces and damping enter the velocities before the solver runs, so that it can counter them
	// at contacts. Solving first would let gravity push resting bodies into their support on every
	// sub-step.
	predictUnconstraintMotion(timeStep);

	kxDispatcherInfo& dispatchInfo = getDispatchInfo();
	dispatchInfo.m_timeStep = timeStep;
	dispatchInfo.m_stepCount = 0;
	dispatchInfo.m_debugDraw = getDebugDrawer();

	performDiscreteCollisionDetection();
	// Needs the manifolds just found, and must finish before solving, which sorts the joints by
	// the island tags assigned here.
	calculateSimulationIslands();

	getSolverInfo().m_timeStep = timeStep;
	solveConstraints(getSolverInfo());

	// Poses move only now, with the solved velocities. Actions follow and therefore see the new
	// poses.
	integrateTransforms(timeStep);
	updateActions(timeStep);
	updateActivationState(timeStep);

	if (m_internalTickCallback)
		(*m_internalTickCallback)(this, timeStep);
}

void kxDiscreteDynamicsWorld::predictUnconstraintMotion(kxScalar timeStep)
{
	KX_PROFILE("predictUnconstraintMotion");
	for (int i = 0; i < m_nonStaticRigidBodies.size(); i++)
	{
		kxRigidBody* body = m_nonStaticRigidBodies[i];
		// Kinematic bodies are in this list too, since addRigidBody leaves out only static ones.
		// They must not be moved by forces.
		if (body->isStaticOrKinematicObject())
			continue;
		body->integrateVelocities(timeStep);
		body->applyDamping(timeStep);
		// The predicted pose widens the broadphase box of a moving body.
		body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
	}
}

void kxDiscreteDynamicsWorld::saveKinematicState(kxScalar timeStep)
{
	for (int i = 0; i < m_collisionObjects.size(); i++)
	{
		kxRigidBody* body = kxRigidBody::upcast(m_collisionObjects[i]);
		if (body && body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject())
			body->saveKinematicState(timeStep);
	}
}

void kxDiscreteDynamicsWorld::applyGravity()
{
	for (int i = 0; i < m_nonStaticRigidBodies.size(); i++)
	{
		kxRigidBody* body = m_nonStaticRigidBodies[i];
		if (body->isActive())
			body->applyGravity();
	}
}

void kxDiscreteDynamicsWorld::clearForces()
{
	for (int i = 0; i < m_nonStaticRigidBodies.size(); i++)
		m_nonStaticRigidBodies[i]->clearForces();
}

void kxDiscreteDynamicsWorld::calculateSimulationIslands()
{
	KX_PROFILE("calculateSimulationIslands");
	getSimulationIslandManager()->updateActivationState(getCollisionWorld(), getCollisionWorld()->getDispatcher());

	// Joined bodies share an island. Tags are still the running indices of
	// the union-find here; a body outside this world has none in range.
	kxUnionFind& unionFind = getSimulationIslandManager()->getUnionFind();
	const int numElements = unionFind.getNumElements();
	for (int i = 0; i < m_constraints.size(); i++)
	{
		const kxTypedConstraint* constraint = m_constraints[i];
		if (!constraint->isEnabled())
			continue;
		const kxRigidBody& colObj0 = constraint->getRigidBodyA();
		const kxRigidBody& colObj1 = constraint->getRigidBodyB();
		// A static or kinematic body does not link its neighbours. Otherwise everything jointed to
		// one moving platform would form a single island and could only sleep together.
		if (colObj0.isStaticOrKinematicObject() || colObj1.isStaticOrKinematicObject())
			continue;
		// One active body is enough for the joint to count, so that its sleeping partner ends up
		// in the same island.
		if (!colObj0.isActive() && !colObj1.isActive())
			continue;
		const int tag0 = colObj0.getIslandTag();
		const int tag1 = colObj1.getIslandTag();
		if (tag0 >= 0 && tag0 < numElements && tag1 >= 0 && tag1 < numElements)
			unionFind.unite(tag0, tag1);
	}

	// Must follow all the unions: it turns the running indices into final island tags, after which
	// the tags no longer serve as union-find indices.
	getSimulationIslandManager()->storeIslandActivationState(getCollisionWorld());
}

void kxDiscreteDynamicsWorld::solveConstraints(kxContactSolverInfo& solverInfo)
{
	KX_PROFILE("solveConstraints");
	// Sorting works on a copy, which leaves m_constraints in the order the joints were added.
	m_sortedConstraints.resize(m_constraints.size());
	for (int i = 0; i < getNumConstraints(); i++)
		m_sortedConstraints[i] = m_constraints[i];
	// The callback expects the joints of one island to be adjacent. The keys come from island
	// tags, so this is valid only after calculateSimulationIslands.
	m_sortedConstraints.quickSort([](const kxTypedConstraint* lhs, const kxTypedConstraint* rhs)
								  { return kxGetConstraintIslandId(lhs) < kxGetConstraintIslandId(rhs); });

	// The constructor makes a solver when given none.
	KX_ASSERT(m_constraintSolver);
	// Worker threads need the sequential-impulse solver's side-by-side entry points.
	kxSequentialImpulseConstraintSolver* sequentialSolver =
		m_workerPool ? dynamic_cast<kxSequentialImpulseConstraintSolver*>(m_constraintSolver) : nullptr;
	kxTypedConstraint** constraintsPtr = getNumConstraints() ? &m_sortedConstraints[0] : nullptr;
	// The last argument selects collecting mode: with a usable parallel solver the islands are
	// recorded as jobs, otherwise they are solved as they arrive.
	m_solverIslandCallback->setup(&solverInfo, constraintsPtr, m_sortedConstraints.size(), getNumCollisionObjects(),
								  getDebugDrawer(), sequentialSolver != nullptr);
	m_constraintSolver->prepareSolve(getCollisionWorld()->getNumCollisionObjects(),
									 getCollisionWorld()->getDispatcher()->getNumManifolds());

	m_islandManager->buildAndProcessIslands(getCollisionWorld()->getDispatcher(), getCollisionWorld(),
											m_solverIslandCallback);
	// The last, partly filled batch.
	m_solverIslandCallback->processConstraints();
	// Comes after the final batch has been flushed, because in collecting mode that flush records
	// the last job.
	if (sequentialSolver)
		solveCollectedJobs(*sequentialSolver, solverInfo);

	m_constraintSolver->allSolved(solverInfo, m_debugDrawer, m_stackAlloc);
}

void kxDiscreteDynamicsWorld::solveCollectedJobs(kxSequentialImpulseConstraintSolver& solver,
												 const kxContactSolverInfo& solverInfo)
{
	KX_PROFILE("solveGroup");
	const InplaceSolverIslandCallback& collected = *m_solverIslandCallback;
	kxCollisionObject* const* jobBodies = collected.m_jobBodies.size() ? &collected.m_jobBodies[0] : nullptr;
	kxPersistentManifold* const* jobManifolds =
		collected.m_jobManifolds.size() ? &collected.m_jobManifolds[0] : nullptr;
	kxTypedConstraint* const* jobConstraints =
		collected.m_jobConstraints.size() ? &collected.m_jobConstraints[0] : nullptr;
	// These three turn a job's first index into a pointer into the shared arrays. The casts are
	// needed because the solver's entry points take non-const arrays. An array that is empty is
	// null here, and every job's first index into it is then 0.
	auto bodiesOf = [&](const InplaceSolverIslandCallback::Job& job)
	{ return const_cast<kxCollisionObject**>(jobBodies) + job.m_firstBody; };
	auto manifoldsOf = [&](const InplaceSolverIslandCallback::Job& job)
	{ return const_cast<kxPersistentManifold**>(jobManifolds) + job.m_firstManifold; };
	auto constraintsOf = [&](const InplaceSolverIslandCallback::Job& job)
	{ return const_cast<kxTypedConstraint**>(jobConstraints) + job.m_firstConstraint; };

	// Jobs are independent (no two share a movable body), so the order in
	// which they are solved changes nothing. This thread takes the large ones
	// (coloured over all workers) and those with joints (a joint may allocate
	// while it reports its rows); the rest are shared out below.
	const unsigned int baseSeed = solver.getRandSeed();
	// First pass, on this thread alone. Given 600 manifolds a job is coloured; with 200 manifolds
	// and a joint it is solved whole here; with 200 and no joint it is left for the second pass.
	for (int j = 0; j < collected.m_jobs.size(); j++)
	{
		const InplaceSolverIslandCallback::Job& job = collected.m_jobs[j];
		// The seed depends on the job's index and the step's base seed only, and the second pass
		// uses the same formula. Results therefore do not vary with thread timing.
		solver.setRandSeed(baseSeed ^ (unsigned(j) * kJobSeedMultiplier));
		if (job.m_numManifolds >= kMinManifoldsToColour)
		{
			solver.solveGroupColoured(bodiesOf(job), job.m_numBodies, manifoldsOf(job), job.m_numManifolds,
									  constraintsOf(job), job.m_numConstraints, solverInfo, *m_workerPool);
		}
		else if (job.m_numConstraints > 0)
		{
			solver.solveGroupStages(bodiesOf(job), job.m_numBodies, manifoldsOf(job), job.m_numManifolds,
									constraintsOf(job), job.m_numConstraints, solverInfo);
		}
	}

	// Whichever worker takes a job, its arrays must already be large enough:
	// only this thread may allocate. They get room for the largest job a
	// worker can be given (any of the world's bodies, fewer manifolds than
	// are coloured, each full), so that they do not grow as the scene fills.
	const int workerJobManifolds = kxMin(kMinManifoldsToColour - 1, getDispatcher()->getManifoldCapacity());
	const int workerJobBodies = getNumCollisionObjects();
	const int workerJobContactPoints = kxPersistentManifold::MANIFOLD_CACHE_SIZE * workerJobManifolds;
	solver.reserveForGroup(workerJobBodies, workerJobManifolds, workerJobContactPoints, solverInfo);
	for (int w = 0; w < m_workerSolvers.size(); w++)
		m_workerSolvers[w]->reserveForGroup(workerJobBodies, workerJobManifolds, workerJobContactPoints, solverInfo);
	// Shared counter from which the workers draw job indices. fetch_add returns the value before
	// the increment, so no index is given out twice, and a worker stops once it draws one past the
	// end.
	std::atomic<int> nextJob(0);
	auto task = [&](int worker)
	{
		// Worker 0 uses the world's own solver and worker w uses extra solver w - 1, so no two
		// threads share solver state.
		kxSequentialImpulseConstraintSolver& mine = worker == 0 ? solver : *m_workerSolvers[worker - 1];
		for (int j = nextJob.fetch_add(1); j < collected.m_jobs.size(); j = nextJob.fetch_add(1))
		{
			const InplaceSolverIslandCallback::Job& job = collected.m_jobs[j];
			// Must be the exact complement of the first pass's conditions. A mismatch would solve
			// a job twice or leave it out.
			if (job.m_numManifolds >= kMinManifoldsToColour || job.m_numConstraints > 0)
				continue;
			mine.setRandSeed(baseSeed ^ (unsigned(j) * kJobSeedMultiplier));
			mine.solveGroupStages(bodiesOf(job), job.m_numBodies, manifoldsOf(job), job.m_numManifolds, nullptr, 0,
								  solverInfo);
		}
	};
	// The task captures locals by reference, so the code relies on run returning only when all
	// workers are done.
	m_workerPool->run(task);

	// One draw moves the sequence on for the next step.
	solver.setRandSeed(baseSeed);
	solver.kxRand2();
	// Each solver counts for itself while the threads run. The counts are added to the global
	// here, on one thread, so the global needs no locking.
	gNumSplitImpulseRecoveries += solver.takeSplitImpulseRecoveries();
	for (int w = 0; w < m_workerSolvers.size(); w++)
		gNumSplitImpulseRecoveries += m_workerSolvers[w]->takeSplitImpulseRecoveries();
}

void kxDiscreteDynamicsWorld::integrateTransforms(kxScalar timeStep)
{
	KX_PROFILE("integrateTransforms");
	// A clamped motion's impulse is handed out once every body has moved.
	// Given at once, it would move a body integrated later in this loop with
	// a velocity no contact has seen (a box resting on the ground, hit from
	// above, went deep into the ground), so the outcome would depend on the
	// order of the bodies.
	struct ClampedHit
	{
		kxRigidBody* body;
		kxCollisionObject* hitObject;
		kxVector3 point;
		kxVector3 normal;
	};
	kxAlignedObjectArray<ClampedHit> clampedHits;
	kxTransform predictedTrans;
	for (int i = 0; i < m_nonStaticRigidBodies.size(); i++)
	{
		kxRigidBody* body = m_nonStaticRigidBodies[i];
		// Reset even for bodies skipped below. A fraction of 0 left from an earlier clamped step
		// would otherwise keep the motion state from being extrapolated.
		body->setHitFraction(kxScalar(1));
		if (!body->isActive() || body->isStaticOrKinematicObject())
			continue;

		body->predictIntegratedTransform(timeStep, predictedTrans);
		// Both sides of the test below are squared lengths, which saves a square root: a threshold
		// of 0.25 is passed by a motion longer than 0.5. A threshold of 0 turns the sweep off for
		// that body.
		const kxScalar squareMotion = (predictedTrans.getOrigin() - body->getWorldTransform().getOrigin()).length2();

		if (getDispatchInfo().m_useContinuous && body->getCcdSquareMotionThreshold() != kxScalar(0) &&
			body->getCcdSquareMotionThreshold() < squareMotion)
		{
			KX_PROFILE("CCD motion clamping");
			if (takesPartInContinuousCollision(body))
			{
				// Counts every sweep that is started, whether or not it hits something.
				gNumClampedCcdMotions++;
				const kxBroadphaseProxy* proxy = body->getBroadphaseHandle();
				kxClosestNotMeConvexResultCallback sweepResults(
					body, body->getWorldTransform().getOrigin(), predictedTrans.getOrigin(),
					getBroadphase()->getOverlappingPairCache(), getDispatcher());
				sweepResults.m_allowedPenetration = getDispatchInfo().m_allowedCcdPenetration;
				// The sweep takes over the body's own group and mask, so that it can stop only at
				// objects the body would collide with. The proxy is not null here, since
				// takesPartInContinuousCollision has checked the handle.
				sweepResults.m_collisionFilterGroup = proxy->m_collisionFilterGroup;
				sweepResults.m_collisionFilterMask = proxy->m_collisionFilterMask;
				sweepContinuousMotion(body, predictedTrans, sweepResults);
				if (sweepResults.hasHit() && sweepResults.m_closestHitFraction < kxScalar(1))
				{
					// Move only up to the time of impact, and let the motion
					// state show the clamped pose as it is.
					body->setHitFraction(sweepResults.m_closestHitFraction);
					// Predicts again over the shortened time. A hit at fraction 0.25 of a 1/60 s
					// step moves the body for 1/240 s.
					body->predictIntegratedTransform(timeStep * body->getHitFraction(), predictedTrans);
					// Must come after the prediction that uses the fraction. At 0,
					// synchronizeSingleMotionState extrapolates by no time at all, so the body is
					// not drawn beyond the surface it has reached.
					body->setHitFraction(kxScalar(0));
					body->proceedToTransform(predictedTrans);
					clampedHits.push_back({body, const_cast<kxCollisionObject*>(sweepResults.m_hitCollisionObject),
										   sweepResults.m_hitPointWorld, sweepResults.m_hitNormalWorld});
					// The body has already been moved to its clamped pose, so the full move at the
					// end of the loop must be skipped.
					continue;
				}
			}
		}
		body->proceedToTransform(predictedTrans);
	}
	for (int i = 0; i < clampedHits.size(); i++)
		resolveSingleCollision(clampedHits[i].body, clampedHits[i].hitObject, clampedHits[i].point,
							   clampedHits[i].normal, getSolverInfo(), kxScalar(0));
}

bool kxDiscreteDynamicsWorld::takesPartInContinuousCollision(const kxRigidBody* body) const
{
	// The sweep needs a convex shape, and integrateTransforms reads filter bits through the
	// broadphase handle, so a body without one is moved unswept.
	return body->getCollisionShape()->isConvex() && body->getBroadphaseHandle();
}

void kxDiscreteDynamicsWorld::sweepContinuousMotion(kxRigidBody* body, const kxTransform& predictedTrans,
													kxClosestNotMeConvexResultCallback& sweepResults)
{
	// A sphere stands in for the body's real shape. Only its radius affects the result, so a body
	// wider than the sphere can still overlap an obstacle at its edges.
	kxSphereShape tmpSphere(body->getCcdSweptSphereRadius());
	kxTransform modifiedPredictedTrans = predictedTrans;
	// The start orientation is kept for the end pose, which makes the sweep a pure translation.
	// Turning would make no difference to a sphere.
	modifiedPredictedTrans.setBasis(body->getWorldTransform().getBasis());
	convexSweepTest(&tmpSphere, body->getWorldTransform(), modifiedPredictedTrans, sweepResults);
}

void kxDiscreteDynamicsWorld::updateActions(kxScalar timeStep)
{
	KX_PROFILE("updateActions");
	for (int i = 0; i < m_actions.size(); i++)
		m_actions[i]->updateAction(this, timeStep);
}

void kxDiscreteDynamicsWorld::updateActivationState(kxScalar timeStep)
{
	KX_PROFILE("updateActivationState");
	for (int i = 0; i < m_nonStaticRigidBodies.size(); i++)
	{
		kxRigidBody* body = m_nonStaticRigidBodies[i];
		body->updateDeactivation(timeStep);
		if (body->wantsSleeping())
		{
			if (body->isStaticOrKinematicObject())
			{
				// A kinematic body belongs to no island that could decide for it, so it goes to
				// sleep directly.
				body->setActivationState(ISLAND_SLEEPING);
			}
			else
			{
				// The island manager decides next step whether the whole island sleeps.
				if (body->getActivationState() == ACTIVE)
					body->setActivationState(WANTS_DEACTIVATION);
				// The island manager puts bodies to sleep. Clearing the velocities here keeps
				// leftover motion from reappearing when the body wakes.
				if (body->getActivationState() == ISLAND_SLEEPING)
				{
					body->setAngularVelocity(kxVector3(kxScalar(0), kxScalar(0), kxScalar(0)));
					body->setLinearVelocity(kxVector3(kxScalar(0), kxScalar(0), kxScalar(0)));
				}
			}
		}
		else if (body->getActivationState() != DISABLE_DEACTIVATION)
		{
			// A body that no longer qualifies for sleep goes back to ACTIVE, which also withdraws
			// an earlier WANTS_DEACTIVATION. DISABLE_DEACTIVATION is left alone because it is a
			// lasting setting.
			body->setActivationState(ACTIVE);
		}
	}
}

void kxDiscreteDynamicsWorld::synchronizeSingleMotionState(kxRigidBody* body)
{
	// Poses flow from the world to the motion state only for dynamic bodies; those of static and
	// kinematic bodies are not overwritten.
	if (!body->getMotionState() || body->isStaticOrKinematicObject())
		return;
	kxTransform interpolatedTransform;
	// Carries the pose forward by the time not yet simulated, which hides the fixed steps from the
	// viewer. With 0.0067 s left over, a body at 3 m/s is shown about 0.02 m ahead. The body's own
	// transform is not changed.
	kxTransformUtil::integrate(body->getInterpolationWorldTransform(), body->getInterpolationLinearVelocity(),
							   body->getInterpolationAngularVelocity(), m_localTime * body->getHitFraction(),
							   interpolatedTransform);
	body->getMotionState()->setWorldTransform(interpolatedTransform);
}

void kxDiscreteDynamicsWorld::synchronizeMotionStates()
{
	KX_PROFILE("synchronizeMotionStates");
	// With the flag set, sleeping bodies are written as well; the normal path below skips them.
	if (m_synchronizeAllMotionStates)
	{
		for (int i = 0; i < m_collisionObjects.size(); i++)
		{
			kxRigidBody* body = kxRigidBody::upcast(m_collisionObjects[i]);
			if (body)
				synchronizeSingleMotionState(body);
		}
		return;
	}
	for (int i = 0; i < m_nonStaticRigidBodies.size(); i++)
	{
		kxRigidBody* body = m_nonStaticRigidBodies[i];
		if (body->isActive())
			synchronizeSingleMotionState(body);
	}
}

void kxDiscreteDynamicsWorld::setGravity(const kxVector3& gravity)
{
	// Kept for bodies added later, which receive it in addRigidBody. Inactive bodies, and those
	// that opt out of world gravity, are passed over by the loop.
	m_gravity = gravity;
	for (int i = 0; i < m_nonStaticRigidBodies.size(); i++)
	{
		kxRigidBody* body = m_nonStaticRigidBodies[i];
		if (body->isActive() && !(body->getFlags() & DISABLE_WORLD_GRAVITY))
			body->setGravity(gravity);
	}
}

void kxDiscreteDynamicsWorld::addRigidBody(kxRigidBody* body)
{
	const bool isDynamic = !body->isStaticOrKinematicObject();
	addRigidBody(body, isDynamic ? kDefaultFilter : kStaticFilter, isDynamic ? kAllFilter : kAllButStaticFilter);
}

void kxDiscreteDynamicsWorld::addRigidBody(kxRigidBody* body, short group, short mask)
{
	if (!body->isStaticOrKinematicObject() && !(body->getFlags() & DISABLE_WORLD_GRAVITY))
		body->setGravity(m_gravity);
	// A body without a shape gets its gravity but does not enter the world.
	if (!body->getCollisionShape())
		return;
	// Static bodies are marked asleep and stay out of the list that the per-step loops walk.
	// Kinematic ones go in, which is why several of those loops test for them.
	if (body->isStaticObject())
		body->setActivationState(ISLAND_SLEEPING);
	else
		m_nonStaticRigidBodies.push_back(body);
	addCollisionObject(body, group, mask);
}

void kxDiscreteDynamicsWorld::removeRigidBody(kxRigidBody* body)
{
	m_nonStaticRigidBodies.remove(body);
	// The base class is named explicitly. This class's own override would send the body straight
	// back here and recurse without end.
	kxCollisionWorld::removeCollisionObject(body);
}

void kxDiscreteDynamicsWorld::removeCollisionObject(kxCollisionObject* collisionObject)
{
	// Rigid bodies take the longer route, so that removing one through the general interface also
	// clears it from m_nonStaticRigidBodies, which would otherwise keep a stale pointer.
	kxRigidBody* body = kxRigidBody::upcast(collisionObject);
	if (body)
		removeRigidBody(body);
	else
		kxCollisionWorld::removeCollisionObject(collisionObject);
}

void kxDiscreteDynamicsWorld::addConstraint(kxTypedConstraint* constraint, bool disableCollisionsBetweenLinkedBodies)
{
	// The world only refers to joints and does not delete them, so a joint has to be removed here
	// before its owner destroys it.
	m_constraints.push_back(constraint);
	if (disableCollisionsBetweenLinkedBodies)
	{
		// The fixed body that stands in for the world in a one-body joint is
		// shared by every world of the process and never collides: a
		// reference there would serve nothing and outlive this world.
		kxRigidBody& fixedBody = kxTypedConstraint::getFixedBody();
		if (&constraint->getRigidBodyA() != &fixedBody)
			constraint->getRigidBodyA().addConstraintRef(constraint);
		if (&constraint->getRigidBodyB() != &fixedBody)
			constraint->getRigidBodyB().addConstraintRef(constraint);
	}
}

void kxDiscreteDynamicsWorld::removeConstraint(kxTypedConstraint* constraint)
{
	m_constraints.remove(constraint);
	// The world does not record whether the joint was added with collisions disabled, so both
	// bodies are asked to drop it in either case.
	constraint->getRigidBodyA().removeConstraintRef(constraint);
	constraint->getRigidBodyB().removeConstraintRef(constraint);
}

void kxDiscreteDynamicsWorld::addAction(kxActionInterface* action) { m_actions.push_back(action); }

void kxDiscreteDynamicsWorld::removeAction(kxActionInterface* action) { m_actions.remove(action); }

void kxDiscreteDynamicsWorld::setConstraintSolver(kxConstraintSolver* solver)
{
	if (m_ownsConstraintSolver)
		delete m_constraintSolver;
	// The new solver stays the caller's property, and the destructor will not delete it.
	m_ownsConstraintSolver = false;
	m_constraintSolver = solver;
	// The callback solves through its own pointer, which would otherwise still refer to the old
	// solver, possibly just deleted.
	m_solverIslandCallback->m_solver = solver;
}

void kxDiscreteDynamicsWorld::setWorkerCount(int workerCount)
{
	// The old pool and solvers go first, so calling this again replaces them. Like other changes
	// to the world, it must not happen during a step.
	deleteWorkers();
	m_workerCount = workerCount > 0 ? workerCount : 0;
	if (m_workerCount == 0)
		return;
	m_workerPool = new kxWorkerPool(m_workerCount);
	// Starts at 1 because worker 0 uses the world's solver: 4 workers need 3 extra ones. A count
	// of 1 creates a pool but no extra solver.
	for (int w = 1; w < m_workerCount; w++)
		m_workerSolvers.push_back(new kxSequentialImpulseConstraintSolver());
}

void kxDiscreteDynamicsWorld::deleteWorkers()
{
	for (int w = 0; w < m_workerSolvers.size(); w++)
		delete m_workerSolvers[w];
	m_workerSolvers.resize(0);
	delete m_workerPool;
	// solveConstraints takes a null pool as the sign to solve islands directly, so the pointer
	// must not be left dangling.
	m_workerPool = nullptr;
}

void kxDiscreteDynamicsWorld::debugDrawWorld()
{
	KX_PROFILE("debugDrawWorld");
	kxCollisionWorld::debugDrawWorld();

	kxIDebugDraw* drawer = getDebugDrawer();
	if (!drawer)
		return;
	const int mode = drawer->getDebugMode();
	if (mode & (kxIDebugDraw::DRAW_CONSTRAINTS | kxIDebugDraw::DRAW_CONSTRAINT_LIMITS))
	{
		for (int i = getNumConstraints() - 1; i >= 0; i--)
			debugDrawConstraint(getConstraint(i));
	}
	if (mode && (mode & (kxIDebugDraw::DRAW_WIREFRAME | kxIDebugDraw::DRAW_AABB | kxIDebugDraw::DRAW_NORMALS)))
	{
		for (int i = 0; i < m_actions.size(); i++)
			m_actions[i]->debugDraw(drawer);
	}
}

void kxDiscreteDynamicsWorld::debugDrawConstraint(kxTypedConstraint* constraint)
{
	kxIDebugDraw* drawer = getDebugDrawer();
	const kxScalar dbgDrawSize = constraint->getDbgDrawSize();
	// A joint with a draw size of zero or less is left out, which allows drawing to be switched
	// off joint by joint.
	if (!drawer || dbgDrawSize <= kxScalar(0))
		return;
	const bool drawFrames = (drawer->getDebugMode() & kxIDebugDraw::DRAW_CONSTRAINTS) != 0;

	switch (constraint->getConstraintType())
	{
		case POINT2POINT_CONSTRAINT_TYPE:
		{
			const kxPoint2PointConstraint* p2p = static_cast<const kxPoint2PointConstraint*>(constraint);
			kxTransform tr;
			tr.setIdentity();
			// The pivot is stored in the body's frame; multiplying by the body's transform gives
			// its world position. The drawn axes stay aligned with the world because the basis is
			// the identity.
			tr.setOrigin(p2p->getRigidBodyA().getCenterOfMassTransform() * p2p->getPivotInA());
			drawer->drawTransform(tr, dbgDrawSize);
			if (drawFrames)
			{
				// Coincides with the first frame while the joint holds.
				tr.setOrigin(p2p->getRigidBodyB().getCenterOfMassTransform() * p2p->getPivotInB());
				drawer->drawTransform(tr, dbgDrawSize);
			}
			break;
		}
		// Both types share one drawing routine, so the cast requires the spring joint to derive
		// from kxGeneric6DofConstraint.
		case D6_CONSTRAINT_TYPE:
		case D6_SPRING_CONSTRAINT_TYPE:
			static_cast<const kxGeneric6DofConstraint*>(constraint)->debugDraw(drawer);
			break;
		default:
			break;
	}
}

void kxDiscreteDynamicsWorld::serializeRigidBodies(kxSerializer* serializer)
{
	for (int i = 0; i < m_collisionObjects.size(); i++)
	{
		const kxCollisionObject* colObj = m_collisionObjects[i];
		if (colObj->getInternalType() == kxCollisionObject::CO_RIGID_BODY)
			colObj->serializeSingleObject(serializer);
	}
	for (int i = 0; i < m_constraints.size(); i++)
	{
		const kxTypedConstraint* constraint = m_constraints[i];
		// The joint states its own buffer size, which must cover all that its serialize writes
		// into the chunk on the next line.
		kxChunk* chunk = serializer->allocate(size_t(constraint->calculateSerializeBufferSize()), 1);
		const char* structType = constraint->serialize(chunk->getData(), serializer);
		// The type name returned by serialize labels the chunk, so the chunk can be finalized only
		// after the data has been written.
		serializer->finalizeChunk(chunk, structType, KX_CONSTRAINT_CODE, constraint);
	}
}

void kxDiscreteDynamicsWorld::serialize(kxSerializer* serializer)
{
	serializer->startSerialization();
	serializeRigidBodies(serializer);
	serializeCollisionObjects(serializer);
	serializer->finishSerialization();
}
