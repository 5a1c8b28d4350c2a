#include <gtest/gtest.h>

#include "dynamics/JointRowFixture.h"
#include "dynamics/kxGeneric6DofConstraint.h"
#include "foundation/kxDefaultSerializer.h"
#include "foundation/kxRecordingDebugDraw.h"

#include <cmath>
#include <cstring>
#include "support/GeometryTestSupport.h"

namespace
{
kxRigidBody makeBody(kxScalar mass, const kxTransform& start)
{
	kxRigidBodyConstructionInfo info(mass, nullptr, nullptr, kxVector3(0.4f, 0.4f, 0.4f));
	info.m_startWorldTransform = start;
	return kxRigidBody(info);
}

void lockAll(kxGeneric6DofConstraint& joint)
{
	joint.setLinearLowerLimit(kxVector3(0, 0, 0));
	joint.setLinearUpperLimit(kxVector3(0, 0, 0));
	joint.setAngularLowerLimit(kxVector3(0, 0, 0));
	joint.setAngularUpperLimit(kxVector3(0, 0, 0));
}

kxConstraintInfo1 rowCount(kxGeneric6DofConstraint& joint)
{
	kxConstraintInfo1 info;
	joint.getInfo1(&info);
	return info;
}

// Exposes the mass weighting of the linear rows.
class InspectableJoint : public kxGeneric6DofConstraint
{
public:
	using kxGeneric6DofConstraint::kxGeneric6DofConstraint;
	kxScalar factA() const { return m_factA; }
	kxScalar factB() const { return m_factB; }
	bool hasStaticBody() const { return m_hasStaticBody; }
};
}  // namespace

TEST(kxGeneric6DofConstraintTest, DefaultsOfTheLimitMotors)
{
	kxRotationalLimitMotor rot;
	EXPECT_GT(rot.m_loLimit, rot.m_hiLimit);  // free
	EXPECT_EQ(rot.m_maxMotorForce, 0.1f);
	EXPECT_EQ(rot.m_stopERP, 0.2f);
	EXPECT_EQ(rot.m_currentLimit, 0);
	kxTranslationalLimitMotor lin;
	EXPECT_EQ(lin.m_lowerLimit, kxVector3(0, 0, 0));  // locked
	EXPECT_EQ(lin.m_upperLimit, kxVector3(0, 0, 0));
	EXPECT_EQ(lin.m_stopERP, kxVector3(0.2f, 0.2f, 0.2f));
	EXPECT_EQ(lin.m_restitution, 0.5f);
	EXPECT_FALSE(lin.m_enableMotor[2]);
}

TEST(kxGeneric6DofConstraintTest, LockedGivesSixRowsFreeGivesNone)
{
	kxRigidBody body = makeBody(1.0f, at(kxVector3(0, 3, 0)));
	kxGeneric6DofConstraint joint(body, kxTransform::getIdentity(), false);
	// Frame A starts on frame B.
	EXPECT_EQ(joint.getFrameOffsetA().getOrigin(), kxVector3(0, 3, 0));

	lockAll(joint);
	kxConstraintInfo1 info = rowCount(joint);
	EXPECT_EQ(info.m_numConstraintRows, 6);
	EXPECT_EQ(info.nub, 0);

	joint.setLinearLowerLimit(kxVector3(1, 1, 1));
	joint.setLinearUpperLimit(kxVector3(-1, -1, -1));
	joint.setAngularLowerLimit(kxVector3(1, 1, 1));
	joint.setAngularUpperLimit(kxVector3(-1, -1, -1));
	info = rowCount(joint);
	EXPECT_EQ(info.m_numConstraintRows, 0);
	EXPECT_EQ(info.nub, 6);

	// A range that contains the current pose costs nothing either.
	joint.setLinearLowerLimit(kxVector3(-1, -1, -1));
	joint.setLinearUpperLimit(kxVector3(1, 1, 1));
	joint.setAngularLowerLimit(kxVector3(-1, -1, -1));
	joint.setAngularUpperLimit(kxVector3(1, 1, 1));
	EXPECT_EQ(rowCount(joint).m_numConstraintRows, 0);
	// A motor adds its row.
	joint.getRotationalLimitMotor(1)->m_enableMotor = true;
	joint.getTranslationalLimitMotor()->m_enableMotor[0] = true;
	EXPECT_EQ(rowCount(joint).m_numConstraintRows, 2);

	joint.m_useSolveConstraintObsolete = true;
	info = rowCount(joint);
	EXPECT_EQ(info.m_numConstraintRows, 0);
	EXPECT_EQ(info.nub, 0);
}

