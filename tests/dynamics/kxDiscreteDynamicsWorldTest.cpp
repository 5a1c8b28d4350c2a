// The dynamics world against physics that none of its lines restates:
// the exact discrete free fall, resting, sleeping and waking, a standing
// pyramid, a pendulum's period, joints holding their frames, continuous
// collision against a thin wall, the step bookkeeping and the snapshot.
// Every test runs with the island invariant checks switched on.

#include <gtest/gtest.h>

#include <cstring>

#include "collision/shapes/kxBoxShape.h"
#include "collision/dispatch/kxCollisionDispatcher.h"
#include "collision/broadphase/kxBroadphaseProxy.h"
#include "collision/narrowphase/kxPersistentManifold.h"
#include "dynamics/kxActionInterface.h"
#include "dynamics/kxDefaultMotionState.h"
#include "dynamics/kxDiscreteDynamicsWorld.h"
#include "dynamics/kxGeneric6DofConstraint.h"
#include "dynamics/kxPoint2PointConstraint.h"
#include "dynamics/kxRigidBody.h"
#include "dynamics/kxSequentialImpulseConstraintSolver.h"
#include "dynamics/kxSimulationIslandManager.h"
#include "foundation/kxDefaultSerializer.h"
#include "foundation/kxRecordingDebugDraw.h"
#include "foundation/kxSerializer.h"
#include "foundation/kxSnapshotReader.h"
#include "support/kxTestWorld.h"

namespace
{
const kxScalar kDt = kxTestWorld::kTimeStep;
const kxScalar kG = 10.0f;
const kxVector3 kZero(0, 0, 0);

class DynamicsWorldTest : public ::testing::Test
{
protected:
	int m_failuresBefore = 0;
	void SetUp() override
	{
		gValidateSimulationIslands = true;
		m_failuresBefore = gNumIslandValidationFailures;
	}
	void TearDown() override
	{
		EXPECT_EQ(gNumIslandValidationFailures, m_failuresBefore) << "island invariants broken";
		gValidateSimulationIslands = false;
	}
};

kxVector3 motionStateOrigin(kxRigidBody* body)
{
	kxTransform t;
	body->getMotionState()->getWorldTransform(t);
	return t.getOrigin();
}

int countTouchingManifolds(kxDispatcher* dispatcher, const kxCollisionObject* a, const kxCollisionObject* b)
{
	int n = 0;
	for (int i = 0; i < dispatcher->getNumManifolds(); i++)
	{
		const kxPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
		const bool samePair = (m->getBody0() == a && m->getBody1() == b) || (m->getBody0() == b && m->getBody1() == a);
		if (samePair && m->getNumContacts() > 0)
			n++;
	}
	return n;
}

// The corner of the unit boxes the ball-joint tests hang up, in box coordinates.
const kxVector3 kBoxCorner(0.5f, 0.5f, 0.5f);

// A unit box of mass 1 at (0, 5, 0), held by a one-body ball joint at the
// world point where its corner kBoxCorner now is.
kxPoint2PointConstraint* addBoxHungByItsCorner(kxTestWorld& t, kxRigidBody*& box)
{
	box = t.addBox(kxVector3(0.5f, 0.5f, 0.5f), 1.0f, kxVector3(0, 5, 0));
	kxPoint2PointConstraint* joint = new kxPoint2PointConstraint(*box, kBoxCorner);
	t.addJoint(joint);
	return joint;
}

// Counts sub-steps through the world's tick callback.
int gTicks = 0;
void countTick(kxDynamicsWorld*, kxScalar) { gTicks++; }

// An action that adds up the time it was stepped by.
struct TimingAction : public kxActionInterface
{
	int m_updates = 0;
	kxScalar m_time = 0;
	void updateAction(kxCollisionWorld*, kxScalar timeStep) override
	{
		m_updates++;
		m_time += timeStep;
	}
	void debugDraw(kxIDebugDraw*) override {}
};

// A solver that counts its calls and the manifolds it was handed.
struct CountingSolver : public kxSequentialImpulseConstraintSolver
{
	int m_calls = 0;
	int m_manifolds = 0;
	kxScalar solveGroup(kxCollisionObject** bodies, int numBodies, kxPersistentManifold** manifolds,
	                    int numManifolds, kxTypedConstraint** constraints, int numConstraints,
	                    const kxContactSolverInfo& info, kxIDebugDraw* debugDrawer, kxStackAlloc* stackAlloc,
	                    kxDispatcher* dispatcher) override
	{
		m_calls++;
		m_manifolds += numManifolds;
		return kxSequentialImpulseConstraintSolver::solveGroup(bodies, numBodies, manifolds, numManifolds,
		                                                       constraints, numConstraints, info, debugDrawer,
		                                                       stackAlloc, dispatcher);
	}
};
}  // namespace

