#include <gtest/gtest.h>

#include "collision/shapes/kxSphereShape.h"
#include "dynamics/kxDefaultMotionState.h"
#include "dynamics/kxPoint2PointConstraint.h"
#include "dynamics/kxRigidBody.h"
#include "dynamics/kxDiscreteDynamicsWorld.h"
#include "foundation/kxDefaultSerializer.h"
#include "support/kxTestWorld.h"

#include <cstring>

namespace
{
const kxScalar kDt = 1.0f / 60.0f;

kxVector3 zeroVec() { return kxVector3(0, 0, 0); }

// Restores the process-wide sleeping switches after a test changes them.
struct DeactivationGlobalsGuard
{
	kxScalar time = gDeactivationTime;
	bool disabled = gDisableDeactivation;
	~DeactivationGlobalsGuard()
	{
		gDeactivationTime = time;
		gDisableDeactivation = disabled;
	}
};
}  // namespace

TEST(kxRigidBodyTest, FreshBodiesCoastUndampedAndSleepOnlyBelowBothThresholds)
{
	// Bodies with every default, coasting and spinning without gravity. With
	// no damping and no extra low-speed damping they keep their motion
	// exactly, however slow. A body slower than 0.8 m/s and turning slower
	// than 1 rad/s sleeps once it has stayed so for more than 2 s (its island
	// goes to sleep in the step after that and its motion is dropped); a body
	// above either threshold never sleeps.
	DeactivationGlobalsGuard guard;
	struct Case
	{
		kxScalar speed, spin;  // m/s along x, rad/s about y
		bool sleeps;
	};
	const Case cases[] = {
		{0.75f, 0, true},     {0.85f, 0, false},     {0, 0.95f, true},     {0, 1.05f, false},
		{0.75f, 0.95f, true}, {0.85f, 0.95f, false}, {0.02f, 0.02f, true},
	};
	const int numCases = sizeof(cases) / sizeof(cases[0]);
	kxTestWorld t(false);
	t.world()->setGravity(zeroVec());
	kxRigidBody* bodies[numCases];
	for (int n = 0; n < numCases; n++)
	{
		// Ten metres apart: they never meet.
		bodies[n] = t.addSphere(0.5f, 1.0f, kxVector3(0, 0, 10.0f * n));
		bodies[n]->setLinearVelocity(kxVector3(cases[n].speed, 0, 0));
		bodies[n]->setAngularVelocity(kxVector3(0, cases[n].spin, 0));
	}

	int sleptAt[numCases];
	for (int n = 0; n < numCases; n++)
		sleptAt[n] = -1;
	const int steps = 180;
	for (int i = 1; i <= steps; i++)
	{
		t.step(1);
		for (int n = 0; n < numCases; n++)
		{
			if (sleptAt[n] < 0 && bodies[n]->getActivationState() == ISLAND_SLEEPING)
				sleptAt[n] = i;
			if (i == 60)
			{
				EXPECT_EQ(bodies[n]->getLinearVelocity(), kxVector3(cases[n].speed, 0, 0)) << "case " << n;
				EXPECT_EQ(bodies[n]->getAngularVelocity(), kxVector3(0, cases[n].spin, 0)) << "case " << n;
				EXPECT_NEAR(bodies[n]->getCenterOfMassPosition().x(), cases[n].speed * 60 * kDt, 1e-5f);
			}
		}
	}
	for (int n = 0; n < numCases; n++)
	{
		SCOPED_TRACE(testing::Message() << "case " << n);
		if (cases[n].sleeps)
		{
			// Rest is summed step by step in single precision: it passes 2 s
			// after the 120th or the 121st step, and the island sleeps a step later.
			EXPECT_GT(sleptAt[n], 120);
			EXPECT_LE(sleptAt[n], 122);
			EXPECT_EQ(bodies[n]->getLinearVelocity(), zeroVec());
			EXPECT_EQ(bodies[n]->getAngularVelocity(), zeroVec());
		}
		else
		{
			EXPECT_EQ(sleptAt[n], -1);
			EXPECT_EQ(bodies[n]->getActivationState(), int(ACTIVE));
			EXPECT_EQ(bodies[n]->getLinearVelocity().x(), cases[n].speed);
		}
	}

	// With steps of 0.25 s, exact in binary, rest reaches exactly 2 s after
	// the 8th step. That is not more than 2 s: the body wants to sleep only
	// after the 9th, and its island sleeps in the 10th.
	kxTestWorld quarter(false);
	quarter.world()->setGravity(zeroVec());
	kxRigidBody* slow = quarter.addSphere(0.5f, 1.0f, zeroVec());
	slow->setLinearVelocity(kxVector3(0.5f, 0, 0));
	int sleptAtQuarter = -1;
	for (int i = 1; i <= 12 && sleptAtQuarter < 0; i++)
	{
		quarter.world()->stepSimulation(0.25f, 0, 0.25f);
		if (slow->getActivationState() == ISLAND_SLEEPING)
			sleptAtQuarter = i;
	}
	EXPECT_EQ(sleptAtQuarter, 10);
}

