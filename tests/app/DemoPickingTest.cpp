// Picking, dragging, shooting, body creation, scene reset and the End key of
// the demo framework, on a real dynamics world and without a window.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "DemoTestApp.h"
#include "dynamics/kxDefaultMotionState.h"
#include "dynamics/kxGeneric6DofConstraint.h"
#include "dynamics/kxPoint2PointConstraint.h"
#include "foundation/kxQuaternion.h"

namespace
{
const int kLeft = 0;
const int kRight = 2;
const int kPress = 0;
const int kRelease = 1;
const int kCentreX = DemoTestApp::kWidth / 2;
const int kCentreY = DemoTestApp::kHeight / 2;

const kxScalar kTwentyDegrees = kxRadians(20);

kxTransform at(const kxVector3& origin) { return kxTransform(kxQuaternion::getIdentity(), origin); }

bool isFinite(const kxVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

// The default camera (15 from the origin, 20 degrees up, on the -z side)
// over a resting unit box (half extents 1) at the origin and a static
// ground slab whose top is at y = -1.
class PickingTest : public ::testing::Test
{
protected:
	DemoTestApp app;
	kxRigidBody* ground = nullptr;
	kxRigidBody* box = nullptr;

	void SetUp() override
	{
		ground = app.addBox(0, kxVector3(20, 1, 20), at(kxVector3(0, -2, 0)));
		box = app.addBox(1, kxVector3(1, 1, 1), at(kxVector3(0, 0, 0)));
		use6Dof = false;
	}
	void TearDown() override { use6Dof = false; }

	kxDynamicsWorld* world() { return app.getDynamicsWorld(); }
	void click(int button, int state, int x = kCentreX, int y = kCentreY) { app.mouseFunc(button, state, x, y); }
	int numBodies() { return world()->getNumCollisionObjects(); }
	kxRigidBody* lastBody() { return kxRigidBody::upcast(world()->getCollisionObjectArray()[numBodies() - 1]); }
};
}  // namespace

TEST_F(PickingTest, RayThroughTheBoxPicksItAtTheHitPoint)
{
	click(kLeft, kPress);

	ASSERT_EQ(pickedBody, box);
	ASSERT_NE(app.pickConstraint(), nullptr);
	EXPECT_EQ(world()->getNumConstraints(), 1);
	EXPECT_EQ(app.pickConstraint()->getConstraintType(), POINT2POINT_CONSTRAINT_TYPE);
	EXPECT_EQ(box->getActivationState(), DISABLE_DEACTIVATION);
	EXPECT_TRUE(use6Dof);

	// The centre ray runs from the eye to the origin and meets the box's
	// near face z = -1 at height tan 20 degrees, 1 / cos 20 from the origin.
	EXPECT_NEAR(gHitPos.x(), 0, 1e-3f);
	EXPECT_NEAR(gHitPos.y(), std::tan(kTwentyDegrees), 1e-2f);
	EXPECT_NEAR(gHitPos.z(), -1, 1e-2f);
	EXPECT_NEAR(gOldPickingDist, 15 - 1 / std::cos(kTwentyDegrees), 1e-2f);
	EXPECT_NEAR((gOldPickingPos - app.getRayTo(kCentreX, kCentreY)).length(), 0, 1e-3f);

	// The joint holds the hit point, given in the box's frame, at the same
	// point of the fixed world, with the weak settings of a mouse pick.
	kxPoint2PointConstraint* p2p = static_cast<kxPoint2PointConstraint*>(app.pickConstraint());
	EXPECT_EQ(&p2p->getRigidBodyA(), box);
	EXPECT_NEAR((p2p->getPivotInA() - gHitPos).length(), 0, 1e-5f);
	EXPECT_NEAR((p2p->getPivotInB() - gHitPos).length(), 0, 1e-5f);
	EXPECT_FLOAT_EQ(p2p->m_setting.m_impulseClamp, 30);
	EXPECT_FLOAT_EQ(p2p->m_setting.m_tau, 0.001f);
}

TEST_F(PickingTest, ClicksOnTheStaticGroundOrOnNothingPickNothing)
{
	// Near the bottom of the window the ray meets the ground in front of the box.
	int x, y;
	app.pixelOf(kxVector3(0, -1, -9), x, y);
	click(kLeft, kPress, x, y);
	EXPECT_EQ(pickedBody, nullptr);
	EXPECT_EQ(app.pickConstraint(), nullptr);
	EXPECT_FALSE(use6Dof);

	click(kLeft, kPress, kCentreX, 2);  // the sky
	EXPECT_EQ(pickedBody, nullptr);
	EXPECT_EQ(world()->getNumConstraints(), 0);
	EXPECT_FALSE(use6Dof);
	EXPECT_EQ(numBodies(), 2);
}

TEST_F(PickingTest, JointTypesAlternateAndReleaseReactivatesTheBody)
{
	click(kLeft, kPress);
	EXPECT_EQ(app.pickConstraint()->getConstraintType(), POINT2POINT_CONSTRAINT_TYPE);
	click(kLeft, kRelease);
	EXPECT_EQ(app.pickConstraint(), nullptr);
	EXPECT_EQ(pickedBody, nullptr);
	EXPECT_EQ(world()->getNumConstraints(), 0);
	EXPECT_EQ(box->getActivationState(), ACTIVE);
	EXPECT_EQ(box->getDeactivationTime(), 0);

	click(kLeft, kPress);
	ASSERT_EQ(app.pickConstraint()->getConstraintType(), D6_CONSTRAINT_TYPE);
	kxGeneric6DofConstraint* dof6 = static_cast<kxGeneric6DofConstraint*>(app.pickConstraint());
	EXPECT_EQ(&dof6->getRigidBodyB(), box);
	EXPECT_NEAR((dof6->getFrameOffsetB().getOrigin() - gHitPos).length(), 0, 1e-5f);
	EXPECT_NEAR((dof6->getFrameOffsetA().getOrigin() - gHitPos).length(), 0, 1e-5f);
	// All six coordinates locked at zero.
	kxVector3 lower, upper;
	dof6->getLinearLowerLimit(lower);
	dof6->getLinearUpperLimit(upper);
	EXPECT_EQ(lower.length() + upper.length(), 0);
	for (int axis = 0; axis < 3; ++axis)
	{
		EXPECT_EQ(dof6->getRotationalLimitMotor(axis)->m_loLimit, 0);
		EXPECT_EQ(dof6->getRotationalLimitMotor(axis)->m_hiLimit, 0);
	}
	for (int axis = 0; axis < 6; ++axis)
	{
		EXPECT_FLOAT_EQ(dof6->getParam(STOP_CFM, axis), 0.8f);
		EXPECT_FLOAT_EQ(dof6->getParam(STOP_ERP, axis), 0.1f);
	}
	click(kLeft, kRelease);

	click(kLeft, kPress);
	EXPECT_EQ(app.pickConstraint()->getConstraintType(), POINT2POINT_CONSTRAINT_TYPE);
}

TEST_F(PickingTest, NewPickWhileHoldingFirstReleasesTheOldOne)
{
	kxRigidBody* other = app.addBox(1, kxVector3(1, 1, 1), at(kxVector3(4, 0, 0)));
	click(kLeft, kPress);
	ASSERT_EQ(pickedBody, box);

	// The release of the first pick never arrived.
	int x, y;
	app.pixelOf(kxVector3(4, 0, -1), x, y);
	click(kLeft, kPress, x, y);
	ASSERT_EQ(pickedBody, other);
	EXPECT_EQ(world()->getNumConstraints(), 1);
	EXPECT_EQ(&world()->getConstraint(0)->getRigidBodyB(), other);
	EXPECT_EQ(box->getActivationState(), ACTIVE);
	EXPECT_EQ(other->getActivationState(), DISABLE_DEACTIVATION);
}

TEST_F(PickingTest, DraggingKeepsTheAnchorAtThePickingDistanceFromTheEye)
{
	for (int pick = 0; pick < 2; ++pick)  // point-to-point, then six-degree-of-freedom
	{
		click(kLeft, kPress);
		const kxScalar distance = gOldPickingDist;
		for (int x : {330, 420, 639})  // the last one well past the box's edge
		{
			app.mouseMotionFunc(x, 200);
			kxTypedConstraint* c = app.pickConstraint();
			const kxVector3 anchor = c->getConstraintType() == D6_CONSTRAINT_TYPE
										 ? static_cast<kxGeneric6DofConstraint*>(c)->getFrameOffsetA().getOrigin()
										 : static_cast<kxPoint2PointConstraint*>(c)->getPivotInB();
			const kxVector3 eye = app.getCameraPosition();
			EXPECT_NEAR((anchor - eye).length(), distance, 1e-3f);
			// On the new screen ray.
			const kxVector3 ray = (app.getRayTo(x, 200) - eye).normalized();
			EXPECT_NEAR((anchor - eye).normalized().dot(ray), 1, 1e-6f);
		}
		click(kLeft, kRelease);
	}
}

TEST_F(PickingTest, OrthographicDragMovesTheAnchorAcrossTheView)
{
	app.setOrtho(true);
	click(kLeft, kPress);
	ASSERT_EQ(pickedBody, box);
	// Orthographic rays run along +z from z = -100: the hit is on the face z = -1.
	EXPECT_NEAR(gHitPos.z(), -1, 1e-2f);
	EXPECT_NEAR(gOldPickingDist, 99, 1e-2f);

	app.mouseMotionFunc(400, 300);
	const kxVector3 rayTo = app.getRayTo(400, 300);
	const kxVector3 anchor = static_cast<kxPoint2PointConstraint*>(app.pickConstraint())->getPivotInB();
	EXPECT_FLOAT_EQ(anchor.x(), rayTo.x());
	EXPECT_FLOAT_EQ(anchor.y(), rayTo.y());
	EXPECT_NEAR(anchor.z(), gHitPos.z(), 1e-6f);
}

TEST_F(PickingTest, DraggedBodyFollowsThePointer)
{
	click(kLeft, kPress);
	const kxVector3 grabbed = gHitPos;
	// Up and to the right: 2 units higher and 3 to the side, at the same eye distance.
	int x, y;
	app.pixelOf(grabbed + kxVector3(-3, 2, 0), x, y);
	app.mouseMotionFunc(x, y);
	const kxVector3 anchor = static_cast<kxPoint2PointConstraint*>(app.pickConstraint())->getPivotInB();
	app.step(120);
	const kxVector3 held =
		box->getCenterOfMassTransform() * static_cast<kxPoint2PointConstraint*>(app.pickConstraint())->getPivotInA();
	EXPECT_LT((held - anchor).length(), 0.2f) << "the grabbed point did not reach the pointer";
	EXPECT_GT(box->getCenterOfMassPosition().y(), 1);
	EXPECT_EQ(box->getActivationState(), DISABLE_DEACTIVATION);
}

TEST_F(PickingTest, ShotBoxesLeaveTheEyeAlongTheRayAtTheShootSpeed)
{
	click(kRight, kPress);
	ASSERT_EQ(numBodies(), 3);
	kxRigidBody* shot = lastBody();
	const kxVector3 eye = app.getCameraPosition();
	const kxVector3 along = (app.getRayTo(kCentreX, kCentreY) - eye).normalized();
	EXPECT_NEAR((shot->getCenterOfMassPosition() - eye).length(), 0, 1e-5f);
	EXPECT_NEAR((shot->getLinearVelocity() - along * 40).length(), 0, 1e-3f);
	EXPECT_EQ(shot->getAngularVelocity().length(), 0);
	EXPECT_FLOAT_EQ(shot->getInvMass(), 1);
	EXPECT_FLOAT_EQ(shot->getCcdMotionThreshold(), 0.5f);
	EXPECT_FLOAT_EQ(shot->getCcdSweptSphereRadius(), 0.9f);
	EXPECT_EQ(shot->getCollisionShape()->getShapeType(), SHAPE_BOX);
	EXPECT_EQ(pickedBody, nullptr);

	// Two '+' presses: 60; the framework's '.' key shoots too.
	app.keyboardCallback('+', 0, 0);
	app.keyboardCallback('+', 0, 0);
	app.keyboardCallback('.', kCentreX, kCentreY);
	ASSERT_EQ(numBodies(), 4);
	EXPECT_NEAR(lastBody()->getLinearVelocity().length(), 60, 1e-3f);
	// Every shot shares the one shoot box shape.
	EXPECT_EQ(lastBody()->getCollisionShape(), shot->getCollisionShape());
}

TEST_F(PickingTest, EyeOnTheTargetGivesFiniteRaysAndShots)
{
	app.setCameraDistance(0);
	app.updateCamera();
	EXPECT_TRUE(isFinite(app.getRayTo(kCentreX, kCentreY)));
	click(kRight, kPress);
	ASSERT_EQ(numBodies(), 3);
	EXPECT_TRUE(isFinite(lastBody()->getLinearVelocity()));
	EXPECT_NEAR(lastBody()->getLinearVelocity().length(), 40, 1e-3f);

	// Nowhere to shoot towards: nothing is fired.
	app.shootBox(app.getCameraPosition());
	EXPECT_EQ(numBodies(), 3);
}

TEST_F(PickingTest, LocalCreateRigidBodyWithMassZeroMakesAStaticBodyInTheWorld)
{
	kxRigidBody* fixed = app.addBox(0, kxVector3(1, 1, 1), at(kxVector3(5, 5, 5)));
	EXPECT_TRUE(fixed->isStaticObject());
	EXPECT_EQ(fixed->getInvMass(), 0);
	EXPECT_EQ(fixed->getInvInertiaDiagLocal().length(), 0);
	ASSERT_NE(fixed->getMotionState(), nullptr);
	EXPECT_EQ(lastBody(), fixed);
	EXPECT_EQ(fixed->getContactProcessingThreshold(), KX_LARGE_FLOAT);
	kxTransform t;
	fixed->getMotionState()->getWorldTransform(t);
	EXPECT_EQ(t.getOrigin().x(), 5);

	// A unit box of mass 1: inertia (2^2 + 2^2) / 12 = 2/3 about every axis.
	EXPECT_NEAR(box->getInvInertiaDiagLocal().x(), 1.5f, 1e-4f);

	DemoTestApp noWorld(false);
	kxBoxShape shape(kxVector3(1, 1, 1));
	EXPECT_EQ(noWorld.localCreateRigidBody(1, at(kxVector3(0, 0, 0)), &shape), nullptr);
	noWorld.mouseFunc(kLeft, kPress, kCentreX, kCentreY);
	noWorld.mouseFunc(kRight, kPress, kCentreX, kCentreY);
	noWorld.clientResetScene();
	EXPECT_EQ(pickedBody, nullptr);
}

TEST_F(PickingTest, ResetPutsBodiesBackAndReleasesThePick)
{
	click(kLeft, kPress);
	box->setCenterOfMassTransform(at(kxVector3(3, 4, 5)));
	box->setLinearVelocity(kxVector3(1, 2, 3));
	box->setAngularVelocity(kxVector3(0, 1, 0));
	gNumClampedCcdMotions = 7;

	app.keyboardCallback(' ', 0, 0);
	EXPECT_EQ(app.pickConstraint(), nullptr);
	EXPECT_EQ(world()->getNumConstraints(), 0);
	EXPECT_EQ(gNumClampedCcdMotions, 0);
	EXPECT_EQ(box->getCenterOfMassPosition().length(), 0);
	EXPECT_EQ(box->getLinearVelocity().length(), 0);
	EXPECT_EQ(box->getAngularVelocity().length(), 0);
	EXPECT_EQ(box->getActivationState(), ACTIVE);
	kxTransform shown;
	box->getMotionState()->getWorldTransform(shown);
	EXPECT_EQ(shown.getOrigin().length(), 0);
}

TEST_F(PickingTest, EndRemovesTheNewestBodyButNeverTheGroundOrOtherObjects)
{
	kxRigidBody* second = app.addBox(1, kxVector3(1, 1, 1), at(kxVector3(4, 0, 0)));
	// A collision object that is no rigid body (as a fluid is) sits last.
	app.addPlainObject(at(kxVector3(-4, 0, 0)));
	// A joint between the two boxes goes with either of them.
	kxPoint2PointConstraint* joint =
		new kxPoint2PointConstraint(*box, *second, kxVector3(2, 0, 0), kxVector3(-2, 0, 0));
	world()->addConstraint(joint);
	click(kLeft, kPress);
	ASSERT_EQ(pickedBody, box);

	app.removeLastBody();  // the second box, with the joint
	EXPECT_EQ(numBodies(), 3);
	EXPECT_EQ(world()->getNumConstraints(), 1);
	EXPECT_EQ(world()->getConstraint(0), app.pickConstraint());

	app.removeLastBody();  // the held box: the pick lets go first
	EXPECT_EQ(numBodies(), 2);
	EXPECT_EQ(pickedBody, nullptr);
	EXPECT_EQ(app.pickConstraint(), nullptr);
	EXPECT_EQ(world()->getNumConstraints(), 0);
	click(kLeft, kRelease);

	app.removeLastBody();  // only the ground and the plain object are left
	app.removeLastBody();
	EXPECT_EQ(numBodies(), 2);
	EXPECT_EQ(world()->getCollisionObjectArray()[0], ground);
}

TEST_F(PickingTest, SnapshotKeyWritesTheWorldFileAndSaysSo)
{
	char dir[] = "/tmp/demo-snapshot-XXXXXX";
	ASSERT_NE(mkdtemp(dir), nullptr);
	char previous[4096];
	ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
	ASSERT_EQ(chdir(dir), 0);

	app.keyboardCallback('=', 0, 0);
	const std::string written = app.getMessage();
	FILE* file = fopen("testFile.quokka", "rb");
	char header[13] = {0};
	const size_t got = file ? fread(header, 1, 12, file) : 0;
	long size = 0;
	if (file)
	{
		fseek(file, 0, SEEK_END);
		size = ftell(file);
		fclose(file);
	}
	remove("testFile.quokka");

	// Where the file cannot be made (a directory of that name), the message
	// says so and why.
	ASSERT_EQ(mkdir("testFile.quokka", 0700), 0);
	app.keyboardCallback('=', 0, 0);
	const std::string failed = app.getMessage();
	rmdir("testFile.quokka");
	ASSERT_EQ(chdir(previous), 0);
	rmdir(dir);

	ASSERT_EQ(got, 12u);
	EXPECT_EQ(std::string(header), "QUOKKAf_v280");
	// Whole kilobytes, rounded up.
	EXPECT_EQ(written, "snapshot written: testFile.quokka (" + std::to_string((size + 1023) / 1024) + " KB)");
	EXPECT_EQ(failed.rfind("snapshot not written: testFile.quokka (", 0), 0u) << failed;
	EXPECT_GT(failed.size(), std::string("snapshot not written: testFile.quokka ()").size()) << failed;
}