TEST(kxGeneric6DofConstraintTest, AngularLimitTakesTheNearerTurn)
{
	struct Case
	{
		kxScalar angle, lo, hi;
		int limit;
		kxScalar position, error;
	};
	const Case cases[] = {
		// The upper limit is nearer on the circle (2.5 against 2.78).
		{3.0f, -0.5f, 0.5f, 2, 3.0f, 2.5f},
		// The lower limit is nearer (0.78 against 2.5): the angle is taken a turn lower.
		{3.0f, -2.5f, 0.5f, 1, 3.0f - KX_2_PI, 3.0f - KX_2_PI + 2.5f},
		{-3.0f, -0.5f, 0.5f, 1, -3.0f, -2.5f},
		{0.2f, -0.5f, 0.5f, 0, 0.2f, 0.0f},
		{0.0f, 0.0f, 0.0f, 1, 0.0f, 0.0f},   // locked and on its value: still held
		{0.3f, 1.0f, -1.0f, 0, 0.3f, 0.0f},  // free
	};
	for (const Case& c : cases)
	{
		kxRotationalLimitMotor motor;
		motor.m_loLimit = c.lo;
		motor.m_hiLimit = c.hi;
		EXPECT_EQ(motor.testLimitValue(c.angle), c.limit) << c.angle << " in [" << c.lo << ", " << c.hi << "]";
		EXPECT_NEAR(motor.m_currentPosition, c.position, 1e-5f);
		if (c.limit != 0)
		{
			EXPECT_NEAR(motor.m_currentLimitError, c.error, 1e-5f);
		}
	}
	EXPECT_NEAR(3.0f - KX_2_PI + 2.5f, -0.78f, 0.01f);
}

TEST(kxGeneric6DofConstraintTest, TranslationalLimitCodesAreReversed)
{
	kxTranslationalLimitMotor lin;
	lin.m_lowerLimit = kxVector3(-1, -1, 1);
	lin.m_upperLimit = kxVector3(1, 1, -1);
	EXPECT_EQ(lin.testLimitValue(0, -1.5f), 2);  // below the lower limit
	EXPECT_NEAR(lin.m_currentLimitError[0], -0.5f, 1e-6f);
	EXPECT_EQ(lin.testLimitValue(1, 1.25f), 1);  // above the upper limit
	EXPECT_NEAR(lin.m_currentLimitError[1], 0.25f, 1e-6f);
	EXPECT_EQ(lin.testLimitValue(1, 0.5f), 0);
	EXPECT_EQ(lin.m_currentLimitError[1], 0.0f);
	EXPECT_EQ(lin.testLimitValue(2, 7.0f), 0);  // free
	EXPECT_TRUE(lin.isLimited(0));
	EXPECT_FALSE(lin.isLimited(2));
}

TEST(kxGeneric6DofConstraintTest, ParamsPerCoordinate)
{
	kxRigidBody body = makeBody(1.0f, at(kxVector3(0, 0, 0)));
	kxGeneric6DofConstraint joint(body, kxTransform::getIdentity(), false);
	for (int axis = 0; axis < 6; axis++)
	{
		joint.setParam(STOP_CFM, 0.8f, axis);
		joint.setParam(STOP_ERP, 0.1f, axis);
		joint.setParam(CFM, 0.05f, axis);
	}
	for (int axis = 0; axis < 6; axis++)
	{
		EXPECT_EQ(joint.getParam(STOP_CFM, axis), 0.8f) << axis;
		EXPECT_EQ(joint.getParam(STOP_ERP, axis), 0.1f) << axis;
		EXPECT_EQ(joint.getParam(CFM, axis), 0.05f) << axis;
		EXPECT_EQ(joint.getParam(ERP, axis), 0.0f) << axis;
	}
	EXPECT_EQ(joint.getRotationalLimitMotor(2)->m_stopCFM, 0.8f);
	EXPECT_EQ(joint.getTranslationalLimitMotor()->m_stopERP[1], 0.1f);

	// ERP and axes outside 0..5 change nothing and read as 0.
	joint.setParam(ERP, 0.9f, 0);
	joint.setParam(STOP_ERP, 0.9f, 6);
	joint.setParam(STOP_ERP, 0.9f, -1);
	EXPECT_EQ(joint.getParam(STOP_ERP, 0), 0.1f);
	EXPECT_EQ(joint.getParam(3, 7), 0.0f);
	EXPECT_EQ(joint.getParam(STOP_ERP, -1), 0.0f);
}

