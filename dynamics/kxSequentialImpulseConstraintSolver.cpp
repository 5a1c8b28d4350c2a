#include "dynamics/kxSequentialImpulseConstraintSolver.h"

#include <atomic>
#include <limits>

#include "collision/narrowphase/kxPersistentManifold.h"
#include "dynamics/kxContactSolverInfo.h"
#include "dynamics/kxRigidBody.h"
#include "dynamics/kxWorkerPool.h"
#include "foundation/kxAssert.h"
#include "foundation/kxQuickprof.h"

int gNumSplitImpulseRecoveries = 0;

namespace
{
// Upper bound of contact and (before the iterations replace it) friction rows.
const kxScalar kUnboundedImpulse = kxScalar(1e10);
// No upper clamp at all: contact rows only keep their impulse from going negative.
const kxScalar kNoUpperLimit = std::numeric_limits<kxScalar>::infinity();
// The solver body standing in for everything that cannot move.
const int kImmovableSolverBody = 0;
// Iterations between two permutations of the contact rows in the stable
// order. Each permutation costs about one iteration; one per step already
// keeps a tall pyramid up, one every three iterations halves its creep.
const int kStableOrderPeriod = 3;
// Prefetch granularity, and how many manifolds ahead the setup prefetches.
const size_t kCacheLineBytes = 64;
const int kManifoldPrefetchDistance = 4;

// Coloured solves: groups per slice (enough work to be worth a worker's
// turn, few enough to share a colour out evenly),
// the number of colours (one bit each per body), the last of which takes
// whatever found no free colour and is solved by one worker, in order.
const int kGroupsPerSlice = 16;
const int kMaxColours = 64;
const int kSerialColour = kMaxColours - 1;

// Multiplier and increment of the row-order random sequence.
const unsigned int kRandMultiplier = 1664525u;
const unsigned int kRandIncrement = 1013904223u;

unsigned int nextRandom(unsigned int& state)
{
	state = kRandMultiplier * state + kRandIncrement;
	return state;
}

// An integer in [0, n) from the sequence in state.
int randomIndex(unsigned int& state, int n)
{
	// Folding the high bits down gives small ranges the better-mixed high
	// bits of the generator.
	const unsigned int un = static_cast<unsigned int>(n);
	unsigned int r = nextRandom(state);
	if (un <= 0x00010000u)
	{
		r ^= (r >> 16);
		if (un <= 0x00000100u)
		{
			r ^= (r >> 8);
			if (un <= 0x00000010u)
			{
				r ^= (r >> 4);
				if (un <= 0x00000004u)
				{
					r ^= (r >> 2);
					if (un <= 0x00000002u)
						r ^= (r >> 1);
				}
			}
		}
	}
	return int(r % un);
}

// Coloured stable order: every slice permutes its rows with a sequence of
// its own, started from the solve's state mixed with the slice and the
// round, so that the outcome does not depend on which worker does it.
unsigned int sliceSeed(unsigned int solveState, int slice, int round)
{
	return solveState ^ (unsigned(slice) * 2654435761u) ^ (unsigned(round) * 40503u);
}

// Scales a direction by an object's per-axis friction in its local frame
// (without renormalising), when the object has anisotropic friction.
void applyAnisotropicFriction(const kxCollisionObject* colObj, kxVector3& frictionDirection)
{
	if (!colObj || !colObj->hasAnisotropicFriction())
		return;
	const kxMatrix3x3& basis = colObj->getWorldTransform().getBasis();
	kxVector3 loc_lateral = frictionDirection * basis;  // B^T d
	loc_lateral *= colObj->getAnisotropicFriction();
	frictionDirection = basis * loc_lateral;
}

// World inverse inertia x angular Jacobian x angular factor: the angular
// velocity change of a body per unit row impulse. Zero for an object that is
// not a rigid body.
kxVector3 rowAngularComponent(const kxRigidBody* body, const kxVector3& angularJacobian)
{
	if (!body)
		return kxVector3(kxScalar(0), kxScalar(0), kxScalar(0));
	return body->getInvInertiaTensorWorld() * angularJacobian * body->getAngularFactor();
}

// Effective inverse mass of a contact or friction row along axis, given the
// row's angular components: m^-1 + axis . ((I^-1 (r x axis)) x r) for each
// rigid body of the pair (an object that is not one adds nothing).
kxScalar contactRowInverseMass(const kxSolverConstraint& row, const kxVector3& axis, const kxRigidBody* rb0,
							   const kxRigidBody* rb1, const kxVector3& rel_pos1, const kxVector3& rel_pos2)
{
	kxScalar denom0 = kxScalar(0);
	kxScalar denom1 = kxScalar(0);
	if (rb0)
		denom0 = rb0->getInvMass() + axis.dot(row.m_angularComponentA.cross(rel_pos1));
	if (rb1)
		denom1 = rb1->getInvMass() + axis.dot((-row.m_angularComponentB).cross(rel_pos2));
	return denom0 + denom1;
}

// Adds an impulse of the given magnitude to a solver body: linearComponent
// is the row's linear Jacobian already scaled by the body's inverse mass,
// angularComponent its angular one already multiplied by the inverse
// inertia. An immovable body's zero record stays zero.
inline void applyImpulse(kxSolverBody& body, const kxVector3& linearComponent, const kxVector3& angularComponent,
						 kxScalar impulseMagnitude)
{
	body.m_deltaLinearVelocity += linearComponent * impulseMagnitude;
	body.m_deltaAngularVelocity += angularComponent * (impulseMagnitude * body.m_angularFactor);
}

// Applies a contact or friction row's starting impulse at once: along the
// row's axis on A, against it on B.
inline void applyStartingImpulse(const kxSolverConstraint& row, kxSolverBody& bodyA, kxSolverBody& bodyB)
{
	applyImpulse(bodyA, row.m_contactNormal * bodyA.m_invMass, row.m_angularComponentA, row.m_appliedImpulse);
	applyImpulse(bodyB, row.m_contactNormal * bodyB.m_invMass, -row.m_angularComponentB, -row.m_appliedImpulse);
}

// Unclamped impulse change of one projected Gauss-Seidel update: the row's
// target less the mixing of what it has accumulated, less what the bodies'
// velocity changes (linA, angA on A; linB, angB on B) already achieve along
// the row, scaled by the row's effective mass.
inline kxScalar rowImpulseChange(const kxSolverConstraint& c, kxScalar target, kxScalar accumulated,
								 const kxVector3& linA, const kxVector3& angA, const kxVector3& linB,
								 const kxVector3& angB)
{
	kxScalar deltaImpulse = target - accumulated * c.m_cfm;
	const kxScalar deltaVel1Dotn = c.m_contactNormal.dot(linA) + c.m_relpos1CrossNormal.dot(angA);
	const kxScalar deltaVel2Dotn = -c.m_contactNormal.dot(linB) + c.m_relpos2CrossNormal.dot(angB);
	deltaImpulse -= deltaVel1Dotn * c.m_jacDiagABInv;
	deltaImpulse -= deltaVel2Dotn * c.m_jacDiagABInv;
	return deltaImpulse;
}

// Adds deltaImpulse to the accumulated impulse, keeping the sum within
// [lower, upper] (lower <= upper); returns the change actually made, and an
// unclamped change exactly as it came. (A branch-free form with SSE maximum,
// minimum and select was tried: it lengthens the chain from one row's
// impulse to the next row's and ran a third slower than these predicted
// branches.)
inline kxScalar accumulateClamped(kxScalar& accumulated, kxScalar deltaImpulse, kxScalar lower, kxScalar upper)
{
	const kxScalar sum = accumulated + deltaImpulse;
	const kxScalar atLeastLower = sum < lower ? lower : sum;
	const kxScalar clamped = atLeastLower > upper ? upper : atLeastLower;
	const kxScalar change = clamped != sum ? clamped - accumulated : deltaImpulse;
	accumulated = clamped;
	return change;
}

// One velocity update of a row with the given bounds on its impulse.
inline void resolveVelocityRow(kxSolverBody& bodyA, kxSolverBody& bodyB, kxSolverConstraint& c, kxScalar lowerLimit,
							   kxScalar upperLimit)
{
	const kxScalar change =
		rowImpulseChange(c, c.m_rhs, c.m_appliedImpulse, bodyA.m_deltaLinearVelocity, bodyA.m_deltaAngularVelocity,
						 bodyB.m_deltaLinearVelocity, bodyB.m_deltaAngularVelocity);
	const kxScalar deltaImpulse = accumulateClamped(c.m_appliedImpulse, change, lowerLimit, upperLimit);
	applyImpulse(bodyA, c.m_contactNormal * bodyA.m_invMass, c.m_angularComponentA, deltaImpulse);
	applyImpulse(bodyB, -c.m_contactNormal * bodyB.m_invMass, c.m_angularComponentB, deltaImpulse);
}

// Position-correction counterpart of applyImpulse: the change goes into the
// push and turn velocities.
inline void applyPushImpulse(const kxSolverBody& body, kxSolverBodySplitVelocity& split,
							 const kxVector3& linearComponent, const kxVector3& angularComponent,
							 kxScalar impulseMagnitude)
{
	split.m_pushVelocity += linearComponent * impulseMagnitude;
	split.m_turnVelocity += angularComponent * (impulseMagnitude * body.m_angularFactor);
}

// Row velocity J . v of the current (not delta) velocities; null bodies move not.
kxScalar rowVelocity(const kxSolverConstraint& row, const kxRigidBody* rbA, const kxRigidBody* rbB)
{
	kxScalar vrel = kxScalar(0);
	if (rbA)
		vrel +=
			row.m_contactNormal.dot(rbA->getLinearVelocity()) + row.m_relpos1CrossNormal.dot(rbA->getAngularVelocity());
	if (rbB)
		vrel += -row.m_contactNormal.dot(rbB->getLinearVelocity()) +
				row.m_relpos2CrossNormal.dot(rbB->getAngularVelocity());
	return vrel;
}

// Asks the caches for a whole manifold (its points and the fields after
// them). The manifolds of a large island are spread over the pool and were
// last touched by the narrowphase, so each one converted would otherwise
// wait for memory; fetched a few manifolds ahead, they arrive during the
// work on the ones before. Only timing changes.
inline void prefetchManifold(const kxPersistentManifold* manifold)
{
	const char* bytes = reinterpret_cast<const char*>(manifold);
	for (size_t offset = 0; offset < sizeof(kxPersistentManifold); offset += kCacheLineBytes)
		__builtin_prefetch(bytes + offset);
}

// Fisher-Yates style reorder of an index array with the solver's generator.
void shuffleOrder(kxAlignedObjectArray<int>& order, kxSequentialImpulseConstraintSolver& solver)
{
	for (int k = 0; k < order.size(); k++)
	{
		const int swapi = solver.kxRandInt2(k + 1);
		order.swap(k, swapi);
	}
}

// Friction rows of one contact, from its m_frictionIndex: with two directions
// the second direction's row comes first and the first direction's second,
// otherwise there is only the first direction's row. Returns the offset of
// the row along the contact's friction direction 1 or 2, which is where that
// direction's stored impulse is read from and written back to.
int frictionRowOffset(int direction, bool twoDirections) { return twoDirections && direction == 1 ? 1 : 0; }

// Makes room for count elements, at least doubling the capacity when it must
// grow (reserve and resize allocate exactly what they are asked for, which
// would allocate again every step that asks for one element more).
template <class T>
void reserveWithRoom(kxAlignedObjectArray<T>& array, int count)
{
	if (array.capacity() < count)
		array.reserve(kxMax(count, 2 * array.capacity()));
}

// Resizes an array of plain records without writing them.
template <class T>
void resizeUnfilled(kxAlignedObjectArray<T>& array, int count)
{
	array.resize(0);
	reserveWithRoom(array, count);
	for (int i = 0; i < count; i++)
		array.expandNonInitializing();
}

// Empties an array and fills it with count copies of value.
template <class T>
void refill(kxAlignedObjectArray<T>& array, int count, const T& value)
{
	array.resize(0);
	reserveWithRoom(array, count);
	array.resize(count, value);
}

// Work shared out among workers goes in stretches: worker w of n takes the
// items from stretchBegin(count, w, n) to stretchBegin(count, w + 1, n), so
// that it keeps to neighbouring rows and bodies.
inline int stretchBegin(int count, int worker, int numWorkers) { return int((long long)count * worker / numWorkers); }

void identityOrder(kxAlignedObjectArray<int>& order, int count)
{
	reserveWithRoom(order, count);
	order.resize(count);
	for (int i = 0; i < count; i++)
		order[i] = i;
}

// The row visited at step j of a sweep: in order or in the shuffled order.
inline int sweepRow(int j, const kxAlignedObjectArray<int>& order, bool shuffled) { return shuffled ? order[j] : j; }
}  // namespace

