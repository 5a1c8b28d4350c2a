#ifndef KX_POINT2POINT_CONSTRAINT_H
#define KX_POINT2POINT_CONSTRAINT_H

// Ball-socket joint: keeps a point fixed in body A at a point fixed in body B
// (three linear rows). Used by the application to drag picked bodies.

#include "dynamics/kxTypedConstraint.h"
#include "foundation/kxTransform.h"
#include "foundation/kxVector3.h"

struct kxConstraintSetting
{
	// Set by the application; the row-based solve does not read it.
	kxScalar m_tau;
	// Replaces the world's joint damping for this joint's rows.
	kxScalar m_damping;
	// > 0 bounds every row impulse to [-clamp, clamp]; 0 means unbounded.
	kxScalar m_impulseClamp;

	kxConstraintSetting() : m_tau(kxScalar(0.3)), m_damping(kxScalar(1.0)), m_impulseClamp(kxScalar(0)) {}
};

// Bits of kxPoint2PointConstraint::m_flags.
enum kxPoint2PointFlags
{
	KX_P2P_FLAGS_ERP = 1,  // own ERP set
	KX_P2P_FLAGS_CFM = 2   // own CFM set
};

class kxPoint2PointConstraint : public kxTypedConstraint
{
protected:
	kxVector3 m_pivotInA;  // in body A's frame
	kxVector3 m_pivotInB;  // in body B's frame
	int m_flags;
	kxScalar m_erp;
	kxScalar m_cfm;

public:
	KX_DECLARE_ALIGNED_ALLOCATOR()

	// True makes the joint report no rows.
	bool m_useSolveConstraintObsolete;
	kxConstraintSetting m_setting;

	kxPoint2PointConstraint(kxRigidBody& rbA, kxRigidBody& rbB, const kxVector3& pivotInA, const kxVector3& pivotInB);
	// One body: B is the fixed body and the pivot is held where it now is in the world.
	kxPoint2PointConstraint(kxRigidBody& rbA, const kxVector3& pivotInA);

	// Resets the applied impulse.
	void buildJacobian() override;
	void getInfo1(kxConstraintInfo1* info) override;
	void getInfo2(kxConstraintInfo2* info) override;
	// Only axis -1 is accepted: ERP/STOP_ERP set the joint's own error
	// reduction, CFM/STOP_CFM its own mixing.
	void setParam(int num, kxScalar value, int axis = -1) override;
	kxScalar getParam(int num, int axis = -1) const override;
	int calculateSerializeBufferSize() const override;
	const char* serialize(void* dataBuffer, kxSerializer* serializer) const override;

	void getInfo1NonVirtual(kxConstraintInfo1* info);
	void getInfo2NonVirtual(kxConstraintInfo2* info, const kxTransform& body0Trans, const kxTransform& body1Trans);
	void updateRHS(kxScalar timeStep) { (void)timeStep; }

	void setPivotA(const kxVector3& pivotA) { m_pivotInA = pivotA; }
	void setPivotB(const kxVector3& pivotB) { m_pivotInB = pivotB; }
	const kxVector3& getPivotInA() const { return m_pivotInA; }
	const kxVector3& getPivotInB() const { return m_pivotInB; }
	int getFlags() const { return m_flags; }
};

#endif
