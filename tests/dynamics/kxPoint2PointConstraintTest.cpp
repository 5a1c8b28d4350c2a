#include <gtest/gtest.h>

#include "dynamics/JointRowFixture.h"
#include "dynamics/kxPoint2PointConstraint.h"
#include "foundation/kxDefaultSerializer.h"

#include <cstring>

namespace
{
kxRigidBody makeBody(kxScalar mass, const kxVector3& origin)
{
	kxRigidBodyConstructionInfo info(mass, nullptr, nullptr, kxVector3(0.4f, 0.4f, 0.4f));
	info.m_startWorldTransform.setOrigin(origin);
	return kxRigidBody(info);
}
}  // namespace

TEST(kxTypedConstraintTest, MotorFactorCases)
{
	kxRigidBody body(1.0f, nullptr, nullptr);
	kxPoint2PointConstraint joint(body, kxVector3(0, 0, 0));
	struct Case
	{
		kxScalar pos, lo, hi, vel, timeFact, expected;
	};
	const Case cases[] = {
		{0.5f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f},    // no velocity: nothing to apply
		{0.95f, 0.0f, 1.0f, 0.1f, 1.0f, 0.5f},   // half the step fits before the upper limit
		{0.5f, 0.0f, 1.0f, 0.1f, 1.0f, 1.0f},    // far from the limit
		{1.5f, 0.0f, 1.0f, 0.1f, 1.0f, 0.0f},    // already past the upper limit
		{0.05f, 0.0f, 1.0f, -0.1f, 1.0f, 0.5f},  // mirrored at the lower limit
		{-0.5f, 0.0f, 1.0f, -0.1f, 1.0f, 0.0f},  // already below the lower limit
		{0.5f, 1.0f, 0.0f, 0.1f, 1.0f, 1.0f},    // free coordinate
		{0.5f, 0.5f, 0.5f, 0.1f, 1.0f, 0.0f},    // locked coordinate
		{0.95f, 0.0f, 1.0f, 0.2f, 2.0f, 0.5f},   // the step is vel / timeFact
	};
	for (const Case& c : cases)
		EXPECT_NEAR(joint.getMotorFactor(c.pos, c.lo, c.hi, c.vel, c.timeFact), c.expected, 1e-6f)
			<< c.pos << " in [" << c.lo << ", " << c.hi << "] vel " << c.vel;
}

TEST(kxTypedConstraintTest, DefaultsAndFixedBody)
{
	kxRigidBody body(1.0f, nullptr, nullptr);
	kxPoint2PointConstraint joint(body, kxVector3(0, 0, 0));
	EXPECT_EQ(joint.getConstraintType(), POINT2POINT_CONSTRAINT_TYPE);
	EXPECT_EQ(joint.getUserConstraintType(), -1);
	EXPECT_EQ(joint.getUserConstraintId(), -1);
	EXPECT_EQ(joint.getBreakingImpulseThreshold(), 3.4028235e38f);
	EXPECT_TRUE(joint.isEnabled());
	EXPECT_EQ(joint.getOverrideNumSolverIterations(), -1);
	EXPECT_EQ(joint.getAppliedImpulse(), 0.0f);
	EXPECT_EQ(joint.getDbgDrawSize(), 0.3f);

	// One-body joints share one immovable body, reset on every request.
	kxRigidBody& fixed = kxTypedConstraint::getFixedBody();
	EXPECT_EQ(&joint.getRigidBodyB(), &fixed);
	fixed.setMassProps(5.0f, kxVector3(1, 1, 1));
	EXPECT_EQ(&kxTypedConstraint::getFixedBody(), &fixed);
	EXPECT_EQ(fixed.getInvMass(), 0.0f);
	EXPECT_EQ(fixed.getInvInertiaDiagLocal(), kxVector3(0, 0, 0));
	EXPECT_TRUE(fixed.isStaticObject());
}

TEST(kxPoint2PointConstraintTest, OneBodyJointPinsThePivotWhereItIs)
{
	kxRigidBody body = makeBody(1.0f, kxVector3(1, 2, 3));
	kxPoint2PointConstraint joint(body, kxVector3(0.5f, 0, 0));
	EXPECT_EQ(joint.getPivotInB(), kxVector3(1.5f, 2, 3));
	EXPECT_EQ(joint.m_setting.m_tau, 0.3f);
	EXPECT_EQ(joint.m_setting.m_damping, 1.0f);
	EXPECT_EQ(joint.m_setting.m_impulseClamp, 0.0f);
}