TEST(kxRigidBodyTest, MassZeroIsStaticWithZeroInverseInertia)
{
	kxRigidBody body(0.0f, nullptr, nullptr, kxVector3(1, 1, 1));
	EXPECT_EQ(body.getInternalType(), int(kxCollisionObject::CO_RIGID_BODY));
	EXPECT_TRUE(body.isStaticObject());
	EXPECT_EQ(body.getInvMass(), 0.0f);
	EXPECT_EQ(body.getInvInertiaDiagLocal(), kxVector3(1, 1, 1));  // inertia given, so its inverse is kept
	EXPECT_EQ(kxRigidBody::upcast(static_cast<kxCollisionObject*>(&body)), &body);

	kxRigidBody noInertia(0.0f, nullptr, nullptr);
	EXPECT_EQ(noInertia.getInvInertiaDiagLocal(), zeroVec());
	// Mass 1 clears the static flag; zero inertia still means no rotation response.
	noInertia.setMassProps(1.0f, zeroVec());
	EXPECT_FALSE(noInertia.isStaticObject());
	EXPECT_EQ(noInertia.getInvMass(), 1.0f);
	noInertia.updateInertiaTensor();
	noInertia.applyTorqueImpulse(kxVector3(3, 4, 5));
	EXPECT_EQ(noInertia.getAngularVelocity(), zeroVec());

	// Gravity on a static body stores the acceleration but no force.
	kxRigidBody ground(0.0f, nullptr, nullptr);
	ground.setGravity(kxVector3(0, -10, 0));
	EXPECT_EQ(ground.getGravity(), kxVector3(0, -10, 0));
	ground.applyGravity();
	EXPECT_EQ(ground.getTotalForce(), zeroVec());

	kxCollisionObject plain;
	EXPECT_EQ(kxRigidBody::upcast(&plain), nullptr);
}

TEST(kxRigidBodyTest, WorldInverseInertiaFollowsTheBasis)
{
	// A quarter turn about z swaps the x and y inertia axes.
	kxRigidBodyConstructionInfo info(1.0f, nullptr, nullptr, kxVector3(1, 2, 4));
	info.m_startWorldTransform.setRotation(kxQuaternion(kxVector3(0, 0, 1), KX_HALF_PI));
	kxRigidBody body(info);
	const kxMatrix3x3& w = body.getInvInertiaTensorWorld();
	EXPECT_NEAR(w[0][0], 0.5f, 1e-6f);
	EXPECT_NEAR(w[1][1], 1.0f, 1e-6f);
	EXPECT_NEAR(w[2][2], 0.25f, 1e-6f);
	EXPECT_NEAR(w[0][1], 0.0f, 1e-6f);
	EXPECT_NEAR(body.computeAngularImpulseDenominator(kxVector3(0, 1, 0)), 1.0f, 1e-6f);
}

