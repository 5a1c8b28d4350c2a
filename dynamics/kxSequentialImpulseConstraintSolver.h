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
//
// The iterations work on compact copies of the movable bodies (kxSolverBody,
// one contiguous array per solve, built in setup and written back in finish)
// and on slim rows that name their bodies by index; a body's index is kept
// in its companion id during the solve and the old id restored afterwards.

#include "dynamics/kxConstraintSolver.h"
#include "dynamics/kxSolverBody.h"
#include "dynamics/kxSolverConstraint.h"
#include "dynamics/kxTypedConstraint.h"
#include "foundation/kxAlignedObjectArray.h"

class kxManifoldPoint;
class kxRigidBody;
class kxVector3;
class kxWorkerPool;

// Split-impulse row evaluations with a non-zero target, over the process lifetime.
extern int gNumSplitImpulseRecoveries;

class kxSequentialImpulseConstraintSolver : public kxConstraintSolver
{
public:
	KX_DECLARE_ALIGNED_ALLOCATOR()

protected:
	// What a contact row keeps beside it for split-impulse recovery.
	struct SplitImpulseRow
	{
		kxScalar m_rhsPenetration;      // target split impulse
		kxScalar m_appliedPushImpulse;  // accumulated split impulse
	};

	// The bodies of the current solve; entry 0 is the immovable body.
	kxAlignedObjectArray<kxSolverBody> m_solverBodies;
	// The rigid body behind each solver body (null for entry 0) and the
	// companion id it had before the solve.
	kxAlignedObjectArray<kxRigidBody*> m_solverBodyOwners;
	kxAlignedObjectArray<int> m_ownerCompanionIds;
	// Split impulse only: the position-correction velocities per solver body.
	kxAlignedObjectArray<kxSolverBodySplitVelocity> m_splitVelocities;

	kxAlignedObjectArray<kxSolverConstraint> m_tmpSolverContactConstraintPool;
	kxAlignedObjectArray<kxSolverConstraint> m_tmpSolverNonContactConstraintPool;
	kxAlignedObjectArray<kxSolverConstraint> m_tmpSolverContactFrictionConstraintPool;
	// Per contact row: the point it came from; with split impulse its split part.
	kxAlignedObjectArray<kxManifoldPoint*> m_contactRowPoints;
	kxAlignedObjectArray<SplitImpulseRow> m_contactRowSplit;
	// Per joint row: its joint and the number of iterations it takes part in.
	kxAlignedObjectArray<kxTypedConstraint*> m_jointRowOwners;
	kxAlignedObjectArray<int> m_jointRowIterations;
	// Row orders of RANDOMIZE_ORDER; shuffling moves only these indices.
	kxAlignedObjectArray<int> m_orderTmpConstraintPool;
	kxAlignedObjectArray<int> m_orderNonContactConstraintPool;
	kxAlignedObjectArray<int> m_orderFrictionConstraintPool;
	// Row counts reported by each joint of the current solve.
	kxAlignedObjectArray<kxConstraintInfo1> m_tmpConstraintSizesPool;
	// Largest iteration count asked for by a joint of the current solve.
	int m_maxOverrideNumSolverIterations;
	unsigned int m_randomState;
	// Split-impulse recoveries of the current solve, added to the global
	// counter by whoever runs the solve on the main thread.
	int m_numSplitImpulseRecoveries;

	// Coloured solves (solveGroupColoured). A group is what touches one pair
	// of bodies: a manifold's contact rows with their friction rows, or a
	// joint's rows. Groups of one colour share no movable body, so they can
	// be solved in any order, side by side. Each colour is cut into slices
	// of a few groups, the unit of work of one worker, whose rows lie side
	// by side group after group. (Laid out round-robin, so that consecutive
	// rows belong to different groups, the iterations ran no faster and the
	// setup slower.)
	struct ConstraintGroup
	{
		int m_solverBodyIdA;
		int m_solverBodyIdB;
		int m_manifold;       // index into the solve's manifolds, -1 for a joint
		int m_firstJointRow;  // joint: its rows in the joint-row array
		int m_numRows;        // contact rows of a manifold, or rows of a joint
		int m_colour;
		int m_contactRows[4];  // manifold: where its contact rows were placed
	};
	struct Slice
	{
		int m_firstGroup;  // into m_colouredGroups
		int m_endGroup;
		int m_firstContactRow;
		int m_endContactRow;
	};
	kxAlignedObjectArray<ConstraintGroup> m_groups;
	// Group indices sorted by colour; the slices of colour c are
	// m_colourFirstSlice[c] .. m_colourFirstSlice[c + 1].
	kxAlignedObjectArray<int> m_colouredGroups;
	// Scratch of colourGroups: the groups ordered by their layout body.
	kxAlignedObjectArray<int> m_groupsByBody;
	kxAlignedObjectArray<int> m_bodyGroupStarts;
	kxAlignedObjectArray<Slice> m_slices;
	kxAlignedObjectArray<int> m_colourFirstSlice;
	// Colours already taken at each solver body, one bit per colour.
	kxAlignedObjectArray<unsigned long long> m_bodyColours;
	// The order in which the colours are swept (permuted by the stable order).
	kxAlignedObjectArray<int> m_colourOrder;
	kxAlignedObjectArray<int> m_colourCounts;