kxSequentialImpulseConstraintSolver::kxSequentialImpulseConstraintSolver()
	: m_maxOverrideNumSolverIterations(0), m_randomState(0), m_numSplitImpulseRecoveries(0)
{
}

kxSequentialImpulseConstraintSolver::~kxSequentialImpulseConstraintSolver() {}

kxRigidBody& kxSequentialImpulseConstraintSolver::getFixedBody() { return kxTypedConstraint::getFixedBody(); }

unsigned int kxSequentialImpulseConstraintSolver::kxRand2() { return nextRandom(m_randomState); }

int kxSequentialImpulseConstraintSolver::kxRandInt2(int n) { return randomIndex(m_randomState, n); }

kxScalar kxSequentialImpulseConstraintSolver::restitutionCurve(kxScalar rel_vel, kxScalar restitution)
{
	return -rel_vel * restitution;
}

void kxSequentialImpulseConstraintSolver::resolveSingleConstraintRowGeneric(kxSolverBody& bodyA, kxSolverBody& bodyB,
																			kxSolverConstraint& c)
{
	resolveVelocityRow(bodyA, bodyB, c, c.m_lowerLimit, c.m_upperLimit);
}

void kxSequentialImpulseConstraintSolver::resolveSingleConstraintRowLowerLimit(kxSolverBody& bodyA, kxSolverBody& bodyB,
																			   kxSolverConstraint& c)
{
	resolveVelocityRow(bodyA, bodyB, c, c.m_lowerLimit, kNoUpperLimit);
}

int kxSequentialImpulseConstraintSolver::resolveSplitPenetrationImpulseCacheFriendly(
	kxSolverBody& bodyA, kxSolverBody& bodyB, kxSolverBodySplitVelocity& splitA, kxSolverBodySplitVelocity& splitB,
	const kxSolverConstraint& c, SplitImpulseRow& split)
{
	if (split.m_rhsPenetration == kxScalar(0))
		return 0;
	const kxScalar change =
		rowImpulseChange(c, split.m_rhsPenetration, split.m_appliedPushImpulse, splitA.m_pushVelocity,
						 splitA.m_turnVelocity, splitB.m_pushVelocity, splitB.m_turnVelocity);
	const kxScalar deltaImpulse = accumulateClamped(split.m_appliedPushImpulse, change, c.m_lowerLimit, kNoUpperLimit);
	applyPushImpulse(bodyA, splitA, c.m_contactNormal * bodyA.m_invMass, c.m_angularComponentA, deltaImpulse);
	applyPushImpulse(bodyB, splitB, -c.m_contactNormal * bodyB.m_invMass, c.m_angularComponentB, deltaImpulse);
	return 1;
}

int kxSequentialImpulseConstraintSolver::getOrInitSolverBody(kxCollisionObject* object)
{
	kxRigidBody* rb = kxRigidBody::upcast(object);
	if (!rb || rb->getInvMass() == kxScalar(0))
		return kImmovableSolverBody;
	const int id = rb->getCompanionId();
	if (id > kImmovableSolverBody && id < m_solverBodies.size() && m_solverBodyOwners[id] == rb)
		return id;

	const int newId = m_solverBodies.size();
	kxSolverBody& solverBody = m_solverBodies.expand();
	solverBody.m_deltaLinearVelocity.setZero();
	solverBody.m_deltaAngularVelocity.setZero();
	solverBody.m_invMass = rb->internalGetInvMass();
	solverBody.m_angularFactor = rb->getAngularFactor();
	m_solverBodyOwners.push_back(rb);
	m_ownerCompanionIds.push_back(id);
	rb->setCompanionId(newId);
	return newId;
}

void kxSequentialImpulseConstraintSolver::setupSolverBodies(kxCollisionObject** bodies, int numBodies,
															const kxContactSolverInfo& infoGlobal)
{
	m_solverBodies.resize(0);
	m_solverBodyOwners.resize(0);
	m_ownerCompanionIds.resize(0);
	kxSolverBody& immovable = m_solverBodies.expand();
	immovable = kxSolverBody();
	m_solverBodyOwners.push_back(nullptr);
	m_ownerCompanionIds.push_back(-1);

	for (int i = 0; i < numBodies; i++)
	{
		kxRigidBody* rb = kxRigidBody::upcast(bodies[i]);
		if (!rb)
			continue;
		rb->internalGetDeltaLinearVelocity().setZero();
		rb->internalGetDeltaAngularVelocity().setZero();
		if (infoGlobal.m_splitImpulse)
		{
			rb->internalGetPushVelocity().setZero();
			rb->internalGetTurnVelocity().setZero();
		}
		getOrInitSolverBody(rb);
	}
}

int kxSequentialImpulseConstraintSolver::countJointRows(kxTypedConstraint** constraints, int numConstraints)
{
	int totalNumRows = 0;
	reserveWithRoom(m_tmpConstraintSizesPool, numConstraints);
	m_tmpConstraintSizesPool.resize(numConstraints);
	for (int i = 0; i < numConstraints; i++)
	{
		kxConstraintInfo1& info1 = m_tmpConstraintSizesPool[i];
		if (constraints[i]->isEnabled())
		{
			constraints[i]->getInfo1(&info1);
		}
		else
		{
			info1.m_numConstraintRows = 0;
			info1.nub = 0;
		}
		KX_ASSERT(info1.m_numConstraintRows >= 0);
		totalNumRows += info1.m_numConstraintRows;
	}
	return totalNumRows;
}