TEST(kxRigidBodyTest, GravityForcesAndImpulsesRespectFactors)
{
	kxRigidBody body(2.0f, nullptr, nullptr, kxVector3(1, 1, 1));
	body.setGravity(kxVector3(0, -10, 0));
	body.applyGravity();
	EXPECT_EQ(body.getTotalForce(), kxVector3(0, -20, 0));
	body.integrateVelocities(0.5f);
	EXPECT_NEAR(body.getLinearVelocity().y(), -5.0f, 1e-6f);  // a * t
	body.clearForces();
	EXPECT_EQ(body.getTotalForce(), zeroVec());

	body.setLinearVelocity(zeroVec());
	body.setLinearFactor(kxVector3(1, 0, 1));
	body.applyCentralImpulse(kxVector3(4, 4, 4));
	EXPECT_EQ(body.getLinearVelocity(), kxVector3(2, 0, 2));
	EXPECT_EQ(body.internalGetInvMass(), kxVector3(0.5f, 0, 0.5f));

	// An impulse at a lever arm turns the body: r x J through the inverse inertia.
	body.setLinearFactor(kxVector3(1, 1, 1));
	body.applyImpulse(kxVector3(0, 1, 0), kxVector3(1, 0, 0));
	EXPECT_NEAR(body.getAngularVelocity().z(), 1.0f, 1e-6f);
	EXPECT_NEAR(body.getVelocityInLocalPoint(kxVector3(1, 0, 0)).y(), 0.5f + 1.0f, 1e-6f);
}

TEST(kxRigidBodyTest, SetDampingClampsToUnitInterval)
{
	kxRigidBody body(1.0f, nullptr, nullptr);
	body.setDamping(-1.0f, 2.0f);
	EXPECT_EQ(body.getLinearDamping(), 0.0f);
	EXPECT_EQ(body.getAngularDamping(), 1.0f);
}

TEST(kxRigidBodyTest, DampingLosesTheFractionPerSecond)
{
	kxRigidBodyConstructionInfo info(1.0f, nullptr, nullptr, kxVector3(1, 1, 1));
	info.m_linearDamping = 0.5f;
	info.m_angularDamping = 0.75f;
	kxRigidBody body(info);
	body.setLinearVelocity(kxVector3(8, 0, 0));
	body.setAngularVelocity(kxVector3(0, 4, 0));
	// Two half-second calls lose the same as one whole second.
	body.applyDamping(0.5f);
	body.applyDamping(0.5f);
	EXPECT_NEAR(body.getLinearVelocity().x(), 4.0f, 1e-5f);
	EXPECT_NEAR(body.getAngularVelocity().y(), 1.0f, 1e-5f);
}

TEST(kxRigidBodyTest, AdditionalDampingBrakesSlowBodies)
{
	const kxScalar decay = powf(0.8f, kDt);  // (1 - 0.2)^dt of the ordinary damping

	// With the low-speed thresholds at 0 only the fixed braking step acts.
	kxRigidBodyConstructionInfo info(1.0f, nullptr, nullptr, kxVector3(1, 1, 1));
	info.m_linearDamping = 0.2f;
	info.m_additionalDamping = true;
	info.m_additionalLinearDampingThresholdSqr = 0.0f;
	info.m_additionalAngularDampingThresholdSqr = 0.0f;
	kxRigidBody body(info);
	body.setLinearVelocity(kxVector3(0.1f, 0, 0));
	body.applyDamping(kDt);
	EXPECT_NEAR(body.getLinearVelocity().x(), 0.1f * decay - 0.005f, 1e-7f);
	body.setLinearVelocity(kxVector3(0, 0, 0.004f));
	body.applyDamping(kDt);
	EXPECT_EQ(body.getLinearVelocity(), zeroVec());

	// With the default thresholds the 0.1 m/s body is first scaled by 0.005
	// and then stopped, all in one call.
	kxRigidBodyConstructionInfo defaults(1.0f, nullptr, nullptr, kxVector3(1, 1, 1));
	defaults.m_linearDamping = 0.2f;
	defaults.m_additionalDamping = true;
	kxRigidBody stopped(defaults);
	stopped.setLinearVelocity(kxVector3(0.1f, 0, 0));
	stopped.applyDamping(kDt);
	EXPECT_EQ(stopped.getLinearVelocity(), zeroVec());
}