	// Setup steps: the solver bodies, the joints' rows, the contacts' rows.
	void setupSolverBodies(kxCollisionObject** bodies, int numBodies, const kxContactSolverInfo& infoGlobal);
	// The solver body of an object: 0 for one that cannot move; a movable
	// rigid body not handed in gets a record of its own that is not written back.
	int getOrInitSolverBody(kxCollisionObject* object);
	// Asks every joint for its row count (0 when disabled); returns the total.
	int countJointRows(kxTypedConstraint** constraints, int numConstraints);
	// Fills the numRows consecutive rows of one joint, starting at row firstRow.
	void setupJointRows(kxTypedConstraint* constraint, int firstRow, int numRows,
						const kxContactSolverInfo& infoGlobal);
	void setupAllJointRows(kxTypedConstraint** constraints, int numConstraints, const kxContactSolverInfo& infoGlobal);

	void setupFrictionConstraint(kxSolverConstraint& solverConstraint, const kxVector3& normalAxis, int solverBodyIdA,
								 int solverBodyIdB, kxManifoldPoint& cp, const kxVector3& rel_pos1,
								 const kxVector3& rel_pos2, kxCollisionObject* colObj0, kxCollisionObject* colObj1,
								 kxScalar relaxation, kxScalar desiredVelocity, kxScalar cfmSlip);
	// Fills a contact row; returns through the out-arguments the relative
	// velocity of the two contact points (A minus B), its normal component,
	// the relaxation, the contact positions relative to the object origins and
	// the row's split-impulse target.
	void setupContactConstraint(kxSolverConstraint& solverConstraint, kxCollisionObject* colObj0,
								kxCollisionObject* colObj1, kxManifoldPoint& cp, const kxContactSolverInfo& infoGlobal,
								kxVector3& vel, kxScalar& rel_vel, kxScalar& relaxation, kxVector3& rel_pos1,
								kxVector3& rel_pos2, kxScalar& rhsPenetration);
	// Warm start of one contact: its row and (with friction warm starting)
	// its friction rows start from the point's stored impulses scaled by the
	// warm-starting factor, applied to the bodies at once.
	void warmStartContact(kxSolverConstraint& contactRow, const kxManifoldPoint& cp,
						  const kxContactSolverInfo& infoGlobal, kxSolverBody& immovable);
	// The solver body of an index; immovable stands in for entry 0.
	kxSolverBody& solverBodyOf(int id, kxSolverBody& immovable) { return id ? m_solverBodies[id] : immovable; }
	// Finish steps: the contact rows first .. end - 1 write their impulses
	// into their points; then the joints get theirs and the bodies their
	// velocities, and the rows are emptied.
	void writeBackContactImpulses(int first, int end, const kxContactSolverInfo& infoGlobal);
	void writeBackJointsAndBodies(kxCollisionObject** bodies, int numBodies, const kxContactSolverInfo& infoGlobal);

	// Coloured solve steps, in order.
	void setupColouredGroups(kxPersistentManifold** manifolds, int numManifolds, const kxContactSolverInfo& infoGlobal);
	void colourGroups();
	// The body a coloured group is laid out by: its first movable one (the
	// immovable id for the serial colour, whose order must stay).
	static int layoutBody(const ConstraintGroup& group);
	void layOutColouredRows(const kxContactSolverInfo& infoGlobal);
	void fillColouredGroup(const ConstraintGroup& group, kxPersistentManifold** manifolds,
						   const kxContactSolverInfo& infoGlobal);
	void permuteColourOrder();
	// One sweep of the slice's rows: split recovery, warm start or iteration.
	void warmStartSlice(const Slice& slice, kxSolverBody& immovable, const kxContactSolverInfo& infoGlobal);
	// Returns the recoveries it counted.
	int splitImpulseSlice(const Slice& slice, kxSolverBody& immovable, kxSolverBodySplitVelocity& immovableSplit);
	// Joint and contact rows of one iteration; the friction rows follow once every colour's contacts are done.
	void solveSlice(const Slice& slice, int iteration, kxSolverBody& immovable, const kxContactSolverInfo& infoGlobal);
	void solveSliceFriction(const Slice& slice, int iteration, kxSolverBody& immovable,
							const kxContactSolverInfo& infoGlobal);

