// The dynamics world against physics that none of its lines restates:
// the exact discrete free fall, resting, sleeping and waking, a standing
// pyramid, a bounce to e^2 of the drop height, sliding friction, the weight
// a resting stack passes down, split-impulse recovery without momentum, a
// pendulum's period, joints holding their frames, continuous collision
// against a thin wall, the step bookkeeping and the snapshot.
// In builds that check assertions, every island build validates itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "collision/shapes/kxBoxShape.h"
#include "collision/dispatch/kxCollisionDispatcher.h"
#include "collision/broadphase/kxBroadphaseProxy.h"
#include "collision/narrowphase/kxPersistentManifold.h"
#include "dynamics/kxActionInterface.h"
#include "dynamics/kxContactSolverInfo.h"
#include "dynamics/kxDefaultMotionState.h"
#include "dynamics/kxDiscreteDynamicsWorld.h"
#include "dynamics/kxGeneric6DofConstraint.h"
#include "dynamics/kxPoint2PointConstraint.h"
#include "dynamics/kxRigidBody.h"
#include "dynamics/kxSequentialImpulseConstraintSolver.h"
#include "dynamics/kxSimulationIslandManager.h"
#include "foundation/kxAssert.h"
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

// Failed assertions and validators (the island check after every island
// build among them, in builds that check them) are counted, not fatal.
int gFailedChecks = 0;
void countFailedCheck(const char*, const char*, int) { gFailedChecks++; }

class DynamicsWorldTest : public ::testing::Test
{
protected:
	kxAssertHandler m_previousHandler = nullptr;
	void SetUp() override
	{
		gFailedChecks = 0;
		m_previousHandler = kxSetAssertHandler(countFailedCheck);
	}
	void TearDown() override
	{
		kxSetAssertHandler(m_previousHandler);
		EXPECT_EQ(gFailedChecks, 0) << "an assertion or validator failed";
	}
};

bool islandsValid(kxTestWorld& t)
{
	return t.world()->getSimulationIslandManager()->validate(t.dispatcher(), t.world());
}

kxVector3 motionStateOrigin(kxRigidBody* body)
{
	kxTransform t;
	body->getMotionState()->getWorldTransform(t);
	return t.getOrigin();
}

// The manifold is the one of the pair a, b (in either order).
bool isManifoldOf(const kxPersistentManifold* m, const kxCollisionObject* a, const kxCollisionObject* b)
{
	return (m->getBody0() == a && m->getBody1() == b) || (m->getBody0() == b && m->getBody1() == a);
}

int countTouchingManifolds(kxDispatcher* dispatcher, const kxCollisionObject* a, const kxCollisionObject* b)
{
	int n = 0;
	for (int i = 0; i < dispatcher->getNumManifolds(); i++)
	{
		const kxPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
		if (isManifoldOf(m, a, b) && m->getNumContacts() > 0)
			n++;
	}
	return n;
}