TEST(kxRigidBodyTest, TorqueThroughAStepChangesSpinByInverseInertiaTimesTheStep)
{
	// Local inertia (1, 2, 4) turned a quarter turn about z: in world axes the
	// inverse inertia is diag(1/2, 1, 1/4), so the torque (2, 3, 4) held for
	// one step of dt changes the spin of a body at rest by (1, 3, 1) dt. The
	// angular impulse it receives, I_world * dw, is exactly the torque times dt.
	const kxVector3 torque(2, 3, 4);
	const kxVector3 perSecond(1, 3, 1);
	for (const kxScalar dt : {kxScalar(1) / 60, kxScalar(1) / 240})
	{
		SCOPED_TRACE(testing::Message() << "dt " << dt);
		kxTestWorld t(false);
		kxSphereShape shape(0.5f);
		kxRigidBodyConstructionInfo info(2.0f, nullptr, &shape, kxVector3(1, 2, 4));
		info.m_startWorldTransform.setRotation(kxQuaternion(kxVector3(0, 0, 1), KX_HALF_PI));
		kxRigidBody body(info);
		t.world()->addRigidBody(&body);

		body.applyTorque(torque);
		t.world()->stepSimulation(dt, 0, dt);
		const kxVector3 w = body.getAngularVelocity();
		for (int axis = 0; axis < 3; axis++)
			EXPECT_NEAR(w[axis], perSecond[axis] * dt, 1e-6f) << "axis " << axis;
		// The torque is used up by the step: the next step leaves the spin as it is.
		t.world()->stepSimulation(dt, 0, dt);
		EXPECT_NEAR((body.getAngularVelocity() - w).length(), 0, 1e-6f);
		t.world()->removeRigidBody(&body);
	}
}

TEST(kxRigidBodyTest, AngularVelocityIsClampedToAQuarterTurnPerStep)
{
	kxRigidBody body(1.0f, nullptr, nullptr, kxVector3(1, 1, 1));
	body.setAngularVelocity(kxVector3(0, 0, 200));
	body.integrateVelocities(kDt);
	EXPECT_NEAR(body.getAngularVelocity().z(), 60.0f * KX_HALF_PI, 1e-3f);

	// The predicted pose turns by exactly pi/4 about z in the step.
	kxTransform predicted;
	body.predictIntegratedTransform(kDt, predicted);
	EXPECT_NEAR(predicted.getBasis()[0][0], cosf(KX_PI / 4), 1e-5f);
	EXPECT_NEAR(predicted.getBasis()[1][0], sinf(KX_PI / 4), 1e-5f);

	// Static and kinematic bodies are not integrated.
	kxRigidBody kinematic(1.0f, nullptr, nullptr, kxVector3(1, 1, 1));
	kinematic.setCollisionFlags(kxCollisionObject::KINEMATIC_OBJECT);
	kinematic.setAngularVelocity(kxVector3(0, 0, 200));
	kinematic.integrateVelocities(kDt);
	EXPECT_EQ(kinematic.getAngularVelocity().z(), 200.0f);
}

TEST(kxRigidBodyTest, KinematicBodyDerivesVelocityFromItsMotionState)
{
	kxDefaultMotionState motionState;
	kxRigidBody body(0.0f, &motionState, nullptr);
	body.setCollisionFlags(body.getCollisionFlags() | kxCollisionObject::KINEMATIC_OBJECT);

	kxTransform moved = kxTransform::getIdentity();
	moved.setOrigin(kxVector3(1, 0, 0));
	motionState.setWorldTransform(moved);
	body.saveKinematicState(0.5f);
	EXPECT_NEAR(body.getLinearVelocity().x(), 2.0f, 1e-6f);
	EXPECT_NEAR(body.getLinearVelocity().y(), 0.0f, 1e-6f);
	EXPECT_NEAR(body.getAngularVelocity().length(), 0.0f, 1e-6f);
	EXPECT_EQ(body.getInterpolationWorldTransform().getOrigin(), kxVector3(1, 0, 0));
	EXPECT_EQ(body.getInterpolationLinearVelocity(), body.getLinearVelocity());

	// A zero step changes nothing.
	moved.setOrigin(kxVector3(5, 0, 0));
	motionState.setWorldTransform(moved);
	body.saveKinematicState(0.0f);
	EXPECT_EQ(body.getWorldTransform().getOrigin(), kxVector3(1, 0, 0));

	// Committing a kinematic pose keeps the previous one as the interpolation base.
	kxTransform next = kxTransform::getIdentity();
	next.setOrigin(kxVector3(3, 0, 0));
	body.proceedToTransform(next);
	EXPECT_EQ(body.getInterpolationWorldTransform().getOrigin(), kxVector3(1, 0, 0));
	EXPECT_EQ(body.getWorldTransform().getOrigin(), kxVector3(3, 0, 0));
}

