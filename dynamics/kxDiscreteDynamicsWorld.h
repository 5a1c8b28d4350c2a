#ifndef KX_DISCRETE_DYNAMICS_WORLD_H
#define KX_DISCRETE_DYNAMICS_WORLD_H

// The collision world extended with rigid-body dynamics. Every sub-step runs,
// in this order: pre-tick callback, prediction of unconstrained motion,
// collision detection, island building, constraint solving, transform
// integration with continuous-collision clamping, actions, deactivation and
// the tick callback. Each stage is a virtual hook, so a derived world's
// override takes effect inside stepSimulation.
//
// The world references its bodies, joints and actions and owns none of them;
// it owns its island manager and, when it created it, its solver. Remove
// joints, actions and bodies before deleting them.

#include "dynamics/kxDynamicsWorld.h"
#include "foundation/kxAlignedObjectArray.h"

class kxClosestNotMeConvexResultCallback;
class kxSequentialImpulseConstraintSolver;
class kxSimulationIslandManager;
class kxWorkerPool;
struct InplaceSolverIslandCallback;

// Number of body motions the continuous-collision clamp examined, over the process lifetime.
extern int gNumClampedCcdMotions;

class kxDiscreteDynamicsWorld : public kxDynamicsWorld
{
protected:
	// m_constraints sorted by island; rebuilt every solve.
	kxAlignedObjectArray<kxTypedConstraint*> m_sortedConstraints;
	InplaceSolverIslandCallback* m_solverIslandCallback;
	kxConstraintSolver* m_constraintSolver;
	kxSimulationIslandManager* m_islandManager;
	// Joints in insertion order, as modified by removal.
	kxAlignedObjectArray<kxTypedConstraint*> m_constraints;
	// Every added body that is not static (kinematic ones included).
	kxAlignedObjectArray<kxRigidBody*> m_nonStaticRigidBodies;
	kxVector3 m_gravity;
	// Fixed steps: the time carried to the next call; variable step: its length (s).
	kxScalar m_localTime;
	bool m_ownsIslandManager;
	bool m_ownsConstraintSolver;
	// True: every rigid body's motion state is updated, not just active ones.
	bool m_synchronizeAllMotionStates;
	kxAlignedObjectArray<kxActionInterface*> m_actions;
	int m_profileTimings;
	int m_workerCount;
	// With worker threads: the pool, and one more solver per worker beyond
	// the first (which uses m_constraintSolver).
	kxWorkerPool* m_workerPool;
	kxAlignedObjectArray<kxSequentialImpulseConstraintSolver*> m_workerSolvers;

	virtual void predictUnconstraintMotion(kxScalar timeStep);
	virtual void integrateTransforms(kxScalar timeStep);
	virtual void calculateSimulationIslands();
	virtual void solveConstraints(kxContactSolverInfo& solverInfo);
	virtual void internalSingleStepSimulation(kxScalar timeStep);
	// Kinematic bodies derive their velocities from their motion states' poses.
	virtual void saveKinematicState(kxScalar timeStep);
	// Adds the gravity force of every active moving body to its accumulated force.
	virtual void applyGravity();
	// Whether the continuous-collision clamp may sweep this body's motion
	// once it exceeds the body's motion threshold: here a convex body with a
	// broadphase proxy.
	virtual bool takesPartInContinuousCollision(const kxRigidBody* body) const;
	// Sweeps the body's motion of this step, from its world transform to
	// predictedTrans (world), for the earliest hit, into sweepResults (set up
	// with the body's filter and the allowed penetration): here a sphere of
	// the body's swept-sphere radius along the translation, without rotation,
	// against every object of the world.
	virtual void sweepContinuousMotion(kxRigidBody* body, const kxTransform& predictedTrans,
									   kxClosestNotMeConvexResultCallback& sweepResults);
	virtual void setNumTasks(int numTasks) { (void)numTasks; }
	virtual void updateVehicles(kxScalar timeStep) { (void)timeStep; }

	// With worker threads: solves the jobs the island callback collected.
	// Large ones (and everything holding joints) on this thread, large ones
	// coloured across all workers; the small ones side by side, one per worker.
	void solveCollectedJobs(kxSequentialImpulseConstraintSolver& solver, const kxContactSolverInfo& solverInfo);
	void deleteWorkers();