TEST_F(DynamicsWorldTest, StepCountsFixedAndVariable)
{
	kxTestWorld t(false);
	t.world()->setInternalTickCallback(countTick);
	TimingAction action;
	t.world()->addAction(&action);
	struct Case
	{
		kxScalar timeStep;
		int maxSubSteps;
		kxScalar fixedTimeStep;
		int due;
		int run;
	};
	// (0.1, 3, 0.02): five sub-steps are due, three run, the rest is dropped.
	const Case cases[] = {{kDt, 0, kDt, 1, 1}, {0, 0, kDt, 0, 0}, {0.1f, 3, 0.02f, 5, 3}};
	for (const Case& c : cases)
	{
		gTicks = 0;
		action.m_updates = 0;
		action.m_time = 0;
		EXPECT_EQ(t.world()->stepSimulation(c.timeStep, c.maxSubSteps, c.fixedTimeStep), c.due) << c.timeStep;
		EXPECT_EQ(gTicks, c.run) << c.timeStep;
		EXPECT_EQ(action.m_updates, c.run);
		EXPECT_NEAR(action.m_time, c.run * c.fixedTimeStep, 1e-6f);
	}
	// Nothing of the dropped time is carried over.
	gTicks = 0;
	EXPECT_EQ(t.world()->stepSimulation(0.01f, 3, 0.02f), 0);
	EXPECT_EQ(gTicks, 0);
	t.world()->removeAction(&action);
}

TEST_F(DynamicsWorldTest, ZeroStepStillSynchronisesAndClearsForces)
{
	kxTestWorld t(false);
	kxRigidBody* box = t.addBox(kxVector3(0.5f, 0.5f, 0.5f), 1.0f, kxVector3(0, 3, 0));
	kxDefaultMotionState* ms = static_cast<kxDefaultMotionState*>(box->getMotionState());
	ms->m_graphicsWorldTrans.setOrigin(kxVector3(7, 7, 7));
	box->applyCentralForce(kxVector3(5, 0, 0));

	EXPECT_EQ(t.world()->stepSimulation(0, 0), 0);
	EXPECT_EQ(motionStateOrigin(box), kxVector3(0, 3, 0));
	EXPECT_EQ(box->getTotalForce(), kZero);
}

TEST_F(DynamicsWorldTest, FixedStepsInterpolateMotionStatesByTheCarriedTime)
{
	kxTestWorld t(false);
	t.world()->setGravity(kZero);
	kxRigidBody* box = t.addBox(kxVector3(0.5f, 0.5f, 0.5f), 1.0f, kZero);
	box->setLinearVelocity(kxVector3(1, 0, 0));

	// One sub-step commits the velocity to the interpolation state.
	EXPECT_EQ(t.world()->stepSimulation(kDt, 1, kDt), 1);
	const kxScalar x1 = box->getCenterOfMassPosition().x();
	EXPECT_NEAR(x1, kDt, 1e-6f);

	// 0.01 s is less than a sub-step: nothing is simulated, and the graphics
	// pose is extrapolated by the 0.01 s carried.
	EXPECT_EQ(t.world()->stepSimulation(0.01f, 1, kDt), 0);
	EXPECT_FLOAT_EQ(box->getCenterOfMassPosition().x(), x1);
	EXPECT_NEAR(motionStateOrigin(box).x(), x1 + 0.01f, 1e-6f);

	// 0.02 s carried in all: one sub-step, and 0.02 - 1/60 carried on.
	EXPECT_EQ(t.world()->stepSimulation(0.01f, 1, kDt), 1);
	EXPECT_NEAR(box->getCenterOfMassPosition().x(), 2 * kDt, 1e-6f);
	EXPECT_NEAR(motionStateOrigin(box).x(), 2 * kDt + (0.02f - kDt), 1e-6f);
}

