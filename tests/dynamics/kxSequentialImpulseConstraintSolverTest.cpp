// The solver on hand-made contacts and joints: one unit-mass box touching a
// static body at its centre of mass (so no rotation enters), where each
// row's target and result can be worked out by hand.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "collision/shapes/kxBoxShape.h"
#include "collision/narrowphase/kxPersistentManifold.h"
#include "dynamics/kxContactSolverInfo.h"
#include "dynamics/kxPoint2PointConstraint.h"
#include "dynamics/kxRigidBody.h"
#include "dynamics/kxSequentialImpulseConstraintSolver.h"

namespace
{
const kxScalar kDt = kxScalar(1) / kxScalar(60);
const kxVector3 kUp(0, 1, 0);

// Opens the row arrays and the setup stage for inspection.
struct InspectedSolver : public kxSequentialImpulseConstraintSolver
{
	using kxSequentialImpulseConstraintSolver::m_contactRowSplit;
	using kxSequentialImpulseConstraintSolver::m_jointRowOwners;
	using kxSequentialImpulseConstraintSolver::m_maxOverrideNumSolverIterations;
	using kxSequentialImpulseConstraintSolver::m_solverBodies;
	using kxSequentialImpulseConstraintSolver::m_solverBodyOwners;
	using kxSequentialImpulseConstraintSolver::m_tmpSolverContactConstraintPool;
	using kxSequentialImpulseConstraintSolver::m_tmpSolverContactFrictionConstraintPool;
	using kxSequentialImpulseConstraintSolver::m_tmpSolverNonContactConstraintPool;
	using kxSequentialImpulseConstraintSolver::solveGroupCacheFriendlySetup;

	// Between setup and finish a body's companion id is its solver body's index.
	const kxSolverBody& solverBodyOf(const kxRigidBody& body) const { return m_solverBodies[body.getCompanionId()]; }
};

kxVector3 boxInertia(kxBoxShape& shape, kxScalar mass)
{
	kxVector3 inertia;
	shape.calculateLocalInertia(mass, inertia);
	return inertia;
}

// A unit-mass box at the origin resting on (or hovering over) a static body;
// the single contact point lies at the box's centre of mass.
struct ContactFixture
{
	kxBoxShape shape{kxVector3(0.5f, 0.5f, 0.5f)};
	kxRigidBody box{1.0f, nullptr, &shape, boxInertia(shape, 1.0f)};
	kxRigidBody ground{0.0f, nullptr, &shape};
	kxPersistentManifold manifold;
	kxContactSolverInfo info;
	InspectedSolver solver;

	explicit ContactFixture(kxScalar processingThreshold = KX_LARGE_FLOAT)
		: manifold(&box, &ground, kxScalar(0.02), processingThreshold)
	{
		kxTransform groundPose;
		groundPose.setIdentity();
		groundPose.setOrigin(kxVector3(0, -1, 0));
		ground.setWorldTransform(groundPose);
		info.m_timeStep = kDt;
	}

	kxManifoldPoint& addContact(kxScalar distance, kxScalar friction = 0, kxScalar restitution = 0, int lifeTime = 0)
	{
		kxManifoldPoint pt(kxVector3(0, 0, 0), kxVector3(0, 0, 0), kUp, distance);
		pt.m_positionWorldOnA = box.getCenterOfMassPosition();
		pt.m_positionWorldOnB = box.getCenterOfMassPosition() - kUp * distance;
		pt.m_combinedFriction = friction;
		pt.m_combinedRestitution = restitution;
		pt.m_lifeTime = lifeTime;
		return manifold.getContactPoint(manifold.addManifoldPoint(pt));
	}

	void setup()
	{
		kxCollisionObject* bodies[] = {&box};
		kxPersistentManifold* manifolds[] = {&manifold};
		solver.solveGroupCacheFriendlySetup(bodies, 1, manifolds, 1, nullptr, 0, info, nullptr, nullptr);
	}