TEST(kxRigidBodyTest, DefaultMotionStateAppliesTheCentreOfMassOffset)
{
	kxTransform start = kxTransform::getIdentity();
	start.setOrigin(kxVector3(0, 5, 0));
	kxTransform offset = kxTransform::getIdentity();
	offset.setOrigin(kxVector3(0, 1, 0));
	kxDefaultMotionState ms(start, offset);
	// The body starts at inverse(offset) * graphics.
	kxRigidBody body(1.0f, &ms, nullptr);
	EXPECT_EQ(body.getWorldTransform().getOrigin(), kxVector3(0, 4, 0));

	kxTransform t = kxTransform::getIdentity();
	t.setOrigin(kxVector3(2, 0, 0));
	ms.setWorldTransform(t);
	EXPECT_EQ(ms.m_graphicsWorldTrans.getOrigin(), kxVector3(2, 1, 0));
	EXPECT_EQ(ms.m_startWorldTrans.getOrigin(), kxVector3(0, 5, 0));
}

TEST(kxRigidBodyTest, SleepsAfterDeactivationTimeUnlessDisabled)
{
	DeactivationGlobalsGuard guard;
	kxRigidBody body(1.0f, nullptr, nullptr, kxVector3(1, 1, 1));
	body.setLinearVelocity(kxVector3(0.5f, 0, 0));  // below 0.8
	body.updateDeactivation(1.0f);
	body.updateDeactivation(1.0f);
	EXPECT_FALSE(body.wantsSleeping());  // exactly 2 s is not more than 2 s
	body.updateDeactivation(0.1f);
	EXPECT_TRUE(body.wantsSleeping());

	gDeactivationTime = 0.0f;
	EXPECT_FALSE(body.wantsSleeping());
	gDeactivationTime = 2.0f;
	gDisableDeactivation = true;
	EXPECT_FALSE(body.wantsSleeping());
	gDisableDeactivation = false;

	body.forceActivationState(DISABLE_DEACTIVATION);
	EXPECT_FALSE(body.wantsSleeping());
	body.forceActivationState(WANTS_DEACTIVATION);
	body.setDeactivationTime(0.0f);
	EXPECT_TRUE(body.wantsSleeping());

	// A fast body restarts its timer.
	body.forceActivationState(ACTIVE);
	body.setDeactivationTime(1.0f);
	body.setAngularVelocity(kxVector3(0, 1.0f, 0));  // not below the angular threshold 1.0
	body.updateDeactivation(kDt);
	EXPECT_EQ(body.getDeactivationTime(), 0.0f);
}

TEST(kxRigidBodyTest, JointReferencesDisableCollisionWhileEnabled)
{
	kxRigidBody a(1.0f, nullptr, nullptr, kxVector3(1, 1, 1));
	kxRigidBody b(1.0f, nullptr, nullptr, kxVector3(1, 1, 1));
	kxRigidBody c(1.0f, nullptr, nullptr, kxVector3(1, 1, 1));
	kxPoint2PointConstraint joint(a, b, kxVector3(0, 0, 0), kxVector3(0, 0, 0));

	EXPECT_TRUE(a.checkCollideWith(&b));
	a.addConstraintRef(&joint);
	a.addConstraintRef(&joint);
	EXPECT_EQ(a.getNumConstraintRefs(), 1);
	EXPECT_FALSE(a.checkCollideWith(&b));
	EXPECT_TRUE(a.checkCollideWith(&c));

	joint.setEnabled(false);
	EXPECT_TRUE(a.checkCollideWith(&b));
	joint.setEnabled(true);

	a.removeConstraintRef(&joint);
	EXPECT_EQ(a.getNumConstraintRefs(), 0);
	EXPECT_FALSE(a.getCheckCollideWith());
	EXPECT_TRUE(a.checkCollideWith(&b));
}