TEST(kxGeneric6DofConstraintTest, MassWeightingWithAStaticBody)
{
	kxRigidBody ground = makeBody(0.0f, at(kxVector3(0, 0, 0)));
	kxRigidBody box = makeBody(2.0f, at(kxVector3(0, 1, 0)));
	InspectableJoint staticA(ground, box, kxTransform::getIdentity(), kxTransform::getIdentity(), true);
	EXPECT_EQ(staticA.factA(), 1.0f);
	EXPECT_EQ(staticA.factB(), 0.0f);
	EXPECT_TRUE(staticA.hasStaticBody());

	kxRigidBody light = makeBody(1.0f, at(kxVector3(0, 0, 0)));
	kxRigidBody heavy = makeBody(3.0f, at(kxVector3(0, 1, 0)));
	InspectableJoint dynamic(light, heavy, kxTransform::getIdentity(), kxTransform::getIdentity(), true);
	EXPECT_NEAR(dynamic.factA(), 0.25f, 1e-6f);  // (1/3) / (1 + 1/3)
	EXPECT_NEAR(dynamic.factB(), 0.75f, 1e-6f);
	EXPECT_FALSE(dynamic.hasStaticBody());

	// The anchor sits on the heavier side in proportion to the inverse masses.
	dynamic.calcAnchorPos();
	EXPECT_NEAR(dynamic.getAnchorPos().y(), 0.25f, 1e-6f);
	staticA.calcAnchorPos();
	EXPECT_NEAR(staticA.getAnchorPos().y(), 1.0f, 1e-6f);  // all on the moving body's frame
}

TEST(kxGeneric6DofConstraintTest, RowOrderFollowsTheFrameOffsetSwitch)
{
	// Frame B's origin is 0.1 m above frame A and turned 0.2 rad about x.
	kxRigidBody body = makeBody(1.0f, at(kxVector3(0, 0.1f, 0), kxQuaternion(kxVector3(1, 0, 0), 0.2f)));
	kxGeneric6DofConstraint joint(body, kxTransform::getIdentity(), false);
	joint.setFrames(kxTransform::getIdentity(), kxTransform::getIdentity());  // frame A at the world origin
	lockAll(joint);
	JointRowSettings settings;
	settings.globalCfm = 0.01f;

	std::vector<kxSolverConstraint> rows;
	fillJointRows(joint, rows, settings);
	ASSERT_EQ(rows.size(), 6u);
	for (int i = 0; i < 3; i++)
	{
		// Angular rows first: no linear part, axis on A, its negation on B.
		const kxSolverConstraint& r = rows[size_t(i)];
		EXPECT_EQ(r.m_contactNormal, kxVector3(0, 0, 0)) << "row " << i;
		EXPECT_EQ(r.m_relpos1CrossNormal, joint.getAxis(i)) << "row " << i;
		EXPECT_EQ(r.m_relpos2CrossNormal, -joint.getAxis(i)) << "row " << i;
		// Linear rows after them, along frame A's axes, bilateral because locked.
		const kxSolverConstraint& l = rows[size_t(i) + 3];
		EXPECT_EQ(l.m_contactNormal, joint.getCalculatedTransformA().getBasis().getColumn(i)) << "row " << i + 3;
		EXPECT_EQ(l.m_lowerLimit, -3.4028235e38f);
		EXPECT_EQ(l.m_upperLimit, 3.4028235e38f);
		// Stop CFM not set by the application: the world's first-row value.
		EXPECT_EQ(l.m_cfm, 0.01f);
	}
	// Errors: the y offset as a velocity, the x turn with the rotational sign.
	EXPECT_NEAR(rows[4].m_rhs, 60.0f * 0.2f * 0.1f, 1e-4f);
	EXPECT_NEAR(rows[3].m_rhs, 0.0f, 1e-5f);
	EXPECT_NEAR(rows[0].m_rhs, -60.0f * 0.2f * joint.getAngle(0), 1e-4f);
	EXPECT_NEAR(std::fabs(joint.getAngle(0)), 0.2f, 1e-5f);

	joint.setUseFrameOffset(false);
	fillJointRows(joint, rows, settings);
	ASSERT_EQ(rows.size(), 6u);
	for (int i = 0; i < 3; i++)
	{
		EXPECT_EQ(rows[size_t(i)].m_contactNormal, joint.getCalculatedTransformA().getBasis().getColumn(i));
		EXPECT_EQ(rows[size_t(i) + 3].m_relpos1CrossNormal, joint.getAxis(i));
	}
	// Without the offset the lever arm is frame B's origin from each body: here
	// body A is the fixed body at the world origin, body B sits on frame B.
	const kxVector3 frameB = joint.getCalculatedTransformB().getOrigin();
	EXPECT_EQ(rows[0].m_relpos1CrossNormal, frameB.cross(kxVector3(1, 0, 0)));
	EXPECT_EQ(rows[0].m_relpos2CrossNormal, kxVector3(0, 0, 0));
}