void kxSequentialImpulseConstraintSolver::setupJointRows(kxTypedConstraint* constraint, int firstRow, int numRows,
														 const kxContactSolverInfo& infoGlobal)
{
	kxRigidBody& rbA = constraint->getRigidBodyA();
	kxRigidBody& rbB = constraint->getRigidBodyB();
	const int solverBodyIdA = getOrInitSolverBody(&rbA);
	const int solverBodyIdB = getOrInitSolverBody(&rbB);
	kxSolverConstraint* rows = &m_tmpSolverNonContactConstraintPool[firstRow];

	const int overrideNumSolverIterations = constraint->getOverrideNumSolverIterations() > 0
												? constraint->getOverrideNumSolverIterations()
												: infoGlobal.m_numIterations;
	if (overrideNumSolverIterations > m_maxOverrideNumSolverIterations)
		m_maxOverrideNumSolverIterations = overrideNumSolverIterations;

	for (int j = 0; j < numRows; j++)
	{
		kxSolverConstraint& row = rows[j];
		row = kxSolverConstraint();
		row.m_lowerLimit = -KX_INFINITY;
		row.m_upperLimit = KX_INFINITY;
		row.m_solverBodyIdA = solverBodyIdA;
		row.m_solverBodyIdB = solverBodyIdB;
		m_jointRowOwners[firstRow + j] = constraint;
		m_jointRowIterations[firstRow + j] = overrideNumSolverIterations;
	}

	kxConstraintInfo2 info2;
	info2.fps = kxScalar(1) / infoGlobal.m_timeStep;
	info2.erp = infoGlobal.m_erp;
	info2.m_J1linearAxis = rows->m_contactNormal.getFloatPtr();
	info2.m_J1angularAxis = rows->m_relpos1CrossNormal.getFloatPtr();
	info2.m_J2linearAxis = nullptr;
	info2.m_J2angularAxis = rows->m_relpos2CrossNormal.getFloatPtr();
	info2.rowskip = kxSolverConstraintRowSkip;
	info2.m_constraintError = &rows->m_rhs;
	rows->m_cfm = infoGlobal.m_globalCfm;
	info2.cfm = &rows->m_cfm;
	info2.m_lowerLimit = &rows->m_lowerLimit;
	info2.m_upperLimit = &rows->m_upperLimit;
	info2.findex = nullptr;
	info2.m_numIterations = infoGlobal.m_numIterations;
	info2.m_damping = infoGlobal.m_damping;
	constraint->getInfo2(&info2);

	const kxScalar threshold = constraint->getBreakingImpulseThreshold();
	for (int j = 0; j < numRows; j++)
	{
		kxSolverConstraint& row = rows[j];
		if (row.m_upperLimit >= threshold)
			row.m_upperLimit = threshold;
		if (row.m_lowerLimit <= -threshold)
			row.m_lowerLimit = -threshold;

		row.m_angularComponentA = rowAngularComponent(&rbA, row.m_relpos1CrossNormal);
		row.m_angularComponentB = rowAngularComponent(&rbB, row.m_relpos2CrossNormal);

		const kxScalar nn = row.m_contactNormal.dot(row.m_contactNormal);
		const kxScalar sum = rbA.getInvMass() * nn + rbA.computeAngularImpulseDenominator(row.m_relpos1CrossNormal) +
							 rbB.getInvMass() * nn + rbB.computeAngularImpulseDenominator(row.m_relpos2CrossNormal);
		row.m_jacDiagABInv = kxScalar(1) / sum;

		// The joint left its position error in m_rhs; the row removes a
		// damped share of the current joint velocity on top of it.
		const kxScalar vrel = rowVelocity(row, &rbA, &rbB);
		const kxScalar positionalError = row.m_rhs;
		const kxScalar velocityError = -vrel * info2.m_damping;
		row.m_rhs = positionalError * row.m_jacDiagABInv + velocityError * row.m_jacDiagABInv;
		row.m_appliedImpulse = kxScalar(0);
	}
}

void kxSequentialImpulseConstraintSolver::setupAllJointRows(kxTypedConstraint** constraints, int numConstraints,
															const kxContactSolverInfo& infoGlobal)
{
	for (int j = 0; j < numConstraints; j++)
	{
		constraints[j]->buildJacobian();
		constraints[j]->internalSetAppliedImpulse(kxScalar(0));
	}
	const int totalNumRows = countJointRows(constraints, numConstraints);
	resizeUnfilled(m_tmpSolverNonContactConstraintPool, totalNumRows);
	resizeUnfilled(m_jointRowOwners, totalNumRows);
	resizeUnfilled(m_jointRowIterations, totalNumRows);

	int currentRow = 0;
	for (int i = 0; i < numConstraints; i++)
	{
		const int numRows = m_tmpConstraintSizesPool[i].m_numConstraintRows;
		if (numRows == 0)
			continue;
		setupJointRows(constraints[i], currentRow, numRows, infoGlobal);
		currentRow += numRows;
	}
	KX_ASSERT(currentRow == totalNumRows);
}

void kxSequentialImpulseConstraintSolver::setupFrictionConstraint(
	kxSolverConstraint& solverConstraint, const kxVector3& normalAxis, int solverBodyIdA, int solverBodyIdB,
	kxManifoldPoint& cp, const kxVector3& rel_pos1, const kxVector3& rel_pos2, kxCollisionObject* colObj0,
	kxCollisionObject* colObj1, kxScalar relaxation, kxScalar desiredVelocity, kxScalar cfmSlip)
{
	const kxRigidBody* rb0 = kxRigidBody::upcast(colObj0);
	const kxRigidBody* rb1 = kxRigidBody::upcast(colObj1);

	solverConstraint.m_contactNormal = normalAxis;
	solverConstraint.m_solverBodyIdA = solverBodyIdA;
	solverConstraint.m_solverBodyIdB = solverBodyIdB;
	solverConstraint.m_friction = cp.m_combinedFriction;
	solverConstraint.m_appliedImpulse = kxScalar(0);

	solverConstraint.m_relpos1CrossNormal = rel_pos1.cross(normalAxis);
	solverConstraint.m_angularComponentA = rowAngularComponent(rb0, solverConstraint.m_relpos1CrossNormal);
	solverConstraint.m_relpos2CrossNormal = rel_pos2.cross(-normalAxis);
	solverConstraint.m_angularComponentB = rowAngularComponent(rb1, solverConstraint.m_relpos2CrossNormal);
	solverConstraint.m_jacDiagABInv =
		relaxation / contactRowInverseMass(solverConstraint, normalAxis, rb0, rb1, rel_pos1, rel_pos2);

	const kxScalar vrel = rowVelocity(solverConstraint, rb0, rb1);
	solverConstraint.m_rhs = (desiredVelocity - vrel) * solverConstraint.m_jacDiagABInv;
	solverConstraint.m_cfm = cfmSlip;
	solverConstraint.m_lowerLimit = kxScalar(0);
	solverConstraint.m_upperLimit = kUnboundedImpulse;
}

void kxSequentialImpulseConstraintSolver::setupContactConstraint(
	kxSolverConstraint& solverConstraint, kxCollisionObject* colObj0, kxCollisionObject* colObj1, kxManifoldPoint& cp,
	const kxContactSolverInfo& infoGlobal, kxVector3& vel, kxScalar& rel_vel, kxScalar& relaxation, kxVector3& rel_pos1,
	kxVector3& rel_pos2, kxScalar& rhsPenetration)
{
	const kxRigidBody* rb0 = kxRigidBody::upcast(colObj0);
	const kxRigidBody* rb1 = kxRigidBody::upcast(colObj1);
	const kxVector3 zero(kxScalar(0), kxScalar(0), kxScalar(0));
	const kxVector3& normal = cp.m_normalWorldOnB;

	rel_pos1 = cp.getPositionWorldOnA() - colObj0->getWorldTransform().getOrigin();
	rel_pos2 = cp.getPositionWorldOnB() - colObj1->getWorldTransform().getOrigin();
	relaxation = kxScalar(1);

	const kxVector3 torqueAxis0 = rel_pos1.cross(normal);
	solverConstraint.m_angularComponentA = rowAngularComponent(rb0, torqueAxis0);
	const kxVector3 torqueAxis1 = rel_pos2.cross(normal);
	solverConstraint.m_angularComponentB = rowAngularComponent(rb1, -torqueAxis1);
	solverConstraint.m_jacDiagABInv =
		relaxation / contactRowInverseMass(solverConstraint, normal, rb0, rb1, rel_pos1, rel_pos2);

	solverConstraint.m_contactNormal = normal;
	solverConstraint.m_relpos1CrossNormal = torqueAxis0;
	solverConstraint.m_relpos2CrossNormal = -torqueAxis1;

	const kxVector3 vel1 = rb0 ? rb0->getVelocityInLocalPoint(rel_pos1) : zero;
	const kxVector3 vel2 = rb1 ? rb1->getVelocityInLocalPoint(rel_pos2) : zero;
	vel = vel1 - vel2;
	rel_vel = normal.dot(vel);

	const kxScalar penetration = cp.getDistance() + infoGlobal.m_linearSlop;
	solverConstraint.m_friction = cp.m_combinedFriction;

	// Only fresh contacts bounce; a resting stack would otherwise jitter.
	kxScalar restitution = kxScalar(0);
	if (cp.m_lifeTime <= infoGlobal.m_restingContactRestitutionThreshold)
	{
		restitution = restitutionCurve(rel_vel, cp.m_combinedRestitution);
		if (restitution <= kxScalar(0))
			restitution = kxScalar(0);
	}
	// The warm start (warmStartContact) comes once the friction rows are in place.
	solverConstraint.m_appliedImpulse = kxScalar(0);

	const kxScalar vrel = rowVelocity(solverConstraint, rb0, rb1);
	kxScalar velocityError = restitution - vrel;
	kxScalar positionalError;
	if (penetration > kxScalar(0))
	{
		// Still apart: remove only the approach speed that would close the
		// gap within this step.
		positionalError = kxScalar(0);
		velocityError -= penetration / infoGlobal.m_timeStep;
	}
	else
	{
		positionalError = -penetration * infoGlobal.m_erp / infoGlobal.m_timeStep;
	}

	const kxScalar penetrationImpulse = positionalError * solverConstraint.m_jacDiagABInv;
	const kxScalar velocityImpulse = velocityError * solverConstraint.m_jacDiagABInv;
	if (!infoGlobal.m_splitImpulse || penetration > infoGlobal.m_splitImpulsePenetrationThreshold)
	{
		solverConstraint.m_rhs = penetrationImpulse + velocityImpulse;
		rhsPenetration = kxScalar(0);
	}
	else
	{
		// Deep penetration is pushed out by position-correction velocities,
		// which do not stay in the bodies' momentum.
		solverConstraint.m_rhs = velocityImpulse;
		rhsPenetration = penetrationImpulse;
	}
	solverConstraint.m_cfm = kxScalar(0);
	solverConstraint.m_lowerLimit = kxScalar(0);
	solverConstraint.m_upperLimit = kUnboundedImpulse;
}