TEST_F(DynamicsWorldTest, FreeFallMatchesTheDiscreteIntegration)
{
	// Velocity first, then position: after n steps v = -g n dt and the drop
	// is g dt^2 n (n + 1) / 2.
	kxTestWorld t(false);
	const kxScalar y0 = 100.0f;
	kxRigidBody* ball = t.addSphere(0.5f, 2.0f, kxVector3(0, y0, 0));
	const int n = 60;
	t.step(n);
	const kxScalar expectedV = -kG * n * kDt;
	const kxScalar expectedY = y0 - kG * kDt * kDt * n * (n + 1) / 2.0f;
	EXPECT_NEAR(ball->getLinearVelocity().y(), expectedV, 1e-4f);
	EXPECT_NEAR(ball->getCenterOfMassPosition().y(), expectedY, 1e-3f);
	EXPECT_FLOAT_EQ(ball->getCenterOfMassPosition().x(), 0.0f);
	// With one variable step per call the graphics pose runs one step ahead.
	EXPECT_NEAR(motionStateOrigin(ball).y(), expectedY + expectedV * kDt, 1e-3f);
}

TEST_F(DynamicsWorldTest, BodiesJoinTheWorldWithTheirGroupsAndStates)
{
	kxTestWorld t;
	const kxBroadphaseProxy* groundProxy = t.ground()->getBroadphaseHandle();
	EXPECT_EQ(t.ground()->getActivationState(), ISLAND_SLEEPING);
	EXPECT_EQ(groundProxy->m_collisionFilterGroup, 2);
	EXPECT_EQ(groundProxy->m_collisionFilterMask, -3);

	kxRigidBody* box = t.addBox(kxVector3(0.5f, 0.5f, 0.5f), 1.0f, kxVector3(0, 5, 0));
	EXPECT_EQ(box->getBroadphaseHandle()->m_collisionFilterGroup, 1);
	EXPECT_EQ(box->getBroadphaseHandle()->m_collisionFilterMask, -1);
	EXPECT_EQ(box->getGravity(), kxVector3(0, -kG, 0));

	// Removal through the collision-world interface also leaves the dynamics
	// lists: stepping after the body is gone must not touch it.
	kxRigidBody* other = t.addBox(kxVector3(0.5f, 0.5f, 0.5f), 1.0f, kxVector3(3, 5, 0));
	kxCollisionWorld* asCollisionWorld = t.world();
	asCollisionWorld->removeCollisionObject(other);
	EXPECT_EQ(t.world()->getNumCollisionObjects(), 2);
	t.step(2);
}

TEST_F(DynamicsWorldTest, DroppedBoxRestsSleepsAndWakesWhenHit)
{
	kxTestWorld t;
	const kxScalar half = 0.5f;
	kxRigidBody* box = t.addBox(kxVector3(half, half, half), 1.0f, kxVector3(0, 1.0f, 0));

	int sleptAtStep = -1;
	for (int i = 1; i <= 300 && sleptAtStep < 0; i++)
	{
		t.step(1);
		if (box->getActivationState() == ISLAND_SLEEPING)
			sleptAtStep = i;
	}
	// Resting on the ground: sunk no deeper than the margin plus the breaking distance.
	EXPECT_NEAR(box->getCenterOfMassPosition().y(), half, 0.04f + 0.02f);
	EXPECT_LT(kxFabs(box->getCenterOfMassPosition().x()), 1e-3f);
	// It landed after about 0.3 s and then needs just over 2 s of rest.
	ASSERT_GT(sleptAtStep, 0);
	EXPECT_GT(sleptAtStep * kDt, 2.0f);
	EXPECT_LT(sleptAtStep * kDt, 3.0f);
	EXPECT_EQ(box->getLinearVelocity(), kZero);

	// Asleep it stays put.
	const kxVector3 restingAt = box->getCenterOfMassPosition();
	t.step(30);
	EXPECT_EQ(box->getCenterOfMassPosition(), restingAt);

	// A ball dropped on it wakes it (its island is simulated again) and
	// comes to rest on top of it.
	kxRigidBody* ball = t.addSphere(0.25f, 1.0f, kxVector3(0, 3, 0));
	bool woke = false;
	for (int i = 0; i < 60 && !woke; i++)
	{
		t.step(1);
		woke = box->isActive();
	}
	EXPECT_TRUE(woke);
	t.step(120);
	EXPECT_NEAR(ball->getCenterOfMassPosition().y(), 2 * half + 0.25f, 0.06f);
}