	void solve(kxTypedConstraint** joints = nullptr, int numJoints = 0, bool withManifold = true)
	{
		kxCollisionObject* bodies[] = {&box};
		kxPersistentManifold* manifolds[] = {&manifold};
		solver.solveGroup(bodies, 1, manifolds, withManifold ? 1 : 0, joints, numJoints, info, nullptr, nullptr,
						  nullptr);
	}

	// Target velocity change of a row: its impulse target over its effective mass.
	static kxScalar targetVelocityChange(const kxSolverConstraint& row) { return row.m_rhs / row.m_jacDiagABInv; }
};

// A joint of one row along x on its body A, with a given error and mixing;
// it counts the legacy per-iteration calls.
class OneRowJoint : public kxTypedConstraint
{
public:
	kxScalar m_error;
	kxScalar m_rowCfm;
	int m_obsoleteCalls = 0;

	OneRowJoint(kxRigidBody& body, kxScalar error, kxScalar cfm)
		: kxTypedConstraint(CONTACT_CONSTRAINT_TYPE, body), m_error(error), m_rowCfm(cfm)
	{
	}
	void getInfo1(kxConstraintInfo1* info) override
	{
		info->m_numConstraintRows = 1;
		info->nub = 5;
	}
	void getInfo2(kxConstraintInfo2* info) override
	{
		info->m_J1linearAxis[0] = 1;
		info->m_constraintError[0] = m_error;
		info->cfm[0] = m_rowCfm;
	}
	void solveConstraintObsolete(kxRigidBody&, kxRigidBody&, kxScalar) override { m_obsoleteCalls++; }
	void setParam(int, kxScalar, int) override {}
	kxScalar getParam(int, int) const override { return 0; }
};
}  // namespace

TEST(kxSequentialImpulseConstraintSolverTest, ContactRowTargetsAndOutcomes)
{
	// A gap of 0.01 closing at 1 m/s: the row removes 0.4 m/s and leaves the
	// 0.6 m/s that closes the gap exactly within the step.
	{
		ContactFixture f;
		f.box.setLinearVelocity(kxVector3(0, -1, 0));
		f.addContact(0.01f);
		f.setup();
		ASSERT_EQ(f.solver.m_tmpSolverContactConstraintPool.size(), 1);
		EXPECT_NEAR(ContactFixture::targetVelocityChange(f.solver.m_tmpSolverContactConstraintPool[0]), 0.4f, 1e-5f);
	}
	{
		ContactFixture f;
		f.box.setLinearVelocity(kxVector3(0, -1, 0));
		kxManifoldPoint& cp = f.addContact(0.01f);
		f.solve();
		EXPECT_NEAR(f.box.getLinearVelocity().y(), -0.6f, 1e-5f);
		EXPECT_NEAR(cp.m_appliedImpulse, 0.4f, 1e-5f);  // unit mass: impulse = velocity change
	}
	// A fresh contact hit at 5 m/s with restitution 0.5 leaves at 2.5 m/s ...
	{
		ContactFixture f;
		f.box.setLinearVelocity(kxVector3(0, -5, 0));
		f.addContact(0, 0, 0.5f, 1);
		f.solve();
		EXPECT_NEAR(f.box.getLinearVelocity().y(), 2.5f, 1e-5f);
	}
	// ... but a resting contact (older than 2 refreshes) does not bounce, even with restitution 1.
	{
		ContactFixture f;
		f.box.setLinearVelocity(kxVector3(0, -5, 0));
		f.addContact(0, 0, 1.0f, 3);
		f.solve();
		EXPECT_NEAR(f.box.getLinearVelocity().y(), 0.0f, 1e-5f);
	}
	// A separated contact moving apart pushes nothing.
	{
		ContactFixture f;
		f.box.setLinearVelocity(kxVector3(0, 1, 0));
		f.addContact(0.01f);
		f.solve();
		EXPECT_FLOAT_EQ(f.box.getLinearVelocity().y(), 1.0f);
	}
}