void kxSequentialImpulseConstraintSolver::warmStartContact(kxSolverConstraint& contactRow, const kxManifoldPoint& cp,
														   const kxContactSolverInfo& infoGlobal,
														   kxSolverBody& immovable)
{
	const int mode = infoGlobal.m_solverMode;
	if (!(mode & USE_WARMSTARTING))
		return;
	kxSolverBody& bodyA = solverBodyOf(contactRow.m_solverBodyIdA, immovable);
	kxSolverBody& bodyB = solverBodyOf(contactRow.m_solverBodyIdB, immovable);
	contactRow.m_appliedImpulse = cp.m_appliedImpulse * infoGlobal.m_warmstartingFactor;
	applyStartingImpulse(contactRow, bodyA, bodyB);
	if (!(mode & USE_FRICTION_WARMSTARTING))
		return;
	const bool twoDirections = (mode & USE_2_FRICTION_DIRECTIONS) != 0;
	const int numDirections = twoDirections ? 2 : 1;
	for (int direction = 1; direction <= numDirections; direction++)
	{
		kxSolverConstraint& frictionRow =
			m_tmpSolverContactFrictionConstraintPool[contactRow.m_frictionIndex +
													 frictionRowOffset(direction, twoDirections)];
		const kxScalar stored = direction == 1 ? cp.m_appliedImpulseLateral1 : cp.m_appliedImpulseLateral2;
		frictionRow.m_appliedImpulse = stored * infoGlobal.m_warmstartingFactor;
		applyStartingImpulse(frictionRow, bodyA, bodyB);
	}
}

void kxSequentialImpulseConstraintSolver::setupContactPointRows(kxManifoldPoint& cp, kxCollisionObject* colObj0,
																kxCollisionObject* colObj1, int solverBodyIdA,
																int solverBodyIdB, int contactIndex, int frictionIndex,
																const kxContactSolverInfo& infoGlobal)
{
	const int mode = infoGlobal.m_solverMode;
	const bool twoDirections = (mode & USE_2_FRICTION_DIRECTIONS) != 0;
	kxSolverConstraint& solverConstraint = m_tmpSolverContactConstraintPool[contactIndex];
	solverConstraint.m_solverBodyIdA = solverBodyIdA;
	solverConstraint.m_solverBodyIdB = solverBodyIdB;
	m_contactRowPoints[contactIndex] = &cp;

	kxVector3 vel, rel_pos1, rel_pos2;
	kxScalar rel_vel, relaxation, rhsPenetration;
	setupContactConstraint(solverConstraint, colObj0, colObj1, cp, infoGlobal, vel, rel_vel, relaxation, rel_pos1,
						   rel_pos2, rhsPenetration);
	if (infoGlobal.m_splitImpulse)
		m_contactRowSplit[contactIndex] = SplitImpulseRow{rhsPenetration, kxScalar(0)};
	solverConstraint.m_frictionIndex = frictionIndex;

	// With two directions the second direction's row comes first.
	kxSolverConstraint* frictionRows = &m_tmpSolverContactFrictionConstraintPool[frictionIndex];
	kxSolverConstraint& firstDirectionRow = frictionRows[frictionRowOffset(1, twoDirections)];
	kxSolverConstraint& secondDirectionRow = frictionRows[frictionRowOffset(2, twoDirections)];
	for (int f = 0; f < (twoDirections ? 2 : 1); f++)
		frictionRows[f].m_frictionIndex = contactIndex;

	if (!(mode & ENABLE_FRICTION_DIRECTION_CACHING) || !cp.m_lateralFrictionInitialized)
	{
		// Friction opposes the tangential slip when there is some;
		// otherwise any basis of the tangent plane will do.
		cp.m_lateralFrictionDir1 = vel - cp.m_normalWorldOnB * rel_vel;
		const kxScalar lat_rel_vel = cp.m_lateralFrictionDir1.length2();
		if (!(mode & DISABLE_VELOCITY_DEPENDENT_FRICTION_DIRECTION) && lat_rel_vel > KX_EPSILON)
		{
			cp.m_lateralFrictionDir1 *= kxScalar(1) / kxSqrt(lat_rel_vel);
			if (twoDirections)
			{
				cp.m_lateralFrictionDir2 = cp.m_lateralFrictionDir1.cross(cp.m_normalWorldOnB);
				cp.m_lateralFrictionDir2.normalize();
			}
		}
		else
		{
			kxPlaneSpace1(cp.m_normalWorldOnB, cp.m_lateralFrictionDir1, cp.m_lateralFrictionDir2);
		}
		if (twoDirections)
		{
			applyAnisotropicFriction(colObj0, cp.m_lateralFrictionDir2);
			applyAnisotropicFriction(colObj1, cp.m_lateralFrictionDir2);
			setupFrictionConstraint(secondDirectionRow, cp.m_lateralFrictionDir2, solverBodyIdA, solverBodyIdB, cp,
									rel_pos1, rel_pos2, colObj0, colObj1, relaxation, kxScalar(0), kxScalar(0));
		}
		applyAnisotropicFriction(colObj0, cp.m_lateralFrictionDir1);
		applyAnisotropicFriction(colObj1, cp.m_lateralFrictionDir1);
		setupFrictionConstraint(firstDirectionRow, cp.m_lateralFrictionDir1, solverBodyIdA, solverBodyIdB, cp, rel_pos1,
								rel_pos2, colObj0, colObj1, relaxation, kxScalar(0), kxScalar(0));
		cp.m_lateralFrictionInitialized = true;
	}
	else
	{
		if (twoDirections)
			setupFrictionConstraint(secondDirectionRow, cp.m_lateralFrictionDir2, solverBodyIdA, solverBodyIdB, cp,
									rel_pos1, rel_pos2, colObj0, colObj1, relaxation, cp.m_contactMotion2,
									cp.m_contactCFM2);
		setupFrictionConstraint(firstDirectionRow, cp.m_lateralFrictionDir1, solverBodyIdA, solverBodyIdB, cp, rel_pos1,
								rel_pos2, colObj0, colObj1, relaxation, cp.m_contactMotion1, cp.m_contactCFM1);
	}
}

bool kxSequentialImpulseConstraintSolver::hasMovableBody(const kxPersistentManifold* manifold)
{
	const kxRigidBody* rb0 = kxRigidBody::upcast(manifold->getBody0());
	const kxRigidBody* rb1 = kxRigidBody::upcast(manifold->getBody1());
	return (rb0 && rb0->getInvMass() != kxScalar(0)) || (rb1 && rb1->getInvMass() != kxScalar(0));
}

void kxSequentialImpulseConstraintSolver::convertContact(kxPersistentManifold* manifold,
														 const kxContactSolverInfo& infoGlobal)
{
	const int numContacts = manifold->getNumContacts();
	// Nothing in an empty pair, nor in one that cannot move.
	if (numContacts == 0 || !hasMovableBody(manifold))
		return;
	// The manifold keeps its bodies read-only; the solver is the one place
	// that writes velocities and impulses through it.
	kxCollisionObject* colObj0 = const_cast<kxCollisionObject*>(manifold->getBody0());
	kxCollisionObject* colObj1 = const_cast<kxCollisionObject*>(manifold->getBody1());
	const int solverBodyIdA = getOrInitSolverBody(colObj0);
	const int solverBodyIdB = getOrInitSolverBody(colObj1);
	const int frictionRowsPerContact = (infoGlobal.m_solverMode & USE_2_FRICTION_DIRECTIONS) ? 2 : 1;

	for (int j = 0; j < numContacts; j++)
	{
		kxManifoldPoint& cp = manifold->getContactPoint(j);
		if (cp.getDistance() > manifold->getContactProcessingThreshold())
			continue;
		const int contactIndex = m_tmpSolverContactConstraintPool.size();
		const int frictionIndex = m_tmpSolverContactFrictionConstraintPool.size();
		m_tmpSolverContactConstraintPool.expandNonInitializing();
		m_contactRowPoints.expandNonInitializing();
		if (infoGlobal.m_splitImpulse)
			m_contactRowSplit.expandNonInitializing();
		for (int f = 0; f < frictionRowsPerContact; f++)
			m_tmpSolverContactFrictionConstraintPool.expandNonInitializing();
		setupContactPointRows(cp, colObj0, colObj1, solverBodyIdA, solverBodyIdB, contactIndex, frictionIndex,
							  infoGlobal);
		warmStartContact(m_tmpSolverContactConstraintPool[contactIndex], cp, infoGlobal, m_solverBodies[0]);
	}
}