	void updateActions(kxScalar timeStep);
	void updateActivationState(kxScalar timeStep);
	void startProfiling(kxScalar timeStep);
	void serializeRigidBodies(kxSerializer* serializer);

public:
	KX_DECLARE_ALIGNED_ALLOCATOR()

	// constraintSolver may be null: the world then creates and owns a
	// sequential-impulse solver. Gravity starts at (0, -10, 0).
	kxDiscreteDynamicsWorld(kxDispatcher* dispatcher, kxBroadphaseInterface* pairCache,
							kxConstraintSolver* constraintSolver, kxCollisionConfiguration* collisionConfiguration);
	~kxDiscreteDynamicsWorld() override;

	int stepSimulation(kxScalar timeStep, int maxSubSteps = 1,
					   kxScalar fixedTimeStep = kxScalar(1) / kxScalar(60)) override;
	void synchronizeMotionStates() override;
	// The pose the body's motion state gets: its committed pose extrapolated
	// by the carried time (scaled by the hit fraction of a clamped motion).
	void synchronizeSingleMotionState(kxRigidBody* body);

	void addConstraint(kxTypedConstraint* constraint, bool disableCollisionsBetweenLinkedBodies = false) override;
	void removeConstraint(kxTypedConstraint* constraint) override;
	void addAction(kxActionInterface* action) override;
	void removeAction(kxActionInterface* action) override;

	kxSimulationIslandManager* getSimulationIslandManager() { return m_islandManager; }
	const kxSimulationIslandManager* getSimulationIslandManager() const { return m_islandManager; }
	kxCollisionWorld* getCollisionWorld() { return this; }

	// Also given to every active moving body that does not opt out.
	void setGravity(const kxVector3& gravity) override;
	kxVector3 getGravity() const override { return m_gravity; }

	// Dynamic bodies get the world's gravity and join group 1 with mask -1;
	// static and kinematic ones group 2 with mask -3 (not each other); static
	// ones are put to sleep. A body without a shape is not added.
	void addRigidBody(kxRigidBody* body) override;
	void addRigidBody(kxRigidBody* body, short group, short mask) override;
	// Joints that reference the body stay.
	void removeRigidBody(kxRigidBody* body) override;
	// Rigid bodies go through removeRigidBody.
	void removeCollisionObject(kxCollisionObject* collisionObject) override;

	// Joint frames and the actions, after the collision world's drawing.
	void debugDrawWorld() override;
	void debugDrawConstraint(kxTypedConstraint* constraint);

	// Destroys an owned solver; the world does not own the new one.
	void setConstraintSolver(kxConstraintSolver* solver) override;
	kxConstraintSolver* getConstraintSolver() override { return m_constraintSolver; }
	int getNumConstraints() const override { return m_constraints.size(); }
	kxTypedConstraint* getConstraint(int index) override { return m_constraints[index]; }
	const kxTypedConstraint* getConstraint(int index) const override { return m_constraints[index]; }

	kxDynamicsWorldType getWorldType() const override { return KX_DISCRETE_DYNAMICS_WORLD; }
	void clearForces() override;

	// A snapshot: "RBDY" chunks for the rigid bodies, "CONS" for the joints,
	// then the collision world's objects and shapes.
	void serialize(kxSerializer* serializer) override;

	// Worker threads for the constraint solve; 0 (the default) solves on the
	// calling thread in the default row order. n >= 1 solves independent
	// islands side by side and splits large islands by a colouring of their
	// constraints, on n threads (the calling one among them); the results
	// are the same for every n >= 1. The world gives its worker solvers room
	// for every job they can be given; the large, coloured jobs are solved
	// by the world's solver, whose room (reserveForGroup) is the caller's.
	void setWorkerCount(int workerCount);
	int getWorkerCount() const { return m_workerCount; }

	void setSynchronizeAllMotionStates(bool synchronizeAll) { m_synchronizeAllMotionStates = synchronizeAll; }
	bool getSynchronizeAllMotionStates() const { return m_synchronizeAllMotionStates; }
};

#endif