TEST(kxSequentialImpulseConstraintSolverTest, ProcessingThresholdDecidesWhichPointsBecomeRows)
{
	struct Case
	{
		kxScalar threshold;
		kxScalar distance;
		int rows;
	};
	const Case cases[] = {{0.02f, 0.03f, 0}, {0.02f, 0.01f, 1}, {KX_LARGE_FLOAT, 0.03f, 1}};
	for (const Case& c : cases)
	{
		ContactFixture f(c.threshold);
		f.addContact(c.distance);
		f.setup();
		EXPECT_EQ(f.solver.m_tmpSolverContactConstraintPool.size(), c.rows) << "distance " << c.distance;
		EXPECT_EQ(f.solver.m_tmpSolverContactFrictionConstraintPool.size(), c.rows);
	}
}

TEST(kxSequentialImpulseConstraintSolverTest, NothingMovableGivesNoRows)
{
	ContactFixture f;
	kxPersistentManifold staticPair(&f.ground, &f.ground, 0.02f, KX_LARGE_FLOAT);
	kxManifoldPoint pt(kxVector3(0, 0, 0), kxVector3(0, 0, 0), kUp, -0.1f);
	staticPair.addManifoldPoint(pt);
	kxPersistentManifold* manifolds[] = {&staticPair};
	f.solver.solveGroupCacheFriendlySetup(nullptr, 0, manifolds, 1, nullptr, 0, f.info, nullptr, nullptr);
	EXPECT_EQ(f.solver.m_tmpSolverContactConstraintPool.size(), 0);
}

TEST(kxSequentialImpulseConstraintSolverTest, FrictionIsBoundedByTheNormalImpulse)
{
	// Landing at 1 m/s while sliding at 1 m/s with friction 0.5: the normal
	// impulse is 1, so friction can take away at most 0.5 m/s of the slide.
	{
		ContactFixture f;
		f.box.setLinearVelocity(kxVector3(1, -1, 0));
		f.addContact(0, 0.5f);
		f.solve();
		EXPECT_NEAR(f.box.getLinearVelocity().x(), 0.5f, 1e-5f);
		EXPECT_NEAR(f.box.getLinearVelocity().y(), 0.0f, 1e-5f);
	}
	// A contact that pushes nothing lets the slide through untouched.
	{
		ContactFixture f;
		f.box.setLinearVelocity(kxVector3(1, 0, 0));
		f.addContact(0.1f, 0.5f);
		f.solve();
		EXPECT_FLOAT_EQ(f.box.getLinearVelocity().x(), 1.0f);
	}
}

TEST(kxSequentialImpulseConstraintSolverTest, FrictionWarmStartFollowsItsDirection)
{
	// Landing at 1 m/s while sliding along x with friction 0.5 and two friction
	// directions: the slide direction (x) takes impulse -0.5, the cross
	// direction (z) none. Each is stored with its own direction, so the next
	// step's warm start pushes back along x only, by 0.85 * 0.5, whether the
	// directions are cached or found again from the slide.
	for (const int caching : {0, int(ENABLE_FRICTION_DIRECTION_CACHING)})
	{
		ContactFixture f;
		f.info.m_solverMode |= USE_FRICTION_WARMSTARTING | USE_2_FRICTION_DIRECTIONS | caching;
		f.box.setLinearVelocity(kxVector3(1, -1, 0));
		kxManifoldPoint& cp = f.addContact(0, 0.5f);
		f.solve();
		EXPECT_NEAR(cp.m_appliedImpulseLateral1, -0.5f, 1e-5f) << caching;
		EXPECT_NEAR(cp.m_appliedImpulseLateral2, 0.0f, 1e-5f) << caching;

		f.setup();
		const kxVector3 warmStart = f.solver.solverBodyOf(f.box).m_deltaLinearVelocity;
		EXPECT_NEAR(warmStart.x(), -0.425f, 1e-5f) << caching;
		EXPECT_NEAR(warmStart.y(), 0.85f, 1e-5f) << caching;
		EXPECT_NEAR(warmStart.z(), 0.0f, 1e-5f) << caching;
	}
}