void kxSequentialImpulseConstraintSolver::permuteContactRows(int first, int end, int frictionRowsPerContact,
															 bool splitImpulse, unsigned int& randomState)
{
	KX_ASSERT(m_tmpSolverContactFrictionConstraintPool.size() ==
			  m_tmpSolverContactConstraintPool.size() * frictionRowsPerContact);
	for (int k = first + 1; k < end; k++)
	{
		const int j = first + randomIndex(randomState, k - first + 1);
		if (j == k)
			continue;
		// Rows from k on are still where setup put them.
		KX_ASSERT(m_tmpSolverContactConstraintPool[k].m_frictionIndex == k * frictionRowsPerContact);
		m_tmpSolverContactConstraintPool.swap(k, j);
		m_contactRowPoints.swap(k, j);
		if (splitImpulse)
			m_contactRowSplit.swap(k, j);
		for (int f = 0; f < frictionRowsPerContact; f++)
			m_tmpSolverContactFrictionConstraintPool.swap(k * frictionRowsPerContact + f,
														  j * frictionRowsPerContact + f);
	}
	// Every contact and its friction rows moved together: relink them.
	for (int k = first; k < end; k++)
	{
		m_tmpSolverContactConstraintPool[k].m_frictionIndex = k * frictionRowsPerContact;
		for (int f = 0; f < frictionRowsPerContact; f++)
			m_tmpSolverContactFrictionConstraintPool[k * frictionRowsPerContact + f].m_frictionIndex = k;
	}
}

void kxSequentialImpulseConstraintSolver::setupColouredGroups(kxPersistentManifold** manifolds, int numManifolds,
															  const kxContactSolverInfo& /*infoGlobal*/)
{
	m_groups.resize(0);
	const int numJointRows = m_tmpSolverNonContactConstraintPool.size();
	for (int r = 0; r < numJointRows; r++)
	{
		if (r == 0 || m_jointRowOwners[r] != m_jointRowOwners[r - 1])
		{
			const kxSolverConstraint& row = m_tmpSolverNonContactConstraintPool[r];
			m_groups.push_back(ConstraintGroup{row.m_solverBodyIdA, row.m_solverBodyIdB, -1, r, 0, 0, {0, 0, 0, 0}});
		}
		m_groups.back().m_numRows++;
	}
	for (int i = 0; i < numManifolds; i++)
	{
		kxPersistentManifold* manifold = manifolds[i];
		if (manifold->getNumContacts() == 0 || !hasMovableBody(manifold))
			continue;
		int numRows = 0;
		for (int j = 0; j < manifold->getNumContacts(); j++)
			numRows += manifold->getContactPoint(j).getDistance() <= manifold->getContactProcessingThreshold();
		if (numRows == 0)
			continue;
		KX_ASSERT(numRows <= 4);
		const int idA = getOrInitSolverBody(const_cast<kxCollisionObject*>(manifold->getBody0()));
		const int idB = getOrInitSolverBody(const_cast<kxCollisionObject*>(manifold->getBody1()));
		m_groups.push_back(ConstraintGroup{idA, idB, i, 0, numRows, 0, {0, 0, 0, 0}});
	}
}

int kxSequentialImpulseConstraintSolver::layoutBody(const ConstraintGroup& group)
{
	if (group.m_colour == kSerialColour)
		return kImmovableSolverBody;
	if (group.m_solverBodyIdA == kImmovableSolverBody || group.m_solverBodyIdB == kImmovableSolverBody)
		return kxMax(group.m_solverBodyIdA, group.m_solverBodyIdB);
	return kxMin(group.m_solverBodyIdA, group.m_solverBodyIdB);
}

void kxSequentialImpulseConstraintSolver::colourGroups()
{
	// Greedy: each group takes the lowest colour neither of its bodies has
	// yet. The immovable body never takes one: any number of groups may
	// share it.
	refill(m_bodyColours, m_solverBodies.size(), 0ull);
	refill(m_colourCounts, kMaxColours, 0);
	const unsigned long long parallelColours = (1ull << kSerialColour) - 1;
	int numColours = 0;
	for (int g = 0; g < m_groups.size(); g++)
	{
		ConstraintGroup& group = m_groups[g];
		const unsigned long long free =
			~(m_bodyColours[group.m_solverBodyIdA] | m_bodyColours[group.m_solverBodyIdB]) & parallelColours;
		int colour = kSerialColour;
		if (free)
		{
			colour = __builtin_ctzll(free);
			const unsigned long long bit = 1ull << colour;
			if (group.m_solverBodyIdA != kImmovableSolverBody)
				m_bodyColours[group.m_solverBodyIdA] |= bit;
			if (group.m_solverBodyIdB != kImmovableSolverBody)
				m_bodyColours[group.m_solverBodyIdB] |= bit;
		}
		group.m_colour = colour;
		m_colourCounts[colour]++;
		numColours = kxMax(numColours, colour + 1);
	}
	m_colourCounts.resize(numColours);

	// Within a parallel colour the groups are laid out by their first
	// movable body, so that the worker given one stretch of a colour meets
	// much the same bodies in every colour and finds them in its own cache.
	// The groups of such a colour share no movable body, so their order
	// changes nothing; the serial colour keeps the groups' order. Two stable
	// counting sorts: by body, then by colour.
	refill(m_bodyGroupStarts, m_solverBodies.size() + 1, 0);
	for (int g = 0; g < m_groups.size(); g++)
		m_bodyGroupStarts[layoutBody(m_groups[g]) + 1]++;
	for (int b = 0; b < m_solverBodies.size(); b++)
		m_bodyGroupStarts[b + 1] += m_bodyGroupStarts[b];
	resizeUnfilled(m_groupsByBody, m_groups.size());
	for (int g = 0; g < m_groups.size(); g++)
		m_groupsByBody[m_bodyGroupStarts[layoutBody(m_groups[g])]++] = g;

	int start = 0;
	for (int c = 0; c < numColours; c++)
	{
		const int count = m_colourCounts[c];
		m_colourCounts[c] = start;
		start += count;
	}
	resizeUnfilled(m_colouredGroups, m_groups.size());
	for (int i = 0; i < m_groupsByBody.size(); i++)
	{
		const int g = m_groupsByBody[i];
		m_colouredGroups[m_colourCounts[m_groups[g].m_colour]++] = g;
	}
}

void kxSequentialImpulseConstraintSolver::layOutColouredRows(const kxContactSolverInfo& infoGlobal)
{
	m_slices.resize(0);
	m_colourFirstSlice.resize(0);
	const int numColours = m_colourCounts.size();
	int contactRow = 0;
	int groupIndex = 0;
	for (int c = 0; c < numColours; c++)
	{
		m_colourFirstSlice.push_back(m_slices.size());
		// m_colourCounts now holds where each colour's groups end.
		const int endColour = m_colourCounts[c];
		const int groupsPerSlice = c == kSerialColour ? endColour - groupIndex : kGroupsPerSlice;
		for (int first = groupIndex; first < endColour; first += groupsPerSlice)
		{
			const int end = kxMin(first + groupsPerSlice, endColour);
			Slice slice{first, end, contactRow, contactRow};
			for (int gi = first; gi < end; gi++)
			{
				ConstraintGroup& group = m_groups[m_colouredGroups[gi]];
				for (int r = 0; group.m_manifold >= 0 && r < group.m_numRows; r++)
					group.m_contactRows[r] = contactRow++;
			}
			slice.m_endContactRow = contactRow;
			m_slices.push_back(slice);
		}
		groupIndex = endColour;
	}
	m_colourFirstSlice.push_back(m_slices.size());

	// Every row is filled in place by fillColouredGroup.
	const int frictionRowsPerContact = (infoGlobal.m_solverMode & USE_2_FRICTION_DIRECTIONS) ? 2 : 1;
	resizeUnfilled(m_tmpSolverContactConstraintPool, contactRow);
	resizeUnfilled(m_tmpSolverContactFrictionConstraintPool, contactRow * frictionRowsPerContact);
	resizeUnfilled(m_contactRowPoints, contactRow);
	resizeUnfilled(m_contactRowSplit, infoGlobal.m_splitImpulse ? contactRow : 0);
	resizeUnfilled(m_colourOrder, numColours);
	for (int c = 0; c < numColours; c++)
		m_colourOrder[c] = c;
}

