#ifndef JOINT_ROW_FIXTURE_H
#define JOINT_ROW_FIXTURE_H

// Test fixture: the joint side of the constraint solver in miniature. It lays
// out joint rows in a record with the solver row's field list (so the stride
// is whatever this host makes of it, never a hard-coded count), lets a joint
// fill them through getInfo1/getInfo2, and can run plain projected
// Gauss-Seidel steps on them to check that the rows hold the joint together.

#include <vector>

#include "dynamics/kxRigidBody.h"
#include "dynamics/kxTypedConstraint.h"

struct StandInRow
{
	kxVector3 m_relpos1CrossNormal; // angular Jacobian on A
	kxVector3 m_contactNormal;      // linear Jacobian on A
	kxVector3 m_relpos2CrossNormal; // angular Jacobian on B
	kxVector3 m_angularComponentA;
	kxVector3 m_angularComponentB;
	float m_appliedPushImpulse;
	float m_appliedImpulse;
	float m_friction;
	float m_jacDiagABInv;
	int m_overrideNumSolverIterations;
	int m_frictionIndex;
	kxRigidBody* m_solverBodyA;
	kxRigidBody* m_solverBodyB;
	void* m_originalContactPoint;
	float m_rhs;
	float m_cfm;
	float m_lowerLimit;
	float m_upperLimit;
	float m_rhsPenetration;
};
static_assert(sizeof(StandInRow) % sizeof(float) == 0, "rows are addressed in floats");

struct JointRowSettings
{
	kxScalar timeStep = 1.0f / 60.0f;
	kxScalar erp = 0.2f;
	kxScalar globalCfm = 0.0f;
	kxScalar damping = 1.0f;
	int numIterations = 10;
};

// Asks the joint for its rows and lets it fill them; returns the damping the
// joint left in the info. Rows start zeroed with unbounded limits, and the
// first row's CFM is the global one, as the solver prepares them.
inline kxScalar fillJointRows(kxTypedConstraint& joint, std::vector<StandInRow>& rows,
                              const JointRowSettings& settings = JointRowSettings())
{
	kxConstraintInfo1 info1;
	joint.getInfo1(&info1);
	rows.assign(size_t(info1.m_numConstraintRows), StandInRow());
	for (StandInRow& r : rows)
	{
		r = StandInRow();
		r.m_lowerLimit = -KX_INFINITY;
		r.m_upperLimit = KX_INFINITY;
		r.m_solverBodyA = &joint.getRigidBodyA();
		r.m_solverBodyB = &joint.getRigidBodyB();
	}
	if (rows.empty())
		return settings.damping;
	rows[0].m_cfm = settings.globalCfm;

	kxConstraintInfo2 info2;
	info2.fps = 1.0f / settings.timeStep;
	info2.erp = settings.erp;
	info2.m_J1linearAxis = rows[0].m_contactNormal.getFloatPtr();
	info2.m_J1angularAxis = rows[0].m_relpos1CrossNormal.getFloatPtr();
	info2.m_J2linearAxis = nullptr;
	info2.m_J2angularAxis = rows[0].m_relpos2CrossNormal.getFloatPtr();
	info2.rowskip = int(sizeof(StandInRow) / sizeof(float));
	info2.m_constraintError = &rows[0].m_rhs;
	info2.cfm = &rows[0].m_cfm;
	info2.m_lowerLimit = &rows[0].m_lowerLimit;
	info2.m_upperLimit = &rows[0].m_upperLimit;
	info2.findex = nullptr;
	info2.m_numIterations = settings.numIterations;
	info2.m_damping = settings.damping;
	joint.getInfo2(&info2);
	return info2.m_damping;
}

// One simulation step of the joint's two bodies under their gravity: forces
// into velocities, joint rows solved on the velocities, poses integrated.
inline void stepJoint(kxTypedConstraint& joint, const JointRowSettings& settings = JointRowSettings())
{
	kxRigidBody* bodies[2] = {&joint.getRigidBodyA(), &joint.getRigidBodyB()};
	for (kxRigidBody* b : bodies)
	{
		b->applyGravity();
		b->integrateVelocities(settings.timeStep);
		b->clearForces();
		b->internalGetDeltaLinearVelocity().setZero();
		b->internalGetDeltaAngularVelocity().setZero();
		b->internalGetPushVelocity().setZero();
		b->internalGetTurnVelocity().setZero();
	}

	std::vector<StandInRow> rows;
	const kxScalar damping = fillJointRows(joint, rows, settings);
	for (StandInRow& r : rows)
	{
		kxRigidBody& a = *r.m_solverBodyA;
		kxRigidBody& b = *r.m_solverBodyB;
		const kxVector3& n = r.m_contactNormal;
		r.m_angularComponentA = (a.getInvInertiaTensorWorld() * r.m_relpos1CrossNormal) * a.getAngularFactor();
		r.m_angularComponentB = (b.getInvInertiaTensorWorld() * r.m_relpos2CrossNormal) * b.getAngularFactor();
		const kxScalar denom = a.getInvMass() * n.dot(n) + r.m_relpos1CrossNormal.dot(a.getInvInertiaTensorWorld() * r.m_relpos1CrossNormal) +
		                       b.getInvMass() * n.dot(n) + r.m_relpos2CrossNormal.dot(b.getInvInertiaTensorWorld() * r.m_relpos2CrossNormal);
		r.m_jacDiagABInv = 1.0f / denom;
		const kxScalar vrel = n.dot(a.getLinearVelocity()) + r.m_relpos1CrossNormal.dot(a.getAngularVelocity()) -
		                      n.dot(b.getLinearVelocity()) + r.m_relpos2CrossNormal.dot(b.getAngularVelocity());
		r.m_rhs = r.m_rhs * r.m_jacDiagABInv - vrel * damping * r.m_jacDiagABInv;
	}

	for (int it = 0; it < settings.numIterations; it++)
	{
		for (StandInRow& r : rows)
		{
			kxRigidBody& a = *r.m_solverBodyA;
			kxRigidBody& b = *r.m_solverBodyB;
			const kxVector3& n = r.m_contactNormal;
			kxScalar delta = r.m_rhs - r.m_appliedImpulse * r.m_cfm;
			delta -= (n.dot(a.internalGetDeltaLinearVelocity()) + r.m_relpos1CrossNormal.dot(a.internalGetDeltaAngularVelocity())) * r.m_jacDiagABInv;
			delta -= (-n.dot(b.internalGetDeltaLinearVelocity()) + r.m_relpos2CrossNormal.dot(b.internalGetDeltaAngularVelocity())) * r.m_jacDiagABInv;
			const kxScalar sum = r.m_appliedImpulse + delta;
			if (sum < r.m_lowerLimit)
			{
				delta = r.m_lowerLimit - r.m_appliedImpulse;
				r.m_appliedImpulse = r.m_lowerLimit;
			}
			else if (sum > r.m_upperLimit)
			{
				delta = r.m_upperLimit - r.m_appliedImpulse;
				r.m_appliedImpulse = r.m_upperLimit;
			}
			else
			{
				r.m_appliedImpulse = sum;
			}
			a.internalApplyImpulse(n * a.internalGetInvMass(), r.m_angularComponentA, delta);
			b.internalApplyImpulse(-n * b.internalGetInvMass(), r.m_angularComponentB, delta);
		}
	}

	for (kxRigidBody* b : bodies)
	{
		if (b->isStaticObject())
			continue;
		b->internalWritebackVelocity(settings.timeStep);
		kxTransform predicted;
		b->predictIntegratedTransform(settings.timeStep, predicted);
		b->proceedToTransform(predicted);
	}
}

#endif
