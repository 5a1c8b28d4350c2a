#ifndef JOINT_ROW_FIXTURE_H
#define JOINT_ROW_FIXTURE_H

// Test fixture: lets a joint fill its rows into a real array of solver row
// records (so the stride is whatever this host makes of the record, never a
// hard-coded count), the way the constraint solver prepares them, and steps
// a joint's two bodies with the solver to check that the rows hold the joint
// together.

#include <vector>

#include "dynamics/kxContactSolverInfo.h"
#include "dynamics/kxRigidBody.h"
#include "dynamics/kxSequentialImpulseConstraintSolver.h"
#include "dynamics/kxSolverConstraint.h"
#include "dynamics/kxTypedConstraint.h"

struct JointRowSettings
{
	kxScalar timeStep = 1.0f / 60.0f;
	kxScalar erp = 0.2f;
	kxScalar globalCfm = 0.0f;
	kxScalar damping = 1.0f;
	int numIterations = 10;
};

// Body indices the rows are prepared with; a joint must leave them alone.
const int kJointRowBodyIdA = 1;
const int kJointRowBodyIdB = 2;

// Asks the joint for its rows and lets it fill them; returns the damping the
// joint left in the info. Rows start zeroed with unbounded limits, and the
// first row's CFM is the global one, as the solver prepares them.
inline kxScalar fillJointRows(kxTypedConstraint& joint, std::vector<kxSolverConstraint>& rows,
							  const JointRowSettings& settings = JointRowSettings())
{
	kxConstraintInfo1 info1;
	joint.getInfo1(&info1);
	rows.assign(size_t(info1.m_numConstraintRows), kxSolverConstraint());
	for (kxSolverConstraint& r : rows)
	{
		r.m_lowerLimit = -KX_INFINITY;
		r.m_upperLimit = KX_INFINITY;
		r.m_solverBodyIdA = kJointRowBodyIdA;
		r.m_solverBodyIdB = kJointRowBodyIdB;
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
	info2.rowskip = kxSolverConstraintRowSkip;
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
// into velocities, the joint solved on the velocities by the solver, poses
// integrated.
inline void stepJoint(kxTypedConstraint& joint, const JointRowSettings& settings = JointRowSettings())
{
	kxRigidBody* bodies[2] = {&joint.getRigidBodyA(), &joint.getRigidBodyB()};
	for (kxRigidBody* b : bodies)
	{
		b->applyGravity();
		b->integrateVelocities(settings.timeStep);
		b->clearForces();
	}

	kxContactSolverInfo info;
	info.m_timeStep = settings.timeStep;
	info.m_erp = settings.erp;
	info.m_globalCfm = settings.globalCfm;
	info.m_damping = settings.damping;
	info.m_numIterations = settings.numIterations;
	kxCollisionObject* objects[2] = {bodies[0], bodies[1]};
	kxTypedConstraint* joints[1] = {&joint};
	kxSequentialImpulseConstraintSolver solver;
	solver.solveGroup(objects, 2, nullptr, 0, joints, 1, info, nullptr, nullptr, nullptr);

	for (kxRigidBody* b : bodies)
	{
		if (b->isStaticObject())
			continue;
		kxTransform predicted;
		b->predictIntegratedTransform(settings.timeStep, predicted);
		b->proceedToTransform(predicted);
	}
}

#endif