	// Stable order: the contact rows first .. end - 1 (with their points,
	// split parts and friction rows, which stay side by side) permuted in
	// place with the random sequence in randomState, so that every step
	// sweeps them in a fresh order.
	void permuteContactRows(int first, int end, int frictionRowsPerContact, bool splitImpulse,
							unsigned int& randomState);
	// Fills the contact row contactIndex and the friction rows from
	// frictionIndex on (one, or two with two directions) for one point;
	// no impulse is applied yet.
	void setupContactPointRows(kxManifoldPoint& cp, kxCollisionObject* colObj0, kxCollisionObject* colObj1,
							   int solverBodyIdA, int solverBodyIdB, int contactIndex, int frictionIndex,
							   const kxContactSolverInfo& infoGlobal);
	// Whether either body of the manifold can move (otherwise it gives no rows).
	static bool hasMovableBody(const kxPersistentManifold* manifold);
	// Rows for every point of the manifold within its processing threshold.
	void convertContact(kxPersistentManifold* manifold, const kxContactSolverInfo& infoGlobal);

	// Returns 1 when the row had a split target (a recovery to count), else 0.
	int resolveSplitPenetrationImpulseCacheFriendly(kxSolverBody& bodyA, kxSolverBody& bodyB,
													kxSolverBodySplitVelocity& splitA,
													kxSolverBodySplitVelocity& splitB,
													const kxSolverConstraint& contactConstraint,
													SplitImpulseRow& split);

	// Separation speed a contact approaching at relVel (< 0) should leave with.
	kxScalar restitutionCurve(kxScalar rel_vel, kxScalar restitution);

	kxScalar solveSingleIteration(int iteration, kxCollisionObject** bodies, int numBodies,
								  kxPersistentManifold** manifolds, int numManifolds, kxTypedConstraint** constraints,
								  int numConstraints, const kxContactSolverInfo& infoGlobal, kxIDebugDraw* debugDrawer,
								  kxStackAlloc* stackAlloc);

	virtual void solveGroupCacheFriendlySplitImpulseIterations(kxCollisionObject** bodies, int numBodies,
															   kxPersistentManifold** manifolds, int numManifolds,
															   kxTypedConstraint** constraints, int numConstraints,
															   const kxContactSolverInfo& infoGlobal,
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
													   const kxContactSolverInfo& infoGlobal, kxIDebugDraw* debugDrawer,
													   kxStackAlloc* stackAlloc);

public:
	kxSequentialImpulseConstraintSolver();
	~kxSequentialImpulseConstraintSolver() override;

	// Setup, iterations and finish; returns 0. The stack allocator and debug
	// drawer are not used.
	kxScalar solveGroup(kxCollisionObject** bodies, int numBodies, kxPersistentManifold** manifolds, int numManifolds,
						kxTypedConstraint** constraints, int numConstraints, const kxContactSolverInfo& info,
						kxIDebugDraw* debugDrawer, kxStackAlloc* stackAlloc, kxDispatcher* dispatcher) override;
	// The same three stages without profile scopes and without touching any
	// process-wide value, so that it may run on a worker thread (one solver
	// per thread); the split-impulse recoveries it counts are collected by
	// takeSplitImpulseRecoveries.
	void solveGroupStages(kxCollisionObject** bodies, int numBodies, kxPersistentManifold** manifolds, int numManifolds,
						  kxTypedConstraint** constraints, int numConstraints, const kxContactSolverInfo& info);
	int takeSplitImpulseRecoveries();
	// The same solve spread over the pool's workers: the groups (manifolds
	// and joints) are coloured so that no two of one colour share a movable
	// body, and each colour is solved side by side. The order of the rows is
	// the colours' order, so the outcome differs from solveGroup's within
	// tolerance, but it is the same for any number of workers. The random
	// row order does not apply; the stable order permutes the colours.
	// Every allocation happens on the calling thread.
	void solveGroupColoured(kxCollisionObject** bodies, int numBodies, kxPersistentManifold** manifolds,
							int numManifolds, kxTypedConstraint** constraints, int numConstraints,
							const kxContactSolverInfo& info, kxWorkerPool& pool);
	// Gives every array of a solve room for a group of at most the given
	// size, so that a solve of that size (without joints) allocates nothing,
	// coloured or not.
	void reserveForGroup(int numBodies, int numManifolds, int numContactPoints, const kxContactSolverInfo& info);
	// Restarts the random sequence of the shuffled row order.
	void reset() override { m_randomState = 0; }

	// One projected Gauss-Seidel update of a row, clamped to both limits.
	void resolveSingleConstraintRowGeneric(kxSolverBody& bodyA, kxSolverBody& bodyB,
										   kxSolverConstraint& contactConstraint);
	// The same with only the lower limit (contact rows).
	void resolveSingleConstraintRowLowerLimit(kxSolverBody& bodyA, kxSolverBody& bodyB,
											  kxSolverConstraint& contactConstraint);

	// Linear congruential generator (32-bit wrap-around) and an integer in [0, n).
	unsigned int kxRand2();
	int kxRandInt2(int n);
	unsigned int getRandSeed() const { return m_randomState; }
	void setRandSeed(unsigned int seed) { m_randomState = seed; }

	// The immovable body standing in for static and non-rigid objects in joints.
	static kxRigidBody& getFixedBody();
};

#endif