// Sum of the normal impulses of the last solve over every contact point between a and b.
kxScalar contactImpulse(kxDispatcher* dispatcher, const kxCollisionObject* a, const kxCollisionObject* b)
{
	kxScalar sum = 0;
	for (int i = 0; i < dispatcher->getNumManifolds(); i++)
	{
		const kxPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
		if (!isManifoldOf(m, a, b))
			continue;
		for (int p = 0; p < m->getNumContacts(); p++)
			sum += m->getContactPoint(p).m_appliedImpulse;
	}
	return sum;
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
	kxScalar solveGroup(kxCollisionObject** bodies, int numBodies, kxPersistentManifold** manifolds, int numManifolds,
						kxTypedConstraint** constraints, int numConstraints, const kxContactSolverInfo& info,
						kxIDebugDraw* debugDrawer, kxStackAlloc* stackAlloc, kxDispatcher* dispatcher) override
	{
		m_calls++;
		m_manifolds += numManifolds;
		return kxSequentialImpulseConstraintSolver::solveGroup(bodies, numBodies, manifolds, numManifolds, constraints,
															   numConstraints, info, debugDrawer, stackAlloc,
															   dispatcher);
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

TEST_F(DynamicsWorldTest, FreshCollisionObjectIsAFloorThatNeverMovesNorJoinsIslands)
{
	// A plain collision object as constructed is static: boxes dropped on it
	// come to rest on it, it never moves, it belongs to no island, and two
	// boxes resting on it apart stay in islands of their own.
	kxTestWorld t(false);
	kxBoxShape floorShape(kxVector3(10, 0.5f, 10));
	kxCollisionObject floor;
	floor.setCollisionShape(&floorShape);
	kxTransform floorPose = kxTransform::getIdentity();
	floorPose.setOrigin(kxVector3(0, -0.5f, 0));
	floor.setWorldTransform(floorPose);
	t.world()->addCollisionObject(&floor);

	const kxVector3 h(0.5f, 0.5f, 0.5f);
	kxRigidBody* left = t.addBox(h, 1.0f, kxVector3(-2, 1.5f, 0));
	kxRigidBody* right = t.addBox(h, 1.0f, kxVector3(2, 1.5f, 0));
	t.step(90);
	for (kxRigidBody* box : {left, right})
	{
		EXPECT_NEAR(box->getCenterOfMassPosition().y(), 0.5f, 0.04f + 0.02f);
		EXPECT_LT(box->getLinearVelocity().length(), 0.01f);
	}
	EXPECT_EQ(floor.getWorldTransform().getOrigin(), floorPose.getOrigin());
	EXPECT_EQ(floor.getWorldTransform().getBasis(), floorPose.getBasis());
	EXPECT_EQ(floor.getIslandTag(), -1);
	EXPECT_NE(left->getIslandTag(), right->getIslandTag());
	t.world()->removeCollisionObject(&floor);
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

// A 2D pyramid of ten rows of touching unit boxes (friction 0.5, kept awake
// so that every step is really solved) stepped with the given solver mode
// and worker count; returns the largest distance of any box from its start
// and the height the top box lost.
struct PyramidOutcome
{
	kxScalar largestDrift;
	kxScalar topDrop;
};
PyramidOutcome stepPyramidOfTenRows(int solverMode, int steps, int workers = 0)
{
	kxTestWorld t;
	t.world()->getSolverInfo().m_solverMode = solverMode;
	if (workers > 0)
		t.world()->setWorkerCount(workers);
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
			b->setActivationState(DISABLE_DEACTIVATION);
			boxes.push_back(b);
			start.push_back(p);
		}
	}
	t.step(steps);

	PyramidOutcome outcome{0, 0};
	for (int i = 0; i < boxes.size(); i++)
		outcome.largestDrift = kxMax(outcome.largestDrift, (boxes[i]->getCenterOfMassPosition() - start[i]).length());
	outcome.topDrop = start[boxes.size() - 1].y() - boxes[boxes.size() - 1]->getCenterOfMassPosition().y();
	return outcome;
}

TEST_F(DynamicsWorldTest, PyramidOfTenRowsStaysStanding)
{
	const int defaultMode = kxContactSolverInfo().m_solverMode;
	const PyramidOutcome outcome = stepPyramidOfTenRows(defaultMode, 600);
	EXPECT_LT(outcome.largestDrift, 0.05f);
	EXPECT_LT(kxFabs(outcome.topDrop), 0.02f);
}

TEST_F(DynamicsWorldTest, StableRowOrderKeepsThePyramidFromCreeping)
{
	// In the fixed order the pyramid creeps sideways, a little every step;
	// permuting the rows stops the creep, with or without friction warm
	// starting.
	const int defaultMode = kxContactSolverInfo().m_solverMode;
	const int steps = 960;
	EXPECT_GT(stepPyramidOfTenRows(defaultMode, steps).largestDrift, 0.03f);
	for (int extra : {0, int(USE_FRICTION_WARMSTARTING)})
	{
		const PyramidOutcome outcome = stepPyramidOfTenRows(defaultMode | STABLE_ROW_ORDER | extra, steps);
		EXPECT_LT(outcome.largestDrift, 0.01f) << extra;
		EXPECT_LT(kxFabs(outcome.topDrop), 0.005f) << extra;
	}
}

TEST_F(DynamicsWorldTest, DroppedBallReboundsToRestitutionSquaredOfItsDropHeight)
{
	// A ball leaving the ground at e times its impact speed climbs e^2 times
	// the height it fell. The ground's restitution is 1, so the pair has the
	// ball's. It is released so that it lands exactly at the end of a step
	// (with velocity first, then position, n steps fall g dt^2 n (n + 1) / 2):
	// a contact found still apart or already deep would take or add speed
	// that has nothing to do with restitution. The discrete climb overshoots
	// e^2 h by about (1 + 1/e) / n, 2% at e = 0.5 for the 152 steps of 1/240 s
	// used here. A fresh body's restitution, 0, gives no bounce at all.
	const kxScalar dt = 1.0f / 240;
	const int fallSteps = 152;
	const kxScalar dropHeight = kG * dt * dt * fallSteps * (fallSteps + 1) / 2;  // 2.02 m
	const kxScalar radius = 0.5f;
	struct Case
	{
		kxScalar restitution;  // < 0: the ball keeps its default
		kxScalar expectedRebound;
	};
	const Case cases[] = {{-1, 0}, {0.5f, 0.25f * dropHeight}, {0.8f, 0.64f * dropHeight}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(testing::Message() << "restitution " << c.restitution);
		kxTestWorld t;
		t.ground()->setRestitution(1);
		kxRigidBody* ball = t.addSphere(radius, 1.0f, kxVector3(0, radius + dropHeight, 0));
		if (c.restitution >= 0)
			ball->setRestitution(c.restitution);

		kxScalar apex = 0;
		bool rising = false;
		for (int i = 0; i < 2 * fallSteps; i++)
		{
			t.world()->stepSimulation(dt, 0, dt);
			const kxScalar vy = ball->getLinearVelocity().y();
			if (vy > 0)
			{
				rising = true;
				apex = kxMax(apex, ball->getCenterOfMassPosition().y() - radius);
			}
			else if (rising)
			{
				break;
			}
		}
		EXPECT_NEAR(apex, c.expectedRebound, kxMax(0.03f * c.expectedRebound, 1e-3f));
	}
}

TEST_F(DynamicsWorldTest, SlidingBoxDeceleratesAtFrictionTimesGravity)
{
	// Kinetic friction mu m g against a box of mass m sliding on the ground:
	// its speed falls by mu g per second, whatever its speed and mass. The
	// pair's friction is the product of the two bodies'; fresh bodies have
	// 0.5 each. The box rocks a little on its four contacts, so the
	// deceleration is the slope of a straight-line fit over one second of
	// sliding rather than a difference of two speeds.
	struct Case
	{
		kxScalar boxFriction, groundFriction;  // < 0: keep the default
		kxScalar mass;
		kxScalar mu;
	};
	const Case cases[] = {{-1, -1, 1, 0.25f}, {0.3f, 1, 1, 0.3f}, {0.8f, 1, 4, 0.8f}};
	const int steps = 60;
	for (const Case& c : cases)
	{
		SCOPED_TRACE(testing::Message() << "mu " << c.mu);
		kxTestWorld t;
		if (c.groundFriction >= 0)
			t.ground()->setFriction(c.groundFriction);
		kxRigidBody* box = t.addBox(kxVector3(0.5f, 0.5f, 0.5f), c.mass, kxVector3(0, 0.5f, 0));
		if (c.boxFriction >= 0)
			box->setFriction(c.boxFriction);
		t.step(30);  // settled on the ground
		// Fast enough to slide for the whole measurement.
		box->setLinearVelocity(kxVector3(c.mu * kG * (steps + 10) * kDt + 1, 0, 0));
		t.step(5);

		double st = 0, sv = 0, stt = 0, stv = 0;
		for (int i = 1; i <= steps; i++)
		{
			t.step(1);
			const double time = i * kDt;
			const double v = box->getLinearVelocity().x();
			st += time;
			sv += v;
			stt += time * time;
			stv += time * v;
		}
		const double slope = (steps * stv - st * sv) / (steps * stt - st * st);
		EXPECT_NEAR(-slope, c.mu * kG, 0.03f * c.mu * kG);
		// Sliding all the while, not tumbling or leaving the ground.
		EXPECT_GT(box->getLinearVelocity().x(), 0.5f);
		EXPECT_LT(kxFabs(box->getLinearVelocity().y()), 0.05f);
		EXPECT_LT(box->getAngularVelocity().length(), 0.3f);
	}
}

TEST_F(DynamicsWorldTest, SlidingRaftSolvedInColoursDeceleratesAtFrictionTimesGravity)
{
	// A raft of 24 x 24 touching boxes is one island with a ground contact
	// per box: enough manifolds for the worker path to solve it in colours
	// (one worker runs the same slices as many, in turn, and
	// WorkerCountDoesNotChangeTheOutcome shows that their number does not
	// change the outcome). Slid as a
	// whole it decelerates as one box does, at mu g (mu 0.25, the product of
	// the fresh bodies' 0.5).
	const int side = 24;
	const kxScalar mu = 0.25f;
	const int steps = 40;
	kxTestWorld t;
	t.world()->setWorkerCount(1);
	kxAlignedObjectArray<kxRigidBody*> raft;
	for (int i = 0; i < side; i++)
		for (int k = 0; k < side; k++)
			raft.push_back(t.addBox(kxVector3(0.5f, 0.5f, 0.5f), 1,
									kxVector3(kxScalar(i - side / 2), 0.5f, kxScalar(k - side / 2))));
	t.step(30);  // settled on the ground
	const kxScalar start = mu * kG * (steps + 10) * kDt + 1;
	for (int b = 0; b < raft.size(); b++)
		raft[b]->setLinearVelocity(kxVector3(start, 0, 0));
	t.step(5);
	const auto meanSpeed = [&raft]()
	{
		double sum = 0;
		for (int b = 0; b < raft.size(); b++)
			sum += raft[b]->getLinearVelocity().x();
		return sum / raft.size();
	};
	const double before = meanSpeed();
	t.step(steps);
	const double deceleration = (before - meanSpeed()) / (steps * kDt);
	EXPECT_NEAR(deceleration, mu * kG, 0.03 * mu * kG);
}

TEST_F(DynamicsWorldTest, RestingStackContactsCarryTheWeightAboveThemEachStep)
{
	// At rest every contact between two layers passes, in each step, the
	// impulse of gravity on everything above it: M g dt.
	const kxVector3 h(0.5f, 0.5f, 0.5f);
	const kxScalar masses[3] = {3, 2, 1};  // bottom to top
	kxTestWorld t;
	kxRigidBody* boxes[3];
	for (int level = 0; level < 3; level++)
		boxes[level] = t.addBox(h, masses[level], kxVector3(0, 0.5f + level, 0));
	t.step(30);  // settled, well before it falls asleep

	const int steps = 30;
	kxScalar sums[3] = {0, 0, 0};
	for (int i = 0; i < steps; i++)
	{
		t.step(1);
		sums[0] += contactImpulse(t.dispatcher(), t.ground(), boxes[0]);
		sums[1] += contactImpulse(t.dispatcher(), boxes[0], boxes[1]);
		sums[2] += contactImpulse(t.dispatcher(), boxes[1], boxes[2]);
	}
	ASSERT_TRUE(boxes[0]->isActive());
	kxScalar massAbove = 0;
	for (int level = 2; level >= 0; level--)
	{
		massAbove += masses[level];
		EXPECT_NEAR(sums[level] / steps, massAbove * kG * kDt, 0.01f * massAbove * kG * kDt) << "under level " << level;
	}
}

TEST_F(DynamicsWorldTest, SplitImpulsePushesADeepBoxOutWithoutGivingItSpeed)
{
	// A box started 0.1 deep in the ground. With split impulse on, penetration
	// deeper than the threshold is undone by moving the box, not by giving it
	// momentum: it rises at rest until it is within the threshold, and ends
	// resting on the ground.
	kxTestWorld t;
	kxContactSolverInfo& info = t.world()->getSolverInfo();
	info.m_splitImpulse = 1;
	const kxScalar depth = 0.1f;
	kxRigidBody* box = t.addBox(kxVector3(0.5f, 0.5f, 0.5f), 1.0f, kxVector3(0, 0.5f - depth, 0));
	const kxScalar deepBelow = 0.5f + info.m_splitImpulsePenetrationThreshold;
	int deepSteps = 0;
	for (int i = 0; i < 60; i++)
	{
		const bool deep = box->getCenterOfMassPosition().y() < deepBelow;
		t.step(1);
		if (!deep)
			continue;
		deepSteps++;
		EXPECT_LT(box->getLinearVelocity().length(), 1e-3f) << "step " << i;
	}
	EXPECT_GT(deepSteps, 2);
	EXPECT_NEAR(box->getCenterOfMassPosition().y(), 0.5f, 0.005f);
	EXPECT_LT(box->getLinearVelocity().length(), 0.01f);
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
	kxPoint2PointConstraint* joint = new kxPoint2PointConstraint(*a, *b, kxVector3(0.4f, 0, 0), kxVector3(-0.4f, 0, 0));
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

TEST_F(DynamicsWorldTest, OneBodyJointWithCollisionsDisabledLeavesTheSharedFixedBodyAlone)
{
	// The fixed body stands in for the world in every one-body joint of the
	// process. A reference kept in it would be shared by all worlds, and its
	// array would hold an aligned block after the world is gone (the
	// fixture's destructor counts them).
	kxTestWorld t(false);
	kxRigidBody* box = t.addBox(kxVector3(0.5f, 0.5f, 0.5f), 1.0f, kxVector3(0, 5, 0));
	const kxRigidBody& fixedBody = kxTypedConstraint::getFixedBody();
	kxPoint2PointConstraint* joint = new kxPoint2PointConstraint(*box, kBoxCorner);
	t.addJoint(joint, true);
	EXPECT_TRUE(box->hasConstraintRef(joint));
	EXPECT_EQ(fixedBody.getNumConstraintRefs(), 0);
	t.world()->removeConstraint(joint);
	EXPECT_EQ(box->getNumConstraintRefs(), 0);
	t.addJoint(new kxGeneric6DofConstraint(*box, kxTransform::getIdentity(), true), true);
	EXPECT_EQ(fixedBody.getNumConstraintRefs(), 0);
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

TEST_F(DynamicsWorldTest, AClampedShotDoesNotDriveTheBoxItHitsIntoTheGround)
{
	// A box shot at 200 m/s (3.3 m a step) onto a box resting on the
	// ground, both with the demo's shot settings (threshold 0.5, swept
	// sphere 0.9). The clamp stops the shot above the resting box and hands
	// the resting box the impulse; that must not move it before a contact
	// with the ground has seen its new velocity, whichever body comes first
	// in the world.
	const kxVector3 half(0.5f, 0.5f, 0.5f);
	for (bool shotFirst : {true, false})
	{
		SCOPED_TRACE(shotFirst ? "shot added first" : "resting box added first");
		kxTestWorld t;
		kxRigidBody* shot = nullptr;
		if (shotFirst)
			shot = t.addBox(half, 1.0f, kxVector3(0.2f, 30, 0.1f));
		kxRigidBody* resting = t.addBox(half, 1.0f, kxVector3(0, 0.5f, 0));
		if (!shotFirst)
			shot = t.addBox(half, 1.0f, kxVector3(0.2f, 30, 0.1f));
		for (kxRigidBody* body : {shot, resting})
		{
			body->setCcdMotionThreshold(0.5f);
			body->setCcdSweptSphereRadius(0.9f);
		}
		shot->setLinearVelocity(kxVector3(0, -200, 0));
		const int clampedBefore = gNumClampedCcdMotions;
		kxScalar lowest = resting->getCenterOfMassPosition().y();
		for (int step = 0; step < 30; step++)
		{
			t.step(1);
			lowest = kxMin(lowest, resting->getCenterOfMassPosition().y());
		}
		EXPECT_GT(gNumClampedCcdMotions, clampedBefore);
		// Resting contacts sink a few millimetres at most.
		EXPECT_GT(lowest, 0.5f - 0.01f);
		EXPECT_GT(shot->getCenterOfMassPosition().y(), resting->getCenterOfMassPosition().y() + 0.5f);
	}
}

TEST_F(DynamicsWorldTest, RaysFindBodiesWhereTheyHaveMovedTo)
{
	// The broadphase's ray tree learns of moves only when a ray is cast: a
	// box dropped from y = 5 onto the ground is found by a sideways ray at
	// its resting height and no longer at its starting height, and a ray
	// straight down hits its top face.
	kxTestWorld t;
	kxRigidBody* box = t.addBox(kxVector3(0.5f, 0.5f, 0.5f), 1.0f, kxVector3(0, 5, 0));
	t.step(120);
	ASSERT_NEAR(box->getCenterOfMassPosition().y(), 0.5f, 0.02f);
	struct Case
	{
		kxVector3 from, to;
		const kxCollisionObject* expected;
	};
	const Case cases[] = {{kxVector3(-3, 0.5f, 0), kxVector3(3, 0.5f, 0), box},
						  {kxVector3(-3, 5, 0), kxVector3(3, 5, 0), nullptr},
						  {kxVector3(0, 3, 0), kxVector3(0, -3, 0), box}};
	for (const Case& c : cases)
	{
		kxCollisionWorld::ClosestRayResultCallback hit(c.from, c.to);
		t.world()->rayTest(c.from, c.to, hit);
		EXPECT_EQ(hit.m_collisionObject, c.expected) << c.from.y();
	}
	kxCollisionWorld::ClosestRayResultCallback down(cases[2].from, cases[2].to);
	t.world()->rayTest(cases[2].from, cases[2].to, down);
	EXPECT_NEAR(down.m_hitPointWorld.y(), box->getCenterOfMassPosition().y() + 0.5f, 0.05f);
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
		EXPECT_TRUE(islandsValid(t));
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
		EXPECT_TRUE(islandsValid(t));
		EXPECT_EQ(a->getIslandTag(), b->getIslandTag());
		t.step(240);
		EXPECT_TRUE(islandsValid(t));
		EXPECT_EQ(a->getActivationState() == ISLAND_SLEEPING, !keepAwake) << keepAwake;
		EXPECT_EQ(b->getActivationState(), keepAwake ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
	}
}

TEST_F(DynamicsWorldTest, StackThatSleepsWakesWholeWhenItsTopIsHit)
{
	// Three boxes stacked on the ground fall asleep together; a ball dropped
	// on the top box touches nothing else, yet the whole stack must wake in
	// the same step. Islands are numbered in the order bodies were added, so
	// the stack is built both ways up.
	const kxVector3 h(0.5f, 0.5f, 0.5f);
	for (bool topFirst : {false, true})
	{
		SCOPED_TRACE(topFirst ? "top box added first" : "bottom box added first");
		kxTestWorld t;
		kxRigidBody* boxes[3];
		for (int n = 0; n < 3; n++)
		{
			const int level = topFirst ? 2 - n : n;
			boxes[level] = t.addBox(h, 1.0f, kxVector3(0, 0.5f + level, 0));
		}
		auto asleep = [&](int level) { return boxes[level]->getActivationState() == ISLAND_SLEEPING; };

		int steps = 0;
		while (!(asleep(0) && asleep(1) && asleep(2)) && steps < 300)
		{
			t.step(1);
			steps++;
		}
		ASSERT_TRUE(asleep(0) && asleep(1) && asleep(2)) << "the stack never slept";

		t.addSphere(0.25f, 1.0f, kxVector3(0, 3.5f, 0));
		steps = 0;
		while (asleep(2) && steps < 60)
		{
			t.step(1);
			steps++;
		}
		ASSERT_FALSE(asleep(2)) << "the ball never woke the top box";
		EXPECT_FALSE(asleep(1));
		EXPECT_FALSE(asleep(0));
		EXPECT_EQ(boxes[0]->getIslandTag(), boxes[2]->getIslandTag());
	}
}

TEST_F(DynamicsWorldTest, IslandValidatorCatchesBrokenIslands)
{
	// Two stacked boxes (one island) and one apart; each case breaks one
	// invariant of the islands just built, and a fresh build mends it.
	const kxVector3 h(0.5f, 0.5f, 0.5f);
	struct Case
	{
		const char* what;
		void (*breakIt)(kxUnionFind& unionFind, kxRigidBody* a, kxRigidBody* b);
	};
	const Case cases[] = {
		{"a body counted twice",
		 [](kxUnionFind& u, kxRigidBody*, kxRigidBody*) { u.getElement(1).m_sz = u.getElement(0).m_sz; }},
		{"a body outside its island",
		 [](kxUnionFind&, kxRigidBody* a, kxRigidBody*) { a->setIslandTag(a->getIslandTag() + 100); }},
		{"touching bodies, one asleep",
		 [](kxUnionFind&, kxRigidBody*, kxRigidBody* b) { b->forceActivationState(ISLAND_SLEEPING); }},
		{"runs out of order",
		 [](kxUnionFind& u, kxRigidBody*, kxRigidBody*)
		 {
			 const kxElement first = u.getElement(0);
			 u.getElement(0) = u.getElement(u.getNumElements() - 1);
			 u.getElement(u.getNumElements() - 1) = first;
		 }},
	};
	for (const Case& c : cases)
	{
		kxTestWorld t;
		kxRigidBody* a = t.addBox(h, 1.0f, kxVector3(0, 0.5f, 0));
		kxRigidBody* b = t.addBox(h, 1.0f, kxVector3(0, 1.5f, 0));
		t.addBox(h, 1.0f, kxVector3(5, 0.5f, 0));
		t.step(2);
		ASSERT_TRUE(islandsValid(t)) << c.what;
		kxSimulationIslandManager* islands = t.world()->getSimulationIslandManager();
		c.breakIt(islands->getUnionFind(), a, b);
		EXPECT_FALSE(islandsValid(t)) << c.what;
		// In builds that check them the same validator runs through KX_VALIDATE.
		const int failedBefore = gFailedChecks;
		KX_VALIDATE(islands->validate(t.dispatcher(), t.world()));
		EXPECT_EQ(gFailedChecks - failedBefore, kxAssertsEnabled() ? 1 : 0) << c.what;
		gFailedChecks = failedBefore;
		b->activate();
		t.step(1);
		EXPECT_TRUE(islandsValid(t)) << c.what;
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

namespace
{
// A scene with every kind of solver job: a square tower of seven layers of
// unit boxes (one island large enough to be coloured across the workers),
// six separate stacks of two boxes (small islands, batched) and a chain of
// three boxes hung by ball joints (an island with joints). Stepped for
// 30 steps with the given solver mode and worker count; returns every
// body's pose and velocities as raw floats, in world order, and marks which
// of them belong to the tower.
struct WorkerSceneState
{
	std::vector<kxScalar> values;
	std::vector<bool> inTower;
};
WorkerSceneState stepWorkerScene(int solverMode, int workers)
{
	kxTestWorld t;
	t.world()->getSolverInfo().m_solverMode = solverMode;
	t.world()->setWorkerCount(workers);
	const kxVector3 h(0.5f, 0.5f, 0.5f);
	const int layers = 7;
	std::vector<kxRigidBody*> tower;
	for (int layer = 0; layer < layers; layer++)
	{
		const int side = layers - layer;
		for (int a = 0; a < side; a++)
			for (int b = 0; b < side; b++)
				tower.push_back(
					t.addBox(h, 1.0f, kxVector3(a - (side - 1) * 0.5f, 0.5f + layer, b - (side - 1) * 0.5f)));
	}
	for (int i = 0; i < 6; i++)
	{
		t.addBox(h, 1.0f, kxVector3(10.0f + 3 * i, 0.5f, 0));
		t.addBox(h, 1.0f, kxVector3(10.0f + 3 * i, 1.6f, 0.1f));
	}
	kxRigidBody* previous = t.addBox(h, 1.0f, kxVector3(-10, 10, 0));
	t.addJoint(new kxPoint2PointConstraint(*previous, kxVector3(0, 0.5f, 0)));
	for (int i = 1; i < 3; i++)
	{
		kxRigidBody* next = t.addBox(h, 1.0f, kxVector3(-10 + 0.3f * i, 10.0f - i, 0));
		t.addJoint(new kxPoint2PointConstraint(*previous, *next, kxVector3(0, -0.5f, 0), kxVector3(0, 0.5f, 0)));
		previous = next;
	}
	for (kxRigidBody* box : tower)
		box->setActivationState(DISABLE_DEACTIVATION);
	t.step(30);

	WorkerSceneState state;
	const kxAlignedObjectArray<kxCollisionObject*>& objects = t.world()->getCollisionObjectArray();
	for (int i = 0; i < objects.size(); i++)
	{
		const kxRigidBody* body = kxRigidBody::upcast(objects[i]);
		const kxTransform& pose = body->getWorldTransform();
		const kxVector3 vectors[6] = {pose.getOrigin(),   pose.getBasis()[0],        pose.getBasis()[1],
									  pose.getBasis()[2], body->getLinearVelocity(), body->getAngularVelocity()};
		for (const kxVector3& v : vectors)
			for (int k = 0; k < 3; k++)
				state.values.push_back(v[k]);
		state.inTower.push_back(std::find(tower.begin(), tower.end(), body) != tower.end());
	}
	return state;
}
}  // namespace

TEST_F(DynamicsWorldTest, WorkerCountDoesNotChangeTheOutcome)
{
	const int defaultMode = kxContactSolverInfo().m_solverMode;
	const int modes[] = {defaultMode, defaultMode | STABLE_ROW_ORDER | USE_FRICTION_WARMSTARTING,
						 defaultMode | RANDOMIZE_ORDER};
	for (int mode : modes)
	{
		const WorkerSceneState one = stepWorkerScene(mode, 1);
		for (int workers : {2, 4, 8})
		{
			const WorkerSceneState many = stepWorkerScene(mode, workers);
			ASSERT_EQ(many.values.size(), one.values.size());
			// Bit for bit: memcmp also tells 0 from -0.
			EXPECT_EQ(std::memcmp(many.values.data(), one.values.data(), one.values.size() * sizeof(kxScalar)), 0)
				<< "mode " << mode << ", " << workers << " workers";
		}
	}

	// Against the calling thread alone: small islands are solved by the same
	// code in the same order, bit for bit; the coloured tower takes its rows
	// in another order and ends within a millimetre.
	const WorkerSceneState serial = stepWorkerScene(defaultMode, 0);
	const WorkerSceneState coloured = stepWorkerScene(defaultMode, 1);
	const size_t floatsPerBody = 18;
	for (size_t body = 0; body < serial.inTower.size(); body++)
	{
		const kxScalar* a = &serial.values[body * floatsPerBody];
		const kxScalar* b = &coloured.values[body * floatsPerBody];
		if (!serial.inTower[body])
		{
			// Bit for bit, as the state hash compares.
			// NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
			EXPECT_EQ(std::memcmp(a, b, floatsPerBody * sizeof(kxScalar)), 0) << "body " << body;
			continue;
		}
		for (int k = 0; k < 3; k++)
			EXPECT_NEAR(a[k], b[k], 1e-3f) << "body " << body;
	}
}