TEST(kxPoint2PointConstraintTest, ParamsOnlyForTheWholeJoint)
{
	kxRigidBody body(1.0f, nullptr, nullptr);
	kxPoint2PointConstraint joint(body, kxVector3(0, 0, 0));
	// Unset values read as 0, never as leftover memory.
	EXPECT_EQ(joint.getParam(ERP), 0.0f);
	EXPECT_EQ(joint.getParam(CFM), 0.0f);
	EXPECT_EQ(joint.getFlags(), 0);

	joint.setParam(ERP, 0.8f);
	EXPECT_EQ(joint.getParam(ERP), 0.8f);
	EXPECT_EQ(joint.getParam(STOP_ERP), 0.8f);
	joint.setParam(STOP_CFM, 0.25f);
	EXPECT_EQ(joint.getParam(CFM), 0.25f);
	EXPECT_EQ(joint.getFlags(), KX_P2P_FLAGS_ERP | KX_P2P_FLAGS_CFM);

	joint.setParam(ERP, 0.1f, 0);  // a single axis is not accepted
	EXPECT_EQ(joint.getParam(ERP), 0.8f);
	EXPECT_EQ(joint.getParam(ERP, 0), 3.4028235e38f);
	EXPECT_EQ(joint.getParam(7), 3.4028235e38f);
}

TEST(kxPoint2PointConstraintTest, RowCount)
{
	kxRigidBody body(1.0f, nullptr, nullptr);
	kxPoint2PointConstraint joint(body, kxVector3(0, 0, 0));
	kxConstraintInfo1 info;
	joint.getInfo1(&info);
	EXPECT_EQ(info.m_numConstraintRows, 3);
	EXPECT_EQ(info.nub, 3);
	joint.m_useSolveConstraintObsolete = true;
	joint.getInfo1(&info);
	EXPECT_EQ(info.m_numConstraintRows, 0);
	EXPECT_EQ(info.nub, 0);
}

TEST(kxPoint2PointConstraintTest, RowsLandInTheirOwnRecords)
{
	// Pivot offsets a1 = (0, 0, 1) on A and a2 = (0, 1, 0) on B; the world
	// pivots are 0.2 apart along x, 0.1 along y.
	kxRigidBody a = makeBody(1.0f, kxVector3(0, 0, -1));
	kxRigidBody b = makeBody(1.0f, kxVector3(0.2f, -0.9f, 0));
	kxPoint2PointConstraint joint(a, b, kxVector3(0, 0, 1), kxVector3(0, 1, 0));
	joint.m_setting.m_impulseClamp = 30.0f;
	joint.m_setting.m_damping = 0.5f;
	std::vector<kxSolverConstraint> rows;
	JointRowSettings settings;
	settings.globalCfm = 0.125f;
	const kxScalar damping = fillJointRows(joint, rows, settings);
	ASSERT_EQ(rows.size(), 3u);
	EXPECT_EQ(damping, 0.5f);

	const kxVector3 e[3] = {kxVector3(1, 0, 0), kxVector3(0, 1, 0), kxVector3(0, 0, 1)};
	const kxVector3 a1(0, 0, 1), a2(0, 1, 0);
	const kxScalar expectedError[3] = {60.0f * 0.2f * 0.2f, 60.0f * 0.2f * 0.1f, 0.0f};
	for (int i = 0; i < 3; i++)
	{
		EXPECT_EQ(rows[i].m_contactNormal, e[i]) << "row " << i;
		EXPECT_EQ(rows[i].m_relpos1CrossNormal, a1.cross(e[i])) << "row " << i;
		EXPECT_EQ(rows[i].m_relpos2CrossNormal, a2.cross(-e[i])) << "row " << i;
		EXPECT_NEAR(rows[i].m_rhs, expectedError[i], 1e-4f) << "row " << i;
		EXPECT_EQ(rows[i].m_lowerLimit, -30.0f) << "row " << i;
		EXPECT_EQ(rows[i].m_upperLimit, 30.0f) << "row " << i;
		// Fields the joint does not own stay as the solver prepared them.
		EXPECT_EQ(rows[i].m_solverBodyIdA, kJointRowBodyIdA) << "row " << i;
		EXPECT_EQ(rows[i].m_solverBodyIdB, kJointRowBodyIdB) << "row " << i;
		EXPECT_EQ(rows[i].m_appliedImpulse, 0.0f) << "row " << i;
	}
	EXPECT_EQ(rows[0].m_cfm, 0.125f);
	EXPECT_EQ(rows[1].m_cfm, 0.0f);

	// Own ERP and CFM replace the world's for every row.
	joint.setParam(ERP, 0.8f);
	joint.setParam(CFM, 0.5f);
	fillJointRows(joint, rows, settings);
	EXPECT_NEAR(rows[0].m_rhs, 60.0f * 0.8f * 0.2f, 1e-4f);
	for (int i = 0; i < 3; i++)
		EXPECT_EQ(rows[i].m_cfm, 0.5f);
}

