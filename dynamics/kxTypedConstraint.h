#ifndef KX_TYPED_CONSTRAINT_H
#define KX_TYPED_CONSTRAINT_H

// Base of every joint between two rigid bodies. A joint describes itself to
// the constraint solver as rows: getInfo1 reports how many rows it needs this
// step, getInfo2 fills their Jacobians, errors, mixing and impulse limits into
// the solver's row records.

#include "foundation/kxAlignedObjectArray.h"
#include "foundation/kxScalar.h"

class kxRigidBody;
class kxSerializer;
struct kxSolverConstraint;

enum kxTypedConstraintType
{
	POINT2POINT_CONSTRAINT_TYPE = 3,
	HINGE_CONSTRAINT_TYPE,
	CONETWIST_CONSTRAINT_TYPE,
	D6_CONSTRAINT_TYPE,
	SLIDER_CONSTRAINT_TYPE,
	CONTACT_CONSTRAINT_TYPE,
	D6_SPRING_CONSTRAINT_TYPE
};

// Parameter numbers of setParam/getParam; axis -1 means the whole joint.
enum kxConstraintParams
{
	ERP = 1,
	STOP_ERP,
	CFM,
	STOP_CFM
};

// Row count a joint asks for this step; nub counts the coordinates left unconstrained.
struct kxConstraintInfo1
{
	int m_numConstraintRows;
	int nub;
};

// What the solver hands to getInfo2: pointers to the first row's fields.
// Row k of each array starts k * rowskip floats further on. rowskip is set by
// the solver from the size of its row record; joints only read it.
struct kxConstraintInfo2
{
	kxScalar fps;  // 1 / time step
	kxScalar erp;  // the world's error reduction
	kxScalar* m_J1linearAxis;
	kxScalar* m_J1angularAxis;
	kxScalar* m_J2linearAxis;  // null: B's linear Jacobian is the negation of A's
	kxScalar* m_J2angularAxis;
	int rowskip;
	kxScalar* m_constraintError;
	kxScalar* cfm;
	kxScalar* m_lowerLimit;
	kxScalar* m_upperLimit;
	int* findex;  // always null; nothing reads it
	int m_numIterations;
	// The world's joint damping; a joint may replace it for its own rows.
	kxScalar m_damping;
};

class kxTypedConstraint
{
public:
	KX_DECLARE_ALIGNED_ALLOCATOR()

protected:
	int m_objectType;
	int m_userConstraintType;
	int m_userConstraintId;
	// A solve whose row impulse reaches this in magnitude disables the joint.
	kxScalar m_breakingImpulseThreshold;
	bool m_isEnabled;
	bool m_needsFeedback;
	// > 0: the joint's rows take part in this many solver iterations.
	int m_overrideNumSolverIterations;
	kxRigidBody& m_rbA;
	kxRigidBody& m_rbB;
	kxScalar m_appliedImpulse;
	// Size of the drawn joint frames; <= 0 disables drawing.
	kxScalar m_dbgDrawSize;

public:
	// A joint with one body uses the shared fixed body as body B.
	kxTypedConstraint(kxTypedConstraintType type, kxRigidBody& rbA);
	kxTypedConstraint(kxTypedConstraintType type, kxRigidBody& rbA, kxRigidBody& rbB);

	virtual ~kxTypedConstraint() {}
	// Legacy preparation, called by the solver for every joint during setup.
	virtual void buildJacobian() {}
	// Not called by the row-based solver.
	virtual void setupSolverConstraint(kxAlignedObjectArray<kxSolverConstraint>& rows, kxRigidBody& solverBodyA,
									   kxRigidBody& solverBodyB, kxScalar timeStep)
	{
		(void)rows;
		(void)solverBodyA;
		(void)solverBodyB;
		(void)timeStep;
	}
	virtual void getInfo1(kxConstraintInfo1* info) = 0;
	virtual void getInfo2(kxConstraintInfo2* info) = 0;
	// Called once per solver iteration; joints that solve by rows do nothing.
	virtual void solveConstraintObsolete(kxRigidBody& bodyA, kxRigidBody& bodyB, kxScalar timeStep)
	{
		(void)bodyA;
		(void)bodyB;
		(void)timeStep;
	}
	virtual void setParam(int num, kxScalar value, int axis = -1) = 0;
	virtual kxScalar getParam(int num, int axis = -1) const = 0;
	virtual int calculateSerializeBufferSize() const;
	// Fills the joint's snapshot record and returns its record type name.
	virtual const char* serialize(void* dataBuffer, kxSerializer* serializer) const;

	// The shared immovable body of one-body joints: mass 0, no shape, no
	// motion state; every call resets it to zero mass and inertia.
	static kxRigidBody& getFixedBody();

	// Fraction (0..1) of a motor's velocity step vel / timeFact that may be
	// applied at pos without carrying the coordinate past [lowLim, uppLim]:
	// 0 at a locked coordinate, 1 for a free one.
	kxScalar getMotorFactor(kxScalar pos, kxScalar lowLim, kxScalar uppLim, kxScalar vel, kxScalar timeFact) const;

	const kxRigidBody& getRigidBodyA() const { return m_rbA; }
	const kxRigidBody& getRigidBodyB() const { return m_rbB; }
	kxRigidBody& getRigidBodyA() { return m_rbA; }
	kxRigidBody& getRigidBodyB() { return m_rbB; }

	bool isEnabled() const { return m_isEnabled; }
	void setEnabled(bool enabled) { m_isEnabled = enabled; }
	kxScalar getBreakingImpulseThreshold() const { return m_breakingImpulseThreshold; }
	void setBreakingImpulseThreshold(kxScalar threshold) { m_breakingImpulseThreshold = threshold; }
	int getOverrideNumSolverIterations() const { return m_overrideNumSolverIterations; }
	void setOverrideNumSolverIterations(int overrideNumIterations)
	{
		m_overrideNumSolverIterations = overrideNumIterations;
	}
	kxScalar getAppliedImpulse() const { return m_appliedImpulse; }
	void internalSetAppliedImpulse(kxScalar appliedImpulse) { m_appliedImpulse = appliedImpulse; }
	kxScalar getDbgDrawSize() const { return m_dbgDrawSize; }
	void setDbgDrawSize(kxScalar dbgDrawSize) { m_dbgDrawSize = dbgDrawSize; }
	bool needsFeedback() const { return m_needsFeedback; }
	void enableFeedback(bool needsFeedback) { m_needsFeedback = needsFeedback; }
	kxTypedConstraintType getConstraintType() const { return kxTypedConstraintType(m_objectType); }
	int getUserConstraintType() const { return m_userConstraintType; }
	void setUserConstraintType(int userConstraintType) { m_userConstraintType = userConstraintType; }
	int getUserConstraintId() const { return m_userConstraintId; }
	void setUserConstraintId(int uid) { m_userConstraintId = uid; }
};

#endif