TEST_F(DynamicsWorldTest, PyramidOfTenRowsStaysStanding)
{
	kxTestWorld t;
	const int rows = 10;
	const kxScalar half = 0.5f;
	kxAlignedObjectArray<kxRigidBody*> boxes;
	kxAlignedObjectArray<kxVector3> start;
	for (int row = 0; row < rows; row++)
	{
		const int count = rows - row;
		for (int j = 0; j < count; j++)
		{
			const kxVector3 p((j - (count - 1) * 0.5f) * 2 * half, half + row * 2 * half, 0);
			kxRigidBody* b = t.addBox(kxVector3(half, half, half), 1.0f, p);
			b->setFriction(0.5f);
			// Kept awake, so that all 600 steps are really solved.
			b->setActivationState(DISABLE_DEACTIVATION);
			boxes.push_back(b);
			start.push_back(p);
		}
	}
	t.step(600);

	kxScalar largestDrift = 0;
	for (int i = 0; i < boxes.size(); i++)
		largestDrift = kxMax(largestDrift, (boxes[i]->getCenterOfMassPosition() - start[i]).length());
	const kxScalar topDrop = start[boxes.size() - 1].y() - boxes[boxes.size() - 1]->getCenterOfMassPosition().y();
	EXPECT_LT(largestDrift, 0.05f);
	EXPECT_LT(kxFabs(topDrop), 0.02f);
}

TEST_F(DynamicsWorldTest, PendulumSwingsWithTheSmallAnglePeriod)
{
	// A ball on a ball joint of length L, released at 0.1 rad. As a physical
	// pendulum its period is 2 pi sqrt((L^2 + 2/5 r^2) / (g L)). (A much
	// smaller ball makes the rows stiff to solve: ten iterations then leave
	// a visibly slower swing.)
	kxTestWorld t(false);
	const kxScalar L = 1.0f;
	const kxScalar r = 0.25f;
	const kxScalar theta0 = 0.1f;
	const kxVector3 pivot(0, 10, 0);
	const kxVector3 bobStart = pivot + kxVector3(L * kxSin(theta0), -L * kxCos(theta0), 0);
	kxRigidBody* bob = t.addSphere(r, 1.0f, bobStart);
	bob->setActivationState(DISABLE_DEACTIVATION);  // slower than the sleeping threshold all along
	t.addJoint(new kxPoint2PointConstraint(*bob, pivot - bobStart));

	// Upward zero crossings of x (interpolated within the step) over three swings.
	kxAlignedObjectArray<kxScalar> crossings;
	kxScalar prevX = bob->getCenterOfMassPosition().x();
	for (int i = 1; i <= 480 && crossings.size() < 4; i++)
	{
		t.step(1);
		const kxScalar x = bob->getCenterOfMassPosition().x();
		if (prevX < 0 && x >= 0)
			crossings.push_back((i - 1 + prevX / (prevX - x)) * kDt);
		prevX = x;
	}
	ASSERT_EQ(crossings.size(), 4);
	const kxScalar measured = (crossings[3] - crossings[0]) / 3.0f;
	const kxScalar expected = 2.0f * KX_PI * kxSqrt((L * L + 0.4f * r * r) / (kG * L));
	EXPECT_NEAR(measured / expected, 1.0f, 0.01f);
}