TEST(kxSequentialImpulseConstraintSolverTest, SplitImpulseMovesDeepPenetrationOutWithoutVelocity)
{
	// Penetration 0.05 at rest: erp 0.2 at 60 Hz asks for 0.05 * 0.2 * 60 = 0.6 m/s.
	struct Case
	{
		int split;
		kxScalar distance;
		kxScalar velocityPart;
		kxScalar pushPart;
	};
	const Case cases[] = {{0, -0.05f, 0.6f, 0}, {1, -0.05f, 0, 0.6f}, {1, -0.01f, 0.12f, 0}};
	for (const Case& c : cases)
	{
		ContactFixture f;
		f.info.m_splitImpulse = c.split;
		f.addContact(c.distance);
		f.setup();
		const kxSolverConstraint& row = f.solver.m_tmpSolverContactConstraintPool[0];
		EXPECT_NEAR(row.m_rhs / row.m_jacDiagABInv, c.velocityPart, 1e-5f) << c.split << " " << c.distance;
		// Without split impulse there is no push part at all.
		ASSERT_EQ(f.solver.m_contactRowSplit.size(), c.split);
		const kxScalar push = c.split ? f.solver.m_contactRowSplit[0].m_rhsPenetration : kxScalar(0);
		EXPECT_NEAR(push / row.m_jacDiagABInv, c.pushPart, 1e-5f);
	}

	// Solved, the push moves the box by 0.6 m/s over one step and leaves it at rest.
	ContactFixture f;
	f.info.m_splitImpulse = 1;
	f.addContact(-0.05f);
	const int recoveriesBefore = gNumSplitImpulseRecoveries;
	f.solve();
	EXPECT_GT(gNumSplitImpulseRecoveries, recoveriesBefore);
	EXPECT_NEAR(f.box.getLinearVelocity().y(), 0.0f, 1e-6f);
	EXPECT_NEAR(f.box.getCenterOfMassPosition().y(), 0.6f * kDt, 1e-5f);
}

TEST(kxSequentialImpulseConstraintSolverTest, WarmStartAppliesTheScaledStoredImpulse)
{
	// Resting contact at rest with a stored impulse of 1: the warm start
	// applies 0.85 at once and the row then removes it again.
	ContactFixture f;
	kxManifoldPoint& cp = f.addContact(0);
	cp.m_appliedImpulse = 1.0f;
	f.setup();
	EXPECT_FLOAT_EQ(f.solver.m_tmpSolverContactConstraintPool[0].m_appliedImpulse, 0.85f);
	EXPECT_NEAR(f.solver.solverBodyOf(f.box).m_deltaLinearVelocity.y(), 0.85f, 1e-6f);

	ContactFixture g;
	g.addContact(0).m_appliedImpulse = 1.0f;
	g.solve();
	EXPECT_NEAR(g.box.getLinearVelocity().y(), 0.0f, 1e-5f);
	EXPECT_NEAR(g.manifold.getContactPoint(0).m_appliedImpulse, 0.0f, 1e-5f);
}