TEST(kxRigidBodyTest, SolverWritebackAddsDeltasAndMovesByPushVelocity)
{
	kxRigidBody body(2.0f, nullptr, nullptr, kxVector3(1, 1, 1));
	body.internalApplyImpulse(kxVector3(0.5f, 0, 0), kxVector3(0, 0, 1), 2.0f);
	EXPECT_EQ(body.internalGetDeltaLinearVelocity(), kxVector3(1, 0, 0));
	EXPECT_EQ(body.internalGetDeltaAngularVelocity(), kxVector3(0, 0, 2));
	body.internalGetPushVelocity() = kxVector3(0, 3, 0);
	body.internalWritebackVelocity(0.5f);
	EXPECT_EQ(body.getLinearVelocity(), kxVector3(1, 0, 0));
	EXPECT_EQ(body.getAngularVelocity(), kxVector3(0, 0, 2));
	EXPECT_NEAR(body.getWorldTransform().getOrigin().y(), 1.5f, 1e-6f);

	// A static body receives nothing.
	kxRigidBody ground(0.0f, nullptr, nullptr);
	ground.internalApplyImpulse(kxVector3(1, 0, 0), kxVector3(1, 0, 0), 1.0f);
	EXPECT_EQ(ground.internalGetDeltaLinearVelocity(), zeroVec());
}

TEST(kxRigidBodyTest, AabbComesFromTheShapeAtTheWorldPose)
{
	kxSphereShape sphere(0.5f);
	kxRigidBodyConstructionInfo info(1.0f, nullptr, &sphere);
	info.m_startWorldTransform.setOrigin(kxVector3(1, 2, 3));
	kxRigidBody body(info);
	kxVector3 lo, hi;
	body.getAabb(lo, hi);
	EXPECT_NEAR(lo.x(), 0.5f, 1e-5f);
	EXPECT_NEAR(hi.z(), 3.5f, 1e-5f);
}

TEST(kxRigidBodyTest, SnapshotRecordStartsWithTheObjectRecord)
{
	kxSphereShape sphere(0.5f);
	kxRigidBodyConstructionInfo info(2.0f, nullptr, &sphere, kxVector3(1, 2, 4));
	info.m_linearDamping = 0.1f;
	info.m_additionalDamping = true;
	kxRigidBody body(info);
	body.setLinearVelocity(kxVector3(1, -2, 3));
	body.setGravity(kxVector3(0, -10, 0));

	kxDefaultSerializer serializer(1 << 16);
	serializer.startSerialization();
	body.serializeSingleObject(&serializer);
	ASSERT_EQ(serializer.getCurrentBufferSize(), 12 + 20 + 480);
	kxChunk chunk;
	std::memcpy(&chunk, serializer.getBufferPointer() + 12, sizeof(chunk));
	EXPECT_EQ(std::memcmp(&chunk.m_chunkCode, "RBDY", 4), 0);
	EXPECT_EQ(chunk.m_length, 480);

	kxRigidBodyFloatData rec;
	std::memcpy(&rec, serializer.getBufferPointer() + 32, sizeof(rec));
	EXPECT_EQ(rec.m_collisionObjectData.m_internalType, int(kxCollisionObject::CO_RIGID_BODY));
	EXPECT_EQ(rec.m_collisionObjectData.m_collisionShape, serializer.getUniquePointer(&sphere));
	EXPECT_EQ(rec.m_collisionObjectData.m_collisionFlags, 0);
	EXPECT_EQ(rec.m_inverseMass, 0.5f);
	EXPECT_EQ(rec.m_linearVelocity.m_floats[1], -2.0f);
	EXPECT_EQ(rec.m_gravity.m_floats[1], -20.0f);
	EXPECT_EQ(rec.m_gravity_acceleration.m_floats[1], -10.0f);
	EXPECT_EQ(rec.m_invInertiaLocal.m_floats[2], 0.25f);
	EXPECT_EQ(rec.m_invInertiaTensorWorld.m_el[1].m_floats[1], 0.5f);
	EXPECT_EQ(rec.m_linearDamping, 0.1f);
	EXPECT_EQ(rec.m_linearSleepingThreshold, 0.8f);
	EXPECT_EQ(rec.m_additionalAngularDampingFactor, 0.01f);
	EXPECT_EQ(rec.m_additionalDamping, 1);
	EXPECT_EQ(rec.m_angularFactor.m_floats[0], 1.0f);
}