TEST_F(DynamicsWorldTest, OneBodyBallJointHoldsItsWorldPivot)
{
	kxTestWorld t(false);
	kxRigidBody* box = nullptr;
	addBoxHungByItsCorner(t, box);
	const kxVector3 worldPivot = box->getCenterOfMassTransform() * kBoxCorner;
	t.step(60);
	const kxVector3 heldAt = box->getCenterOfMassTransform() * kBoxCorner;
	EXPECT_LT((heldAt - worldPivot).length(), 1e-3f);
	// The box swung: the joint did work.
	EXPECT_GT((box->getCenterOfMassPosition() - kxVector3(0, 5, 0)).length(), 0.1f);
}

TEST_F(DynamicsWorldTest, LockedSixDofJointHoldsFrameBOnFrameA)
{
	kxTestWorld t(false);
	kxRigidBody* box = t.addBox(kxVector3(0.5f, 0.5f, 0.5f), 1.0f, kxVector3(0, 5, 0));
	kxTransform frameInB;
	frameInB.setIdentity();
	frameInB.setOrigin(kxVector3(0.5f, 0.5f, 0));  // off the centre, so gravity also twists
	kxGeneric6DofConstraint* joint = new kxGeneric6DofConstraint(*box, frameInB, true);
	for (int axis = 0; axis < 6; axis++)
		joint->setLimit(axis, 0, 0);
	t.addJoint(joint);
	t.step(60);

	joint->calculateTransforms();
	const kxTransform& a = joint->getCalculatedTransformA();
	const kxTransform& b = joint->getCalculatedTransformB();
	EXPECT_LT((a.getOrigin() - b.getOrigin()).length(), 1e-3f);
	for (int axis = 0; axis < 3; axis++)
		EXPECT_LT(kxFabs(joint->getAngle(axis)), 1e-3f) << axis;
	EXPECT_LT((box->getCenterOfMassPosition() - kxVector3(0, 5, 0)).length(), 1e-3f);
}

TEST_F(DynamicsWorldTest, JointWithCollisionsDisabledKeepsItsBodiesFromColliding)
{
	kxTestWorld t(false);
	t.world()->setGravity(kZero);
	// Two overlapping boxes.
	kxRigidBody* a = t.addBox(kxVector3(0.5f, 0.5f, 0.5f), 1.0f, kxVector3(0, 0, 0));
	kxRigidBody* b = t.addBox(kxVector3(0.5f, 0.5f, 0.5f), 1.0f, kxVector3(0.8f, 0, 0));
	a->setActivationState(DISABLE_DEACTIVATION);
	b->setActivationState(DISABLE_DEACTIVATION);
	kxPoint2PointConstraint* joint =
		new kxPoint2PointConstraint(*a, *b, kxVector3(0.4f, 0, 0), kxVector3(-0.4f, 0, 0));
	t.addJoint(joint, true);

	t.step(10);
	EXPECT_EQ(countTouchingManifolds(t.dispatcher(), a, b), 0);
	EXPECT_NEAR((b->getCenterOfMassPosition() - a->getCenterOfMassPosition()).length(), 0.8f, 1e-4f);

	// Without the joint they collide and are pushed apart.
	t.world()->removeConstraint(joint);
	t.step(2);
	EXPECT_GT(countTouchingManifolds(t.dispatcher(), a, b), 0);
	t.step(60);
	EXPECT_GT((b->getCenterOfMassPosition() - a->getCenterOfMassPosition()).length(), 0.9f);
}

TEST_F(DynamicsWorldTest, BallJointFramesAreDrawnAsTheModeAsks)
{
	kxTestWorld t(false);
	kxRigidBody* box = nullptr;
	kxPoint2PointConstraint* joint = addBoxHungByItsCorner(t, box);
	kxRecordingDebugDraw drawer;
	t.world()->setDebugDrawer(&drawer);

	// One frame at the pivot on A in any case, the one on B only with DRAW_CONSTRAINTS.
	struct Case
	{
		int mode;
		kxScalar size;
		int lines;
	};
	const Case cases[] = {{kxIDebugDraw::DRAW_CONSTRAINT_LIMITS, 0.3f, 3},
	                      {kxIDebugDraw::DRAW_CONSTRAINTS, 0.3f, 6},
	                      {kxIDebugDraw::DRAW_CONSTRAINTS, 0.0f, 0},
	                      {kxIDebugDraw::DRAW_CONTACT_POINTS, 0.3f, 0}};
	for (const Case& c : cases)
	{
		drawer.clear();
		drawer.setDebugMode(c.mode);
		joint->setDbgDrawSize(c.size);
		t.world()->debugDrawWorld();
		ASSERT_EQ(drawer.lineCount(), c.lines) << c.mode << " " << c.size;
		if (c.lines)
		{
			EXPECT_EQ(drawer.lines()[0].from, box->getCenterOfMassTransform() * kBoxCorner);
			EXPECT_NEAR((drawer.lines()[0].to - drawer.lines()[0].from).length(), c.size, 1e-6f);
		}
	}
	t.world()->setDebugDrawer(nullptr);
}