TEST(kxGeneric6DofConstraintTest, OwnStopValuesApplyToTheirCoordinateOnly)
{
	kxRigidBody body = makeBody(1.0f, at(kxVector3(0, 0.1f, 0)));
	kxGeneric6DofConstraint joint(body, kxTransform::getIdentity(), false);
	joint.setFrames(kxTransform::getIdentity(), kxTransform::getIdentity());
	lockAll(joint);
	joint.setParam(STOP_CFM, 0.8f, 3);  // angle 0: the first row
	joint.setParam(STOP_ERP, 0.1f, 1);  // y translation: row 4
	JointRowSettings settings;
	settings.globalCfm = 0.01f;
	std::vector<kxSolverConstraint> rows;
	fillJointRows(joint, rows, settings);
	ASSERT_EQ(rows.size(), 6u);
	EXPECT_EQ(rows[0].m_cfm, 0.8f);
	for (size_t i = 1; i < 6; i++)
		EXPECT_EQ(rows[i].m_cfm, 0.01f) << "row " << i;
	EXPECT_NEAR(rows[4].m_rhs, 60.0f * 0.1f * 0.1f, 1e-4f);
	// Values taken from the world are kept in the motors.
	EXPECT_EQ(joint.getRotationalLimitMotor(1)->m_stopCFM, 0.01f);
	EXPECT_EQ(joint.getRotationalLimitMotor(0)->m_stopCFM, 0.8f);
}

TEST(kxGeneric6DofConstraintTest, RangeLimitsPushOneWayOnly)
{
	// x translation past its upper limit, y translation below its lower one.
	kxRigidBody body = makeBody(1.0f, at(kxVector3(2, -2, 0)));
	kxGeneric6DofConstraint joint(body, kxTransform::getIdentity(), false);
	joint.setFrames(kxTransform::getIdentity(), kxTransform::getIdentity());
	joint.setLinearLowerLimit(kxVector3(-1, -1, 1));
	joint.setLinearUpperLimit(kxVector3(1, 1, -1));
	std::vector<kxSolverConstraint> rows;
	fillJointRows(joint, rows);
	ASSERT_EQ(rows.size(), 2u);
	EXPECT_EQ(rows[0].m_lowerLimit, 0.0f);  // above the upper limit (code 1)
	EXPECT_EQ(rows[0].m_upperLimit, 3.4028235e38f);
	EXPECT_NEAR(rows[0].m_rhs, 60.0f * 0.2f * 1.0f, 1e-4f);
	EXPECT_EQ(rows[1].m_lowerLimit, -3.4028235e38f);  // below the lower limit (code 2)
	EXPECT_EQ(rows[1].m_upperLimit, 0.0f);
	EXPECT_NEAR(rows[1].m_rhs, -60.0f * 0.2f * 1.0f, 1e-4f);
}

TEST(kxGeneric6DofConstraintTest, LockedJointHoldsFrameBOnFrameA)
{
	kxRigidBody body = makeBody(1.0f, at(kxVector3(0, 2, 0)));
	body.setGravity(kxVector3(0, -10, 0));
	// Frame B half a metre beside the centre: gravity also pulls it round.
	kxGeneric6DofConstraint joint(body, at(kxVector3(0.5f, 0, 0)), false);
	lockAll(joint);
	const kxVector3 anchor = joint.getCalculatedTransformA().getOrigin();
	for (int step = 0; step < 60; step++)
		stepJoint(joint);
	joint.calculateTransforms();
	EXPECT_LT((joint.getCalculatedTransformB().getOrigin() - anchor).length(), 1e-3f);
	for (int i = 0; i < 3; i++)
		EXPECT_LT(std::fabs(joint.getAngle(i)), 1e-3f) << "angle " << i;
}