void kxSequentialImpulseConstraintSolver::fillColouredGroup(const ConstraintGroup& group,
															kxPersistentManifold** manifolds,
															const kxContactSolverInfo& infoGlobal)
{
	if (group.m_manifold < 0)
		return;
	kxPersistentManifold* manifold = manifolds[group.m_manifold];
	kxCollisionObject* colObj0 = const_cast<kxCollisionObject*>(manifold->getBody0());
	kxCollisionObject* colObj1 = const_cast<kxCollisionObject*>(manifold->getBody1());
	const int frictionRowsPerContact = (infoGlobal.m_solverMode & USE_2_FRICTION_DIRECTIONS) ? 2 : 1;
	int k = 0;
	for (int j = 0; j < manifold->getNumContacts(); j++)
	{
		kxManifoldPoint& cp = manifold->getContactPoint(j);
		if (cp.getDistance() > manifold->getContactProcessingThreshold())
			continue;
		const int row = group.m_contactRows[k++];
		setupContactPointRows(cp, colObj0, colObj1, group.m_solverBodyIdA, group.m_solverBodyIdB, row,
							  row * frictionRowsPerContact, infoGlobal);
	}
	KX_ASSERT(k == group.m_numRows);
}

void kxSequentialImpulseConstraintSolver::permuteColourOrder()
{
	for (int k = 1; k < m_colourOrder.size(); k++)
		m_colourOrder.swap(k, kxRandInt2(k + 1));
}

void kxSequentialImpulseConstraintSolver::warmStartSlice(const Slice& slice, kxSolverBody& immovable,
														 const kxContactSolverInfo& infoGlobal)
{
	for (int r = slice.m_firstContactRow; r < slice.m_endContactRow; r++)
		warmStartContact(m_tmpSolverContactConstraintPool[r], *m_contactRowPoints[r], infoGlobal, immovable);
}

int kxSequentialImpulseConstraintSolver::splitImpulseSlice(const Slice& slice, kxSolverBody& immovable,
														   kxSolverBodySplitVelocity& immovableSplit)
{
	int recoveries = 0;
	for (int r = slice.m_firstContactRow; r < slice.m_endContactRow; r++)
	{
		const kxSolverConstraint& row = m_tmpSolverContactConstraintPool[r];
		const int a = row.m_solverBodyIdA;
		const int b = row.m_solverBodyIdB;
		recoveries += resolveSplitPenetrationImpulseCacheFriendly(
			solverBodyOf(a, immovable), solverBodyOf(b, immovable), a ? m_splitVelocities[a] : immovableSplit,
			b ? m_splitVelocities[b] : immovableSplit, row, m_contactRowSplit[r]);
	}
	return recoveries;
}

void kxSequentialImpulseConstraintSolver::solveSliceFriction(const Slice& slice, int iteration, kxSolverBody& immovable,
															 const kxContactSolverInfo& infoGlobal)
{
	if (iteration >= infoGlobal.m_numIterations)
		return;
	const int frictionRowsPerContact = (infoGlobal.m_solverMode & USE_2_FRICTION_DIRECTIONS) ? 2 : 1;
	for (int r = slice.m_firstContactRow * frictionRowsPerContact; r < slice.m_endContactRow * frictionRowsPerContact;
		 r++)
	{
		kxSolverConstraint& row = m_tmpSolverContactFrictionConstraintPool[r];
		const kxScalar totalImpulse = m_tmpSolverContactConstraintPool[row.m_frictionIndex].m_appliedImpulse;
		if (totalImpulse > kxScalar(0))
		{
			row.m_lowerLimit = -(row.m_friction * totalImpulse);
			row.m_upperLimit = row.m_friction * totalImpulse;
			resolveVelocityRow(solverBodyOf(row.m_solverBodyIdA, immovable),
							   solverBodyOf(row.m_solverBodyIdB, immovable), row, row.m_lowerLimit, row.m_upperLimit);
		}
	}
}

void kxSequentialImpulseConstraintSolver::solveSlice(const Slice& slice, int iteration, kxSolverBody& immovable,
													 const kxContactSolverInfo& infoGlobal)
{
	const bool contactsTakePart = iteration < infoGlobal.m_numIterations;
	for (int gi = slice.m_firstGroup; gi < slice.m_endGroup; gi++)
	{
		const ConstraintGroup& group = m_groups[m_colouredGroups[gi]];
		if (group.m_manifold >= 0)
			continue;
		for (int r = group.m_firstJointRow; r < group.m_firstJointRow + group.m_numRows; r++)
		{
			kxSolverConstraint& row = m_tmpSolverNonContactConstraintPool[r];
			if (iteration < m_jointRowIterations[r])
				resolveVelocityRow(solverBodyOf(row.m_solverBodyIdA, immovable),
								   solverBodyOf(row.m_solverBodyIdB, immovable), row, row.m_lowerLimit,
								   row.m_upperLimit);
		}
		if (contactsTakePart)
		{
			kxTypedConstraint* joint = m_jointRowOwners[group.m_firstJointRow];
			joint->solveConstraintObsolete(joint->getRigidBodyA(), joint->getRigidBodyB(), infoGlobal.m_timeStep);
		}
	}
	if (!contactsTakePart)
		return;

	for (int r = slice.m_firstContactRow; r < slice.m_endContactRow; r++)
	{
		kxSolverConstraint& row = m_tmpSolverContactConstraintPool[r];
		resolveVelocityRow(solverBodyOf(row.m_solverBodyIdA, immovable), solverBodyOf(row.m_solverBodyIdB, immovable),
						   row, row.m_lowerLimit, kNoUpperLimit);
	}
}

void kxSequentialImpulseConstraintSolver::solveGroupColoured(kxCollisionObject** bodies, int numBodies,
															 kxPersistentManifold** manifolds, int numManifolds,
															 kxTypedConstraint** constraints, int numConstraints,
															 const kxContactSolverInfo& infoGlobal, kxWorkerPool& pool)
{
	m_maxOverrideNumSolverIterations = 0;
	if (numManifolds + numConstraints == 0)
		return;
	setupSolverBodies(bodies, numBodies, infoGlobal);
	setupAllJointRows(constraints, numConstraints, infoGlobal);
	setupColouredGroups(manifolds, numManifolds, infoGlobal);
	// The stable order colours the groups in a fresh order every step, so
	// that the colour classes themselves change from step to step.
	if (infoGlobal.m_solverMode & STABLE_ROW_ORDER)
		for (int k = 1; k < m_groups.size(); k++)
			m_groups.swap(k, kxRandInt2(k + 1));
	colourGroups();
	layOutColouredRows(infoGlobal);
	if (infoGlobal.m_splitImpulse)
	{
		refill(m_splitVelocities, m_solverBodies.size(), kxSolverBodySplitVelocity());
	}
	const bool stableOrder = (infoGlobal.m_solverMode & STABLE_ROW_ORDER) != 0;
	const unsigned int solveState = m_randomState;
	if (stableOrder)
		permuteColourOrder();
	const int frictionRowsPerContact = (infoGlobal.m_solverMode & USE_2_FRICTION_DIRECTIONS) ? 2 : 1;
	const int maxIterations = kxMax(m_maxOverrideNumSolverIterations, infoGlobal.m_numIterations);
	const int numColours = m_colourOrder.size();
	const int numWorkers = pool.getNumWorkers();
	// Integer sums: the total is the same whichever worker adds first.
	std::atomic<int> splitRecoveries(0);

	auto task = [&](int worker)
	{
		// Each worker's own stand-in for the immovable body, so that no two
		// workers ever write to one record.
		kxSolverBody immovable;
		kxSolverBodySplitVelocity immovableSplit;
		// In layout order, so that each worker writes rows of its own.
		for (int i = stretchBegin(m_colouredGroups.size(), worker, numWorkers);
			 i < stretchBegin(m_colouredGroups.size(), worker + 1, numWorkers); i++)
			fillColouredGroup(m_groups[m_colouredGroups[i]], manifolds, infoGlobal);
		pool.barrier();
		// The stable order permutes each slice's rows (and the colours) at
		// the start and every few iterations.
		auto permuteSlices = [&](int round)
		{
			for (int s = worker; s < m_slices.size(); s += numWorkers)
			{
				unsigned int state = sliceSeed(solveState, s, round);
				permuteContactRows(m_slices[s].m_firstContactRow, m_slices[s].m_endContactRow, frictionRowsPerContact,
								   infoGlobal.m_splitImpulse != 0, state);
			}
			pool.barrier();
		};
		if (stableOrder)
			permuteSlices(0);
		// Every stage sweeps the colours in the current order, each colour's
		// slices shared out among the workers.
		auto sweep = [&](auto&& sliceWork)
		{
			for (int k = 0; k < numColours; k++)
			{
				const int c = m_colourOrder[k];
				const int first = m_colourFirstSlice[c];
				const int numColourSlices = m_colourFirstSlice[c + 1] - first;
				for (int s = first + stretchBegin(numColourSlices, worker, numWorkers);
					 s < first + stretchBegin(numColourSlices, worker + 1, numWorkers); s++)
					sliceWork(m_slices[s]);
				pool.barrier();
			}
		};
		sweep([&](const Slice& slice) { warmStartSlice(slice, immovable, infoGlobal); });
		int myRecoveries = 0;
		if (infoGlobal.m_splitImpulse)
			for (int iteration = 0; iteration < infoGlobal.m_numIterations; iteration++)
				sweep([&](const Slice& slice) { myRecoveries += splitImpulseSlice(slice, immovable, immovableSplit); });
		splitRecoveries.fetch_add(myRecoveries);
		for (int iteration = 0; iteration < maxIterations; iteration++)
		{
			if (stableOrder && iteration > 0 && iteration % kStableOrderPeriod == 0 &&
				iteration < infoGlobal.m_numIterations)
			{
				if (worker == 0)
					permuteColourOrder();
				permuteSlices(iteration);
			}
			// As in the serial solve, friction follows every contact of
			// the iteration, bounded by that iteration's normal impulses.
			sweep([&](const Slice& slice) { solveSlice(slice, iteration, immovable, infoGlobal); });
			if (iteration < infoGlobal.m_numIterations)
				sweep([&](const Slice& slice) { solveSliceFriction(slice, iteration, immovable, infoGlobal); });
		}
		// Every contact point is written by the worker of its slice.
		for (int s = stretchBegin(m_slices.size(), worker, numWorkers);
			 s < stretchBegin(m_slices.size(), worker + 1, numWorkers); s++)
			writeBackContactImpulses(m_slices[s].m_firstContactRow, m_slices[s].m_endContactRow, infoGlobal);
	};
	pool.run(task);
	m_numSplitImpulseRecoveries += splitRecoveries.load();
	writeBackJointsAndBodies(bodies, numBodies, infoGlobal);
}