TEST_F(DynamicsWorldTest, DrawerWithNoDeactivationKeepsBodiesAwake)
{
	kxTestWorld t;
	kxRigidBody* box = t.addBox(kxVector3(0.5f, 0.5f, 0.5f), 1.0f, kxVector3(0, 0.5f, 0));
	kxRecordingDebugDraw drawer(kxIDebugDraw::NO_DEACTIVATION);
	t.world()->setDebugDrawer(&drawer);
	t.step(240);
	EXPECT_NE(box->getActivationState(), ISLAND_SLEEPING);
	// Clearing the bit lets it sleep again.
	drawer.setDebugMode(0);
	t.step(240);
	EXPECT_EQ(box->getActivationState(), ISLAND_SLEEPING);
	EXPECT_FALSE(gDisableDeactivation);
	t.world()->setDebugDrawer(nullptr);
}

TEST_F(DynamicsWorldTest, FastBodyIsStoppedAtAThinWall)
{
	// 600 m/s is 10 m in one step; the wall is 0.1 thick, 5 m ahead.
	for (kxScalar threshold : {0.5f, 0.0f})
	{
		kxTestWorld t(false);
		t.world()->setGravity(kZero);
		t.addBox(kxVector3(0.05f, 5, 5), 0, kxVector3(5, 0, 0));
		kxRigidBody* ball = t.addSphere(0.2f, 1.0f, kZero);
		ball->setCcdMotionThreshold(threshold);
		ball->setCcdSweptSphereRadius(0.2f);
		ball->setLinearVelocity(kxVector3(600, 0, 0));
		const int clampedBefore = gNumClampedCcdMotions;
		t.step(1);
		if (threshold > 0)
		{
			EXPECT_EQ(gNumClampedCcdMotions, clampedBefore + 1);
			EXPECT_EQ(ball->getHitFraction(), 0.0f);
			EXPECT_LT(ball->getCenterOfMassPosition().x(), 5.0f - 0.05f);
			EXPECT_GT(ball->getCenterOfMassPosition().x(), 4.0f);
			// The impulse at the hit removes the approach speed.
			EXPECT_LT(ball->getLinearVelocity().x(), 1.0f);
		}
		else
		{
			EXPECT_EQ(gNumClampedCcdMotions, clampedBefore);
			EXPECT_NEAR(ball->getCenterOfMassPosition().x(), 10.0f, 1e-3f);
		}
	}
}