TEST(kxGeneric6DofConstraintTest, AxesStayUnitAtAMiddleAngleOfNinetyDegrees)
{
	// B turned a quarter turn about y, given exactly: B's x lies along A's
	// z, so the middle axis of the X-Y-Z decomposition is not fixed by them.
	kxRigidBody a = makeBody(1.0f, at(kxVector3(0, 2, 0)));
	kxRigidBody b = makeBody(1.0f, kxTransform(kxMatrix3x3(0, 0, -1, 0, 1, 0, 1, 0, 0), kxVector3(0, 2, 0)));
	kxGeneric6DofConstraint joint(a, b, kxTransform::getIdentity(), kxTransform::getIdentity(), true);
	joint.setLimit(3, -0.5f, 0.5f);
	joint.setLimit(5, -0.5f, 0.5f);
	joint.calculateTransforms();
	const kxVector3 bX = joint.getCalculatedTransformB().getBasis().getColumn(0);
	const kxVector3 aZ = joint.getCalculatedTransformA().getBasis().getColumn(2);
	ASSERT_EQ(bX, aZ);
	EXPECT_NEAR(std::fabs(joint.getAngle(1)), KX_HALF_PI, 1e-6f);
	for (int i = 0; i < 3; i++)
		EXPECT_NEAR(joint.getAxis(i).length(), 1.0f, 1e-6f) << "axis " << i;
	// The rows still turn each body about axes across the decomposition's.
	EXPECT_NEAR(joint.getAxis(1).dot(bX), 0.0f, 1e-6f);
	EXPECT_NEAR(joint.getAxis(0).dot(aZ), 0.0f, 1e-6f);
	EXPECT_NEAR(joint.getAxis(2).dot(bX), 0.0f, 1e-6f);

	for (int step = 0; step < 10; step++)
		stepJoint(joint);
	for (const kxRigidBody* body : {&a, &b})
	{
		EXPECT_TRUE(std::isfinite(body->getCenterOfMassPosition().length2()));
		EXPECT_TRUE(std::isfinite(body->getAngularVelocity().length2()));
	}
}

TEST(kxGeneric6DofConstraintTest, LimitsStopMotionAtTheirBounds)
{
	// Falls freely within y in [-1, 1] of frame A, then rests on the lower bound.
	kxRigidBody body = makeBody(1.0f, at(kxVector3(0, 0, 0)));
	body.setGravity(kxVector3(0, -10, 0));
	kxGeneric6DofConstraint slider(body, kxTransform::getIdentity(), false);
	slider.setLinearLowerLimit(kxVector3(0, -1, 0));
	slider.setLinearUpperLimit(kxVector3(0, 1, 0));
	slider.setAngularLowerLimit(kxVector3(0, 0, 0));
	slider.setAngularUpperLimit(kxVector3(0, 0, 0));
	for (int step = 0; step < 120; step++)
		stepJoint(slider);
	EXPECT_NEAR(body.getWorldTransform().getOrigin().y(), -1.0f, 0.02f);
	EXPECT_NEAR(body.getLinearVelocity().y(), 0.0f, 0.05f);

	// Spins about x into the end of angle 0's range: it passes the bound by at
	// most one step, is then pushed back inside and no longer turns into it.
	kxRigidBody wheel = makeBody(1.0f, at(kxVector3(0, 0, 0)));
	kxGeneric6DofConstraint hinge(wheel, kxTransform::getIdentity(), false);
	hinge.setLimit(3, -0.5f, 0.5f);
	hinge.setLimit(4, 0.0f, 0.0f);
	hinge.setLimit(5, 0.0f, 0.0f);
	const kxScalar spin = 2.7f;  // does not land exactly on the bound
	wheel.setAngularVelocity(kxVector3(spin, 0, 0));
	kxScalar worst = 0.0f;
	for (int step = 0; step < 60; step++)
	{
		stepJoint(hinge);
		hinge.calculateTransforms();
		worst = kxMax(worst, std::fabs(hinge.getAngle(0)));
	}
	EXPECT_GT(worst, 0.5f);
	EXPECT_LT(worst, 0.5f + spin / 60.0f + 1e-4f);
	EXPECT_LE(std::fabs(hinge.getAngle(0)), 0.5f);
	EXPECT_LE(wheel.getAngularVelocity().x() * spin, 0.0f);
	EXPECT_NEAR(wheel.getWorldTransform().getOrigin().length(), 0.0f, 1e-3f);
}