void kxSequentialImpulseConstraintSolver::reserveForGroup(int numBodies, int numManifolds, int numContactPoints,
														  const kxContactSolverInfo& info)
{
	// Bodies handed in, plus any a manifold names that were not, plus the immovable one.
	const int maxSolverBodies = numBodies + 2 * numManifolds + 1;
	reserveWithRoom(m_solverBodies, maxSolverBodies);
	reserveWithRoom(m_solverBodyOwners, maxSolverBodies);
	reserveWithRoom(m_ownerCompanionIds, maxSolverBodies);
	const int frictionRowsPerContact = (info.m_solverMode & USE_2_FRICTION_DIRECTIONS) ? 2 : 1;
	reserveWithRoom(m_tmpSolverContactConstraintPool, numContactPoints);
	reserveWithRoom(m_tmpSolverContactFrictionConstraintPool, numContactPoints * frictionRowsPerContact);
	reserveWithRoom(m_contactRowPoints, numContactPoints);
	if (info.m_splitImpulse)
	{
		reserveWithRoom(m_splitVelocities, maxSolverBodies);
		reserveWithRoom(m_contactRowSplit, numContactPoints);
	}
	if (info.m_solverMode & RANDOMIZE_ORDER)
	{
		reserveWithRoom(m_orderTmpConstraintPool, numContactPoints);
		reserveWithRoom(m_orderFrictionConstraintPool, numContactPoints * frictionRowsPerContact);
	}
	// A coloured solve: a group per manifold, a slice holding at least one group.
	reserveWithRoom(m_groups, numManifolds);
	reserveWithRoom(m_colouredGroups, numManifolds);
	reserveWithRoom(m_groupsByBody, numManifolds);
	reserveWithRoom(m_slices, numManifolds);
	reserveWithRoom(m_bodyColours, maxSolverBodies);
	reserveWithRoom(m_bodyGroupStarts, maxSolverBodies + 1);
	reserveWithRoom(m_colourCounts, kMaxColours);
	reserveWithRoom(m_colourOrder, kMaxColours);
	reserveWithRoom(m_colourFirstSlice, kMaxColours + 1);
}

kxScalar kxSequentialImpulseConstraintSolver::solveGroupCacheFriendlySetup(
	kxCollisionObject** bodies, int numBodies, kxPersistentManifold** manifoldPtr, int numManifolds,
	kxTypedConstraint** constraints, int numConstraints, const kxContactSolverInfo& infoGlobal,
	kxIDebugDraw* /*debugDrawer*/, kxStackAlloc* /*stackAlloc*/)
{
	m_maxOverrideNumSolverIterations = 0;
	if (numConstraints + numManifolds == 0)
		return kxScalar(0);

	setupSolverBodies(bodies, numBodies, infoGlobal);
	setupAllJointRows(constraints, numConstraints, infoGlobal);
	m_contactRowPoints.resize(0);
	m_contactRowSplit.resize(0);
	for (int i = 0; i < numManifolds; i++)
	{
		if (i + kManifoldPrefetchDistance < numManifolds)
			prefetchManifold(manifoldPtr[i + kManifoldPrefetchDistance]);
		convertContact(manifoldPtr[i], infoGlobal);
	}
	if (infoGlobal.m_splitImpulse)
	{
		refill(m_splitVelocities, m_solverBodies.size(), kxSolverBodySplitVelocity());
	}
	KX_ASSERT(m_contactRowPoints.size() == m_tmpSolverContactConstraintPool.size());

	if (infoGlobal.m_solverMode & STABLE_ROW_ORDER)
		permuteContactRows(0, m_tmpSolverContactConstraintPool.size(),
						   (infoGlobal.m_solverMode & USE_2_FRICTION_DIRECTIONS) ? 2 : 1,
						   infoGlobal.m_splitImpulse != 0, m_randomState);
	if (infoGlobal.m_solverMode & RANDOMIZE_ORDER)
	{
		identityOrder(m_orderNonContactConstraintPool, m_tmpSolverNonContactConstraintPool.size());
		identityOrder(m_orderTmpConstraintPool, m_tmpSolverContactConstraintPool.size());
		identityOrder(m_orderFrictionConstraintPool, m_tmpSolverContactFrictionConstraintPool.size());
	}
	return kxScalar(0);
}

kxScalar kxSequentialImpulseConstraintSolver::solveSingleIteration(
	int iteration, kxCollisionObject** /*bodies*/, int /*numBodies*/, kxPersistentManifold** /*manifoldPtr*/,
	int /*numManifolds*/, kxTypedConstraint** constraints, int numConstraints, const kxContactSolverInfo& infoGlobal,
	kxIDebugDraw* /*debugDrawer*/, kxStackAlloc* /*stackAlloc*/)
{
	const bool shuffled = (infoGlobal.m_solverMode & RANDOMIZE_ORDER) != 0;
	if (shuffled && (iteration & 7) == 0)
	{
		shuffleOrder(m_orderNonContactConstraintPool, *this);
		if (iteration < infoGlobal.m_numIterations)
		{
			shuffleOrder(m_orderTmpConstraintPool, *this);
			shuffleOrder(m_orderFrictionConstraintPool, *this);
		}
	}
	// The stable order starts each step with a fresh permutation (setup) and
	// takes a new one every few iterations.
	if ((infoGlobal.m_solverMode & STABLE_ROW_ORDER) && iteration > 0 && iteration % kStableOrderPeriod == 0 &&
		iteration < infoGlobal.m_numIterations)
		permuteContactRows(0, m_tmpSolverContactConstraintPool.size(),
						   (infoGlobal.m_solverMode & USE_2_FRICTION_DIRECTIONS) ? 2 : 1,
						   infoGlobal.m_splitImpulse != 0, m_randomState);
	kxSolverBody* solverBodies = &m_solverBodies[0];

	const int numJointRows = m_tmpSolverNonContactConstraintPool.size();
	for (int j = 0; j < numJointRows; j++)
	{
		const int r = sweepRow(j, m_orderNonContactConstraintPool, shuffled);
		kxSolverConstraint& row = m_tmpSolverNonContactConstraintPool[r];
		if (iteration < m_jointRowIterations[r])
			resolveVelocityRow(solverBodies[row.m_solverBodyIdA], solverBodies[row.m_solverBodyIdB], row,
							   row.m_lowerLimit, row.m_upperLimit);
	}

	if (iteration >= infoGlobal.m_numIterations)
		return kxScalar(0);

	for (int j = 0; j < numConstraints; j++)
		constraints[j]->solveConstraintObsolete(constraints[j]->getRigidBodyA(), constraints[j]->getRigidBodyB(),
												infoGlobal.m_timeStep);

	const int numContactRows = m_tmpSolverContactConstraintPool.size();
	kxSolverConstraint* contactRows = numContactRows ? &m_tmpSolverContactConstraintPool[0] : nullptr;
	for (int j = 0; j < numContactRows; j++)
	{
		kxSolverConstraint& row = contactRows[sweepRow(j, m_orderTmpConstraintPool, shuffled)];
		resolveVelocityRow(solverBodies[row.m_solverBodyIdA], solverBodies[row.m_solverBodyIdB], row, row.m_lowerLimit,
						   kNoUpperLimit);
	}

	// Friction is bounded by the normal impulse of this iteration.
	const int numFrictionRows = m_tmpSolverContactFrictionConstraintPool.size();
	for (int j = 0; j < numFrictionRows; j++)
	{
		kxSolverConstraint& row =
			m_tmpSolverContactFrictionConstraintPool[sweepRow(j, m_orderFrictionConstraintPool, shuffled)];
		KX_ASSERT(row.m_frictionIndex >= 0 && row.m_frictionIndex < numContactRows);
		const kxScalar totalImpulse = contactRows[row.m_frictionIndex].m_appliedImpulse;
		if (totalImpulse > kxScalar(0))
		{
			row.m_lowerLimit = -(row.m_friction * totalImpulse);
			row.m_upperLimit = row.m_friction * totalImpulse;
			resolveVelocityRow(solverBodies[row.m_solverBodyIdA], solverBodies[row.m_solverBodyIdB], row,
							   row.m_lowerLimit, row.m_upperLimit);
		}
	}
	return kxScalar(0);
}