TEST(kxPoint2PointConstraintTest, OneBodyJointHoldsItsWorldPivotUnderGravity)
{
	// Hanging 1 m below the pivot: the pivot must stay where it was.
	kxRigidBody body = makeBody(1.0f, kxVector3(0, 0, 0));
	body.setGravity(kxVector3(0, -10, 0));
	kxPoint2PointConstraint joint(body, kxVector3(0, 1, 0));
	const kxVector3 pivot = joint.getPivotInB();
	for (int step = 0; step < 60; step++)
		stepJoint(joint);
	EXPECT_LT((body.getWorldTransform()(joint.getPivotInA()) - pivot).length(), 1e-3f);
}

TEST(kxPoint2PointConstraintTest, PendulumSwingsAroundThePivot)
{
	// Released level with the pivot, the body swings down on a 1 m arm. A
	// velocity-level joint lets the arm stretch slightly while it turns
	// (error reduction pulls it back), hence the centimetre tolerance.
	kxRigidBody body = makeBody(1.0f, kxVector3(0, 0, 0));
	body.setGravity(kxVector3(0, -10, 0));
	kxPoint2PointConstraint joint(body, kxVector3(-1, 0, 0));
	const kxVector3 pivot = joint.getPivotInB();
	for (int step = 0; step < 60; step++)
		stepJoint(joint);
	EXPECT_LT((body.getWorldTransform()(joint.getPivotInA()) - pivot).length(), 1e-2f);
	EXPECT_LT(body.getWorldTransform().getOrigin().y(), -0.5f);
	EXPECT_NEAR((body.getWorldTransform().getOrigin() - pivot).length(), 1.0f, 1e-2f);
}

TEST(kxPoint2PointConstraintTest, SnapshotRecord)
{
	kxRigidBody a = makeBody(1.0f, kxVector3(0, 0, 0));
	kxRigidBody b = makeBody(1.0f, kxVector3(0, 1, 0));
	kxPoint2PointConstraint joint(a, b, kxVector3(0, 0.5f, 0), kxVector3(0, -0.5f, 0));
	joint.setBreakingImpulseThreshold(10.0f);
	joint.internalSetAppliedImpulse(1.5f);
	kxDefaultSerializer serializer(1 << 16);
	serializer.startSerialization();

	ASSERT_EQ(joint.calculateSerializeBufferSize(), 84);
	kxPoint2PointConstraintFloatData rec;
	std::memset(&rec, 0xff, sizeof(rec));
	EXPECT_STREQ(joint.serialize(&rec, &serializer), "kxPoint2PointConstraintFloatData");
	const kxTypedConstraintData& base = rec.m_typeConstraintData;
	EXPECT_EQ(base.m_rbA, serializer.getUniquePointer(&a));
	EXPECT_EQ(base.m_rbB, serializer.getUniquePointer(&b));
	EXPECT_NE(base.m_rbA, base.m_rbB);
	EXPECT_EQ(base.m_name, 0u);
	EXPECT_EQ(base.m_objectType, int(POINT2POINT_CONSTRAINT_TYPE));
	EXPECT_EQ(base.m_userConstraintType, -1);
	EXPECT_EQ(base.m_needsFeedback, 0);
	EXPECT_EQ(base.m_appliedImpulse, 1.5f);
	EXPECT_EQ(base.m_dbgDrawSize, 0.3f);
	EXPECT_EQ(base.m_disableCollisionsBetweenLinkedBodies, 0);
	EXPECT_EQ(base.m_overrideNumSolverIterations, -1);
	EXPECT_EQ(base.m_breakingImpulseThreshold, 10.0f);
	EXPECT_EQ(base.m_isEnabled, 1);
	EXPECT_EQ(rec.m_pivotInA.m_floats[1], 0.5f);
	EXPECT_EQ(rec.m_pivotInB.m_floats[1], -0.5f);

	// Listed in a body's references means collisions between the two are off.
	b.addConstraintRef(&joint);
	joint.serialize(&rec, &serializer);
	EXPECT_EQ(rec.m_typeConstraintData.m_disableCollisionsBetweenLinkedBodies, 1);
}