TEST(kxGeneric6DofConstraintTest, DebugDrawingFollowsTheModeBits)
{
	kxRigidBody body = makeBody(1.0f, at(kxVector3(0, 0, 0)));
	kxGeneric6DofConstraint joint(body, kxTransform::getIdentity(), false);
	joint.setAngularLowerLimit(kxVector3(-0.5f, -0.5f, -0.5f));
	joint.setAngularUpperLimit(kxVector3(0.5f, 0.5f, 0.5f));

	kxRecordingDebugDraw drawer(0);
	joint.debugDraw(&drawer);
	EXPECT_EQ(drawer.lineCount(), 0);

	// Two frames of three axes each, as long as the draw size.
	drawer.setDebugMode(kxIDebugDraw::DRAW_CONSTRAINTS);
	joint.debugDraw(&drawer);
	ASSERT_EQ(drawer.lineCount(), 6);
	for (int i = 0; i < 6; i++)
	{
		const kxRecordingDebugDraw::Line& l = drawer.lines()[i];
		EXPECT_NEAR((l.to - l.from).length(), 0.3f, 1e-5f);
	}

	drawer.clear();
	drawer.setDebugMode(kxIDebugDraw::DRAW_CONSTRAINT_LIMITS);
	joint.debugDraw(&drawer);
	EXPECT_GT(drawer.lineCount(), 12);  // sphere patch, arc and the 12-edge box
	for (int i = 0; i < drawer.lineCount(); i++)
		EXPECT_EQ(drawer.lines()[i].color, kxVector3(0, 0, 0));

	drawer.clear();
	drawer.setDebugMode(kxIDebugDraw::DRAW_CONSTRAINTS | kxIDebugDraw::DRAW_CONSTRAINT_LIMITS);
	joint.setDbgDrawSize(0.0f);
	joint.debugDraw(&drawer);
	EXPECT_EQ(drawer.lineCount(), 0);
}

TEST(kxGeneric6DofConstraintTest, SnapshotRecord)
{
	kxRigidBody a = makeBody(1.0f, at(kxVector3(0, 0, 0)));
	kxRigidBody b = makeBody(1.0f, at(kxVector3(0, 1, 0)));
	kxGeneric6DofConstraint joint(a, b, at(kxVector3(0, 0.5f, 0)), at(kxVector3(0, -0.5f, 0)), true);
	joint.setLinearLowerLimit(kxVector3(-1, -2, -3));
	joint.setLinearUpperLimit(kxVector3(1, 2, 3));
	joint.setAngularLowerLimit(kxVector3(-0.1f, -0.2f, -0.3f));
	joint.setAngularUpperLimit(kxVector3(0.1f, 0.2f, 0.3f));
	kxDefaultSerializer serializer(1 << 16);
	serializer.startSerialization();

	ASSERT_EQ(joint.calculateSerializeBufferSize(), 252);
	kxGeneric6DofConstraintData rec;
	EXPECT_STREQ(joint.serialize(&rec, &serializer), "kxGeneric6DofConstraintData");
	EXPECT_EQ(rec.m_typeConstraintData.m_objectType, int(D6_CONSTRAINT_TYPE));
	EXPECT_EQ(rec.m_typeConstraintData.m_rbB, serializer.getUniquePointer(&b));
	EXPECT_EQ(rec.m_rbAFrame.m_origin.m_floats[1], 0.5f);
	EXPECT_EQ(rec.m_rbBFrame.m_origin.m_floats[1], -0.5f);
	EXPECT_EQ(rec.m_linearUpperLimit.m_floats[2], 3.0f);
	EXPECT_EQ(rec.m_linearLowerLimit.m_floats[1], -2.0f);
	EXPECT_EQ(rec.m_angularUpperLimit.m_floats[2], 0.3f);
	EXPECT_EQ(rec.m_angularLowerLimit.m_floats[0], -0.1f);
	EXPECT_EQ(rec.m_useLinearReferenceFrameA, 1);
	EXPECT_EQ(rec.m_useOffsetForConstraintFrame, 1);
}