void kxSequentialImpulseConstraintSolver::solveGroupCacheFriendlySplitImpulseIterations(
	kxCollisionObject** /*bodies*/, int /*numBodies*/, kxPersistentManifold** /*manifoldPtr*/, int /*numManifolds*/,
	kxTypedConstraint** /*constraints*/, int /*numConstraints*/, const kxContactSolverInfo& infoGlobal,
	kxIDebugDraw* /*debugDrawer*/, kxStackAlloc* /*stackAlloc*/)
{
	if (!infoGlobal.m_splitImpulse)
		return;
	for (int iteration = 0; iteration < infoGlobal.m_numIterations; iteration++)
	{
		for (int j = 0; j < m_tmpSolverContactConstraintPool.size(); j++)
		{
			const kxSolverConstraint& row = m_tmpSolverContactConstraintPool[j];
			m_numSplitImpulseRecoveries += resolveSplitPenetrationImpulseCacheFriendly(
				m_solverBodies[row.m_solverBodyIdA], m_solverBodies[row.m_solverBodyIdB],
				m_splitVelocities[row.m_solverBodyIdA], m_splitVelocities[row.m_solverBodyIdB], row,
				m_contactRowSplit[j]);
		}
	}
}

kxScalar kxSequentialImpulseConstraintSolver::solveGroupCacheFriendlyIterations(
	kxCollisionObject** bodies, int numBodies, kxPersistentManifold** manifoldPtr, int numManifolds,
	kxTypedConstraint** constraints, int numConstraints, const kxContactSolverInfo& infoGlobal,
	kxIDebugDraw* debugDrawer, kxStackAlloc* stackAlloc)
{
	solveGroupCacheFriendlySplitImpulseIterations(bodies, numBodies, manifoldPtr, numManifolds, constraints,
												  numConstraints, infoGlobal, debugDrawer, stackAlloc);
	const int maxIterations = m_maxOverrideNumSolverIterations > infoGlobal.m_numIterations
								  ? m_maxOverrideNumSolverIterations
								  : infoGlobal.m_numIterations;
	for (int iteration = 0; iteration < maxIterations; iteration++)
		solveSingleIteration(iteration, bodies, numBodies, manifoldPtr, numManifolds, constraints, numConstraints,
							 infoGlobal, debugDrawer, stackAlloc);
	return kxScalar(0);
}

void kxSequentialImpulseConstraintSolver::writeBackContactImpulses(int first, int end,
																   const kxContactSolverInfo& infoGlobal)
{
	const bool frictionWarmstarting = (infoGlobal.m_solverMode & USE_FRICTION_WARMSTARTING) != 0;
	const bool twoDirections = (infoGlobal.m_solverMode & USE_2_FRICTION_DIRECTIONS) != 0;
	for (int j = first; j < end; j++)
	{
		const kxSolverConstraint& row = m_tmpSolverContactConstraintPool[j];
		kxManifoldPoint* pt = m_contactRowPoints[j];
		pt->m_appliedImpulse = row.m_appliedImpulse;
		if (frictionWarmstarting)
		{
			pt->m_appliedImpulseLateral1 =
				m_tmpSolverContactFrictionConstraintPool[row.m_frictionIndex + frictionRowOffset(1, twoDirections)]
					.m_appliedImpulse;
			if (twoDirections)
				pt->m_appliedImpulseLateral2 =
					m_tmpSolverContactFrictionConstraintPool[row.m_frictionIndex + frictionRowOffset(2, twoDirections)]
						.m_appliedImpulse;
		}
	}
}

void kxSequentialImpulseConstraintSolver::writeBackJointsAndBodies(kxCollisionObject** bodies, int numBodies,
																   const kxContactSolverInfo& infoGlobal)
{
	for (int j = 0; j < m_tmpSolverNonContactConstraintPool.size(); j++)
	{
		const kxSolverConstraint& row = m_tmpSolverNonContactConstraintPool[j];
		kxTypedConstraint* constraint = m_jointRowOwners[j];
		constraint->internalSetAppliedImpulse(row.m_appliedImpulse);
		if (kxFabs(row.m_appliedImpulse) >= constraint->getBreakingImpulseThreshold())
			constraint->setEnabled(false);
	}

	// The rigid bodies' own solver fields get the solve's outcome.
	for (int i = 1; i < m_solverBodies.size(); i++)
	{
		kxRigidBody* body = m_solverBodyOwners[i];
		body->internalGetDeltaLinearVelocity() = m_solverBodies[i].m_deltaLinearVelocity;
		body->internalGetDeltaAngularVelocity() = m_solverBodies[i].m_deltaAngularVelocity;
		if (infoGlobal.m_splitImpulse)
		{
			body->internalGetPushVelocity() = m_splitVelocities[i].m_pushVelocity;
			body->internalGetTurnVelocity() = m_splitVelocities[i].m_turnVelocity;
		}
	}

	for (int i = 0; i < numBodies; i++)
	{
		kxRigidBody* body = kxRigidBody::upcast(bodies[i]);
		if (!body)
			continue;
		if (infoGlobal.m_splitImpulse)
		{
			body->internalWritebackVelocity(infoGlobal.m_timeStep);
		}
		else if (body->getInvMass() != kxScalar(0))
		{
			body->setLinearVelocity(body->getLinearVelocity() + body->internalGetDeltaLinearVelocity());
			body->setAngularVelocity(body->getAngularVelocity() + body->internalGetDeltaAngularVelocity());
		}
	}

	for (int i = m_solverBodies.size() - 1; i > 0; i--)
		m_solverBodyOwners[i]->setCompanionId(m_ownerCompanionIds[i]);

	m_tmpSolverContactConstraintPool.resize(0);
	m_tmpSolverNonContactConstraintPool.resize(0);
	m_tmpSolverContactFrictionConstraintPool.resize(0);
}

kxScalar kxSequentialImpulseConstraintSolver::solveGroupCacheFriendlyFinish(
	kxCollisionObject** bodies, int numBodies, kxPersistentManifold** /*manifoldPtr*/, int /*numManifolds*/,
	kxTypedConstraint** /*constraints*/, int /*numConstraints*/, const kxContactSolverInfo& infoGlobal,
	kxIDebugDraw* /*debugDrawer*/, kxStackAlloc* /*stackAlloc*/)
{
	writeBackContactImpulses(0, m_tmpSolverContactConstraintPool.size(), infoGlobal);
	writeBackJointsAndBodies(bodies, numBodies, infoGlobal);
	return kxScalar(0);
}

void kxSequentialImpulseConstraintSolver::solveGroupStages(kxCollisionObject** bodies, int numBodies,
														   kxPersistentManifold** manifoldPtr, int numManifolds,
														   kxTypedConstraint** constraints, int numConstraints,
														   const kxContactSolverInfo& infoGlobal)
{
	// Without rows there is nothing to solve and no velocity to write back.
	if (numManifolds + numConstraints == 0)
		return;
	solveGroupCacheFriendlySetup(bodies, numBodies, manifoldPtr, numManifolds, constraints, numConstraints, infoGlobal,
								 nullptr, nullptr);
	solveGroupCacheFriendlyIterations(bodies, numBodies, manifoldPtr, numManifolds, constraints, numConstraints,
									  infoGlobal, nullptr, nullptr);
	solveGroupCacheFriendlyFinish(bodies, numBodies, manifoldPtr, numManifolds, constraints, numConstraints, infoGlobal,
								  nullptr, nullptr);
}

int kxSequentialImpulseConstraintSolver::takeSplitImpulseRecoveries()
{
	const int recoveries = m_numSplitImpulseRecoveries;
	m_numSplitImpulseRecoveries = 0;
	return recoveries;
}

kxScalar kxSequentialImpulseConstraintSolver::solveGroup(kxCollisionObject** bodies, int numBodies,
														 kxPersistentManifold** manifoldPtr, int numManifolds,
														 kxTypedConstraint** constraints, int numConstraints,
														 const kxContactSolverInfo& infoGlobal,
														 kxIDebugDraw* debugDrawer, kxStackAlloc* stackAlloc,
														 kxDispatcher* /*dispatcher*/)
{
	KX_PROFILE("solveGroup");
	if (numManifolds + numConstraints == 0)
		return kxScalar(0);
	{
		KX_PROFILE("solveGroupCacheFriendlySetup");
		solveGroupCacheFriendlySetup(bodies, numBodies, manifoldPtr, numManifolds, constraints, numConstraints,
									 infoGlobal, debugDrawer, stackAlloc);
	}
	{
		KX_PROFILE("solveGroupCacheFriendlyIterations");
		solveGroupCacheFriendlyIterations(bodies, numBodies, manifoldPtr, numManifolds, constraints, numConstraints,
										  infoGlobal, debugDrawer, stackAlloc);
	}
	solveGroupCacheFriendlyFinish(bodies, numBodies, manifoldPtr, numManifolds, constraints, numConstraints, infoGlobal,
								  debugDrawer, stackAlloc);
	gNumSplitImpulseRecoveries += takeSplitImpulseRecoveries();
	return kxScalar(0);
}