TEST(kxSequentialImpulseConstraintSolverTest, JointRowsLandInTheirOwnRecords)
{
	// A one-body ball joint whose body has been moved by d off the pivot:
	// row k constrains axis k and asks for -erp * fps * d_k.
	ContactFixture f;
	kxPoint2PointConstraint joint(f.box, kxVector3(0, 0, 0));
	const kxVector3 d(0.1f, 0.2f, 0.3f);
	kxTransform moved = f.box.getCenterOfMassTransform();
	moved.setOrigin(d);
	f.box.setCenterOfMassTransform(moved);

	kxTypedConstraint* joints[] = {&joint};
	kxCollisionObject* bodies[] = {&f.box};
	f.solver.solveGroupCacheFriendlySetup(bodies, 1, nullptr, 0, joints, 1, f.info, nullptr, nullptr);
	ASSERT_EQ(f.solver.m_tmpSolverNonContactConstraintPool.size(), 3);
	for (int k = 0; k < 3; k++)
	{
		const kxSolverConstraint& row = f.solver.m_tmpSolverNonContactConstraintPool[k];
		kxVector3 axis(0, 0, 0);
		axis[k] = 1;
		EXPECT_EQ(row.m_contactNormal, axis) << "row " << k;
		EXPECT_EQ(f.solver.m_solverBodyOwners[row.m_solverBodyIdA], &f.box);
		// The fixed body cannot move: the immovable solver body stands in for it.
		EXPECT_EQ(row.m_solverBodyIdB, 0);
		EXPECT_EQ(f.solver.m_jointRowOwners[k], &joint);
		EXPECT_EQ(row.m_lowerLimit, -KX_INFINITY);
		EXPECT_EQ(row.m_upperLimit, KX_INFINITY);
		EXPECT_NEAR(ContactFixture::targetVelocityChange(row), -0.2f * 60.0f * d[k], 1e-4f);
	}
}

TEST(kxSequentialImpulseConstraintSolverTest, JointOverrideRunsMoreIterationsThanContacts)
{
	// One row with cfm 0.5 on a unit mass converges as a(n+1) = e - a(n)/2,
	// so after n iterations a = 2e/3 * (1 - (-1/2)^n): the impulse tells how
	// many iterations the row took part in.
	const kxScalar e = 1.0f;
	auto expectedImpulse = [e](int n) { return 2.0f * e / 3.0f * (1.0f - kxPow(-0.5f, kxScalar(n))); };

	for (int overrideIterations : {-1, 20})
	{
		ContactFixture f;
		f.addContact(0.0f);
		OneRowJoint joint(f.box, e, 0.5f);
		joint.setOverrideNumSolverIterations(overrideIterations);
		kxTypedConstraint* joints[] = {&joint};
		f.solve(joints, 1);
		const int jointIterations = overrideIterations > 0 ? overrideIterations : f.info.m_numIterations;
		EXPECT_NEAR(joint.getAppliedImpulse(), expectedImpulse(jointIterations), 1e-6f);
		// Contacts and the per-iteration joint hook stay at the world's 10.
		EXPECT_EQ(joint.m_obsoleteCalls, f.info.m_numIterations);
	}
	EXPECT_GT(kxFabs(expectedImpulse(10) - expectedImpulse(20)), 1e-4f);
}

TEST(kxSequentialImpulseConstraintSolverTest, BreakingThresholdClampsAndDisablesTheJoint)
{
	ContactFixture f;
	OneRowJoint joint(f.box, 1.0f, 0.0f);
	joint.setBreakingImpulseThreshold(0.3f);
	kxTypedConstraint* joints[] = {&joint};
	f.solve(joints, 1, false);
	EXPECT_FALSE(joint.isEnabled());
	EXPECT_FLOAT_EQ(joint.getAppliedImpulse(), 0.3f);
	// The clamped impulse of the breaking solve is still applied.
	EXPECT_NEAR(f.box.getLinearVelocity().x(), 0.3f, 1e-6f);

	// A disabled joint asks for no rows.
	f.box.setLinearVelocity(kxVector3(0, 0, 0));
	f.solve(joints, 1, false);
	EXPECT_FLOAT_EQ(f.box.getLinearVelocity().x(), 0.0f);
}