TEST_F(DynamicsWorldTest, IslandsFollowContactAndSleepTogether)
{
	const kxVector3 h(0.5f, 0.5f, 0.5f);
	// Apart: two islands; stacked: one.
	{
		kxTestWorld t;
		kxRigidBody* a = t.addBox(h, 1.0f, kxVector3(-3, 0.5f, 0));
		kxRigidBody* b = t.addBox(h, 1.0f, kxVector3(3, 0.5f, 0));
		t.step(1);
		EXPECT_GE(a->getIslandTag(), 0);
		EXPECT_GE(b->getIslandTag(), 0);
		EXPECT_NE(a->getIslandTag(), b->getIslandTag());
		EXPECT_EQ(t.ground()->getIslandTag(), -1);
	}
	// Stacked, with or without a body that must not sleep: the island sleeps
	// whole or not at all.
	for (bool keepAwake : {false, true})
	{
		kxTestWorld t;
		kxRigidBody* a = t.addBox(h, 1.0f, kxVector3(0, 0.5f, 0));
		kxRigidBody* b = t.addBox(h, 1.0f, kxVector3(0, 1.5f, 0));
		if (keepAwake)
			b->setActivationState(DISABLE_DEACTIVATION);
		t.step(1);
		EXPECT_EQ(a->getIslandTag(), b->getIslandTag());
		if (!keepAwake)
		{
			// The invariant checks notice a body outside its island.
			const int before = gNumIslandValidationFailures;
			a->setIslandTag(a->getIslandTag() + 100);
			t.world()->getSimulationIslandManager()->buildIslands(t.dispatcher(), t.world());
			EXPECT_GT(gNumIslandValidationFailures, before);
			gNumIslandValidationFailures = before;
		}
		t.step(240);
		EXPECT_EQ(a->getActivationState() == ISLAND_SLEEPING, !keepAwake) << keepAwake;
		EXPECT_EQ(b->getActivationState(), keepAwake ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
	}
}

TEST_F(DynamicsWorldTest, JointUnitesIslandsOnlyWhileOneOfItsBodiesIsAwake)
{
	// Two boxes far apart (no touching) joined by a ball joint, the second
	// asleep with a long sleep timer.
	for (bool firstAwake : {false, true})
	{
		kxTestWorld t(false);
		t.world()->setGravity(kZero);
		kxRigidBody* a = t.addBox(kxVector3(0.5f, 0.5f, 0.5f), 1.0f, kxVector3(-5, 0, 0));
		kxRigidBody* b = t.addBox(kxVector3(0.5f, 0.5f, 0.5f), 1.0f, kxVector3(5, 0, 0));
		t.addJoint(new kxPoint2PointConstraint(*a, *b, kxVector3(5, 0, 0), kxVector3(-5, 0, 0)));
		a->forceActivationState(firstAwake ? ACTIVE : ISLAND_SLEEPING);
		b->forceActivationState(ISLAND_SLEEPING);
		b->setDeactivationTime(5.0f);
		t.step(1);
		if (!firstAwake)
		{
			// Both asleep: two islands that stay asleep untouched.
			EXPECT_NE(a->getIslandTag(), b->getIslandTag());
			EXPECT_EQ(a->getActivationState(), ISLAND_SLEEPING);
			EXPECT_EQ(b->getActivationState(), ISLAND_SLEEPING);
			EXPECT_EQ(b->getDeactivationTime(), 5.0f);
		}
		else
		{
			// One island, woken as a whole: the sleeper restarts its timer
			// (one step of slow motion has passed since).
			EXPECT_EQ(a->getIslandTag(), b->getIslandTag());
			EXPECT_EQ(b->getActivationState(), WANTS_DEACTIVATION);
			EXPECT_NEAR(b->getDeactivationTime(), kDt, 1e-6f);
		}
	}
}

TEST_F(DynamicsWorldTest, KinematicPlatformKeepsWhatItCarriesAwakeWithoutMergingIslands)
{
	kxTestWorld t(false);
	kxRigidBody* platform = t.addBox(kxVector3(2, 0.25f, 2), 0, kZero);
	t.world()->removeRigidBody(platform);
	platform->setCollisionFlags((platform->getCollisionFlags() & ~kxCollisionObject::STATIC_OBJECT) |
	                            kxCollisionObject::KINEMATIC_OBJECT);
	platform->forceActivationState(DISABLE_DEACTIVATION);
	t.world()->addRigidBody(platform);
	kxRigidBody* box = t.addBox(kxVector3(0.5f, 0.5f, 0.5f), 1.0f, kxVector3(0, 0.75f, 0));

	t.step(240);
	EXPECT_EQ(box->getActivationState(), ACTIVE);
	EXPECT_GE(box->getIslandTag(), 0);
	EXPECT_EQ(platform->getIslandTag(), -1);
	EXPECT_NEAR(box->getCenterOfMassPosition().y(), 0.75f, 0.06f);
}

TEST_F(DynamicsWorldTest, SmallIslandsAreSolvedInOneBatch)
{
	// Fifty separate stacks of two boxes: two manifolds per island, 100 in
	// all, which stays under the batch size of 128.
	for (int batchSize : {128, 1})
	{
		kxTestWorld t;
		const kxVector3 h(0.5f, 0.5f, 0.5f);
		for (int i = 0; i < 50; i++)
		{
			const kxScalar x = (i - 25) * 3.0f;
			t.addBox(h, 1.0f, kxVector3(x, 0.5f, 0));
			t.addBox(h, 1.0f, kxVector3(x, 1.5f, 0));
		}
		t.step(1);  // creates the manifolds
		CountingSolver counting;
		t.world()->getSolverInfo().m_minimumSolverBatchSize = batchSize;
		t.world()->setConstraintSolver(&counting);
		t.step(1);
		t.world()->setConstraintSolver(t.solver());
		EXPECT_EQ(counting.m_manifolds, 100) << batchSize;
		EXPECT_EQ(counting.m_calls, batchSize > 1 ? 1 : 50);
	}
}

TEST_F(DynamicsWorldTest, SnapshotOfEmptyAndOneBodyWorlds)
{
	{
		kxTestWorld t(false);
		kxDefaultSerializer serializer(1 << 16);
		t.world()->serialize(&serializer);
		EXPECT_EQ(serializer.getCurrentBufferSize(), 8372);
	}

	kxTestWorld t(false);
	kxRigidBody* box = t.addBox(kxVector3(0.5f, 0.5f, 0.5f), 1.0f, kxVector3(0, 2, 0));
	kxDefaultSerializer serializer(1 << 16);
	t.world()->serialize(&serializer);
	ASSERT_FALSE(serializer.hasFailed());

	kxSnapshotReader reader;
	ASSERT_TRUE(reader.parse(serializer.getBufferPointer(), serializer.getCurrentBufferSize())) << reader.getError();
	ASSERT_EQ(reader.getNumChunks(), 2);
	EXPECT_EQ(reader.getChunk(0).m_chunkCode, KX_RIGIDBODY_CODE);
	EXPECT_EQ(reader.getChunk(0).m_length, 480);
	EXPECT_EQ(reader.getChunk(1).m_chunkCode, KX_SHAPE_CODE);
	EXPECT_EQ(reader.getChunk(1).m_length, 52);
	EXPECT_EQ(reader.getCatalogueChunk().m_chunkCode, KX_DNA_CODE);
	EXPECT_TRUE(reader.checkChunkLengths());

	kxRigidBodyFloatData record;
	memcpy(&record, reader.getChunkData(0), sizeof(record));
	EXPECT_EQ(record.m_collisionObjectData.m_collisionShape, reader.getChunk(1).m_oldPtr);
	EXPECT_NE(record.m_collisionObjectData.m_collisionShape, 0u);
	EXPECT_FLOAT_EQ(record.m_inverseMass, box->getInvMass());

	// A joint follows the bodies, before the shapes, and names its body.
	t.addJoint(new kxPoint2PointConstraint(*box, kxVector3(0, 1, 0)));
	kxDefaultSerializer withJoint(1 << 16);
	t.world()->serialize(&withJoint);
	kxSnapshotReader jointReader;
	ASSERT_TRUE(jointReader.parse(withJoint.getBufferPointer(), withJoint.getCurrentBufferSize()));
	ASSERT_EQ(jointReader.getNumChunks(), 3);
	EXPECT_EQ(jointReader.getChunk(0).m_chunkCode, KX_RIGIDBODY_CODE);
	EXPECT_EQ(jointReader.getChunk(1).m_chunkCode, KX_CONSTRAINT_CODE);
	EXPECT_EQ(jointReader.getChunk(1).m_length, 84);
	EXPECT_EQ(jointReader.getChunk(2).m_chunkCode, KX_SHAPE_CODE);
	kxPoint2PointConstraintFloatData jointRecord;
	memcpy(&jointRecord, jointReader.getChunkData(1), sizeof(jointRecord));
	EXPECT_EQ(jointRecord.m_typeConstraintData.m_rbA, jointReader.getChunk(0).m_oldPtr);
	EXPECT_EQ(jointRecord.m_typeConstraintData.m_objectType, int(POINT2POINT_CONSTRAINT_TYPE));
}