TEST(kxSequentialImpulseConstraintSolverTest, RandomOrderReshufflesEveryEighthIteration)
{
	kxSequentialImpulseConstraintSolver generator;
	EXPECT_EQ(generator.kxRand2(), 1013904223u);
	EXPECT_EQ(generator.kxRand2(), 1013904223u * 1664525u + 1013904223u);
	generator.reset();
	EXPECT_EQ(generator.getRandSeed(), 0u);
	for (int n : {1, 2, 3, 5, 17, 300, 70000})
	{
		const int r = generator.kxRandInt2(n);
		EXPECT_TRUE(r >= 0 && r < n) << n;
	}

	// One contact row and one friction row: each shuffle draws once per row,
	// at iterations 0, 8 and 16 of 20.
	auto statesAfter = [](int draws)
	{
		unsigned int state = 0;
		for (int i = 0; i < draws; i++)
			state = state * 1664525u + 1013904223u;
		return state;
	};
	for (int iterations : {8, 9, 20})
	{
		ContactFixture f;
		f.info.m_solverMode |= RANDOMIZE_ORDER;
		f.info.m_numIterations = iterations;
		f.addContact(0.0f);
		f.solve();
		const int shuffles = (iterations + 7) / 8;
		EXPECT_EQ(f.solver.getRandSeed(), statesAfter(2 * shuffles)) << iterations;
	}
}

TEST(kxSequentialImpulseConstraintSolverTest, StableOrderKeepsEachContactWithItsOwnRows)
{
	// Eight boxes, each landing at 1 m/s on its own contact while sliding at
	// its own speed: they do not interact, so solved together in a permuted
	// order each must end exactly as when solved alone, and each point must
	// keep its own normal and friction impulses for the next warm start.
	const int numBoxes = 8;
	const int mode =
		kxContactSolverInfo().m_solverMode | STABLE_ROW_ORDER | USE_FRICTION_WARMSTARTING | USE_2_FRICTION_DIRECTIONS;
	std::vector<std::unique_ptr<ContactFixture>> together, alone;
	for (int i = 0; i < numBoxes; i++)
		for (auto* set : {&together, &alone})
		{
			set->push_back(std::make_unique<ContactFixture>());
			ContactFixture& f = *set->back();
			f.info.m_solverMode = mode;
			f.box.setLinearVelocity(kxVector3(0.1f * kxScalar(i + 1), -1, 0.05f * kxScalar(i)));
			f.addContact(0, 0.1f + 0.05f * kxScalar(i));
		}

	kxSequentialImpulseConstraintSolver solver;
	std::vector<kxCollisionObject*> bodies;
	std::vector<kxPersistentManifold*> manifolds;
	for (auto& f : together)
	{
		bodies.push_back(&f->box);
		manifolds.push_back(&f->manifold);
	}
	// Two steps: the second starts from the impulses the first stored.
	for (int step = 0; step < 2; step++)
	{
		solver.solveGroup(bodies.data(), numBoxes, manifolds.data(), numBoxes, nullptr, 0, together[0]->info, nullptr,
						  nullptr, nullptr);
		for (int i = 0; i < numBoxes; i++)
		{
			alone[size_t(i)]->solve();
			const ContactFixture& t = *together[size_t(i)];
			const ContactFixture& a = *alone[size_t(i)];
			const kxManifoldPoint& pt = t.manifold.getContactPoint(0);
			const kxManifoldPoint& pa = a.manifold.getContactPoint(0);
			EXPECT_EQ(t.box.getLinearVelocity(), a.box.getLinearVelocity()) << "box " << i << " step " << step;
			EXPECT_EQ(pt.m_appliedImpulse, pa.m_appliedImpulse) << "box " << i;
			EXPECT_EQ(pt.m_appliedImpulseLateral1, pa.m_appliedImpulseLateral1) << "box " << i;
			EXPECT_EQ(pt.m_appliedImpulseLateral2, pa.m_appliedImpulseLateral2) << "box " << i;
		}
	}
	// The permutation really moved rows (the generator was drawn from).
	EXPECT_NE(solver.getRandSeed(), 0u);
}
