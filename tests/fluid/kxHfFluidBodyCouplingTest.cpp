// The two-way coupling of fluids and bodies against physical facts:
// Archimedes, the water a body pushes aside, resting on the pool floor,
// coming to rest and making waves, and the water kept by the coupling.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "collision/broadphase/kxDbvtBroadphase.h"
#include "collision/dispatch/kxCollisionDispatcher.h"
#include "collision/shapes/kxBoxShape.h"
#include "collision/shapes/kxSphereShape.h"
#include "dynamics/kxRigidBody.h"
#include "dynamics/kxSequentialImpulseConstraintSolver.h"
#include "fluid/kxHfFluid.h"
#include "fluid/kxHfFluidBuoyantConvexShape.h"
#include "fluid/kxHfFluidRigidCollisionConfiguration.h"
#include "fluid/kxHfFluidRigidDynamicsWorld.h"

namespace
{
const float kStep = 1.0f / 60.0f;
const float kPi = 3.14159265f;
const float kDensity = kxHfFluidBodyCoupling::kDefaultDensity;

// A square pool whose floor is the plane y = 0, full to depth, with the
// bodies coupled. Interior columns 1 ... nodes - 2 hold the water. Bodies
// added to its world must outlive it: it removes them.
struct CoupledPool
{
	kxHfFluidRigidCollisionConfiguration config;
	kxCollisionDispatcher dispatcher;
	kxDbvtBroadphase broadphase;
	kxSequentialImpulseConstraintSolver solver;
	kxHfFluidRigidDynamicsWorld world;
	kxHfFluid fluid;
	float depth;

	CoupledPool(float cellWidth, int nodes, float poolDepth, float displacementScale)
		: dispatcher(&config),
		  world(&dispatcher, &broadphase, &solver, &config),
		  fluid(cellWidth, nodes, nodes),
		  depth(poolDepth)
	{
		world.setGravity(kxVector3(0, -10, 0));
		world.setBodyCoupling(true);
		const float half = 0.5f * cellWidth * float(nodes);
		fluid.getWorldTransform().setOrigin(kxVector3(-half, 0, -half));
		fluid.setVolumeDisplacementScale(displacementScale);
		for (int k = 0; k < nodes * nodes; k++)
			fluid.setFluidHeight(k, poolDepth);
		fluid.prep();
		world.addHfFluid(&fluid);
	}
	~CoupledPool()
	{
		for (int i = world.getNumCollisionObjects() - 1; i >= 0; i--)
		{
			kxCollisionObject* object = world.getCollisionObjectArray()[i];
			if (object != &fluid)
				world.removeCollisionObject(object);
		}
		world.removeHfFluid(&fluid);
	}

	void step(int frames)
	{
		for (int f = 0; f < frames; f++)
			world.stepSimulation(kStep, 0, kStep);
	}
	int interior() const { return fluid.getWidthNodes() - 2; }
	float interiorArea() const { return float(interior() * interior()) * fluid.getCellWidth() * fluid.getCellWidth(); }
	// Water volume over the whole grid.
	double water() const
	{
		double sum = 0;
		const int n = fluid.getWidthNodes() * fluid.getLengthNodes();
		for (int k = 0; k < n; k++)
			sum += double(fluid.getEtaArray()[k]);
		return sum * double(fluid.getCellWidth() * fluid.getCellWidth());
	}
	// Mean surface height (world y) of the interior columns at least
	// 'distance' from the point (x, z).
	float meanSurfaceAway(float x, float z, float distance) const
	{
		double sum = 0;
		int count = 0;
		const kxVector3& o = fluid.getWorldTransform().getOrigin();
		for (int j = 1; j <= interior(); j++)
			for (int i = 1; i <= interior(); i++)
			{
				const float cx = o.x() + (float(i) + 0.5f) * fluid.getCellWidth() - x;
				const float cz = o.z() + (float(j) + 0.5f) * fluid.getCellWidth() - z;
				if (cx * cx + cz * cz < distance * distance)
					continue;
				sum += fluid.getHeightArray()[fluid.arrayIndex(i, j)];
				count++;
			}
		return float(sum / count) + o.y();
	}
};

enum class Shape
{
	Sphere,
	Box
};

// A unit sphere or a cube of half extent 1 of the given density ratio to the
// water, with a buoyant shape of the given voxel radius and gap.
struct Floater
{
	kxSphereShape sphere;
	kxBoxShape box;
	kxHfFluidBuoyantConvexShape buoyant;
	std::unique_ptr<kxRigidBody> body;
	Shape kind;

	Floater(Shape shape, float densityRatio, float fluidDensity, const kxVector3& position, float voxelRadius,
			float voxelGap)
		: sphere(1.0f),
		  box(kxVector3(1, 1, 1)),
		  buoyant(shape == Shape::Sphere ? static_cast<kxConvexShape*>(&sphere) : static_cast<kxConvexShape*>(&box)),
		  kind(shape)
	{
		buoyant.setFloatyness(1.0f);
		buoyant.generateShape(voxelRadius, voxelGap);
		const float mass = densityRatio * fluidDensity * volume();
		kxVector3 inertia;
		buoyant.calculateLocalInertia(mass, inertia);
		kxRigidBodyConstructionInfo info(mass, nullptr, &buoyant, inertia);
		info.m_startWorldTransform.setIdentity();
		info.m_startWorldTransform.setOrigin(position);
		body.reset(new kxRigidBody(info));
	}
	float volume() const { return kind == Shape::Sphere ? 4.0f / 3.0f * kPi : 8.0f; }
	// Geometric volume below the level y = level, for the body at rest upright.
	float submergedVolume(float level) const
	{
		const float d = std::min(std::max(level - (body->getWorldTransform().getOrigin().y() - 1.0f), 0.0f), 2.0f);
		return kind == Shape::Sphere ? kPi * d * d * (3.0f - d) / 3.0f : 4.0f * d;
	}
};
}  // namespace

// A sphere and a box of density ratio 0.25, 0.5 and 0.75, let go at the
// surface of a large calm pool: at rest, the part under water is that ratio
// of the body (Archimedes), and the water away from the body has risen by
// the submerged volume over the pool's area. The voxels need to be fine for
// this: 24 lattice steps across the body (radius 1/23 of the half size, no
// gap); the scenes' coarse voxels (radius 0.25, gap 0.05: 4 steps) are off
// by several per cent.
TEST(kxHfFluidBodyCoupling, FloatsAtItsArchimedesDepthAndRaisesThePool)
{
	struct Case
	{
		Shape shape;
		float ratio;
	};
	const Case cases[] = {{Shape::Sphere, 0.25f}, {Shape::Sphere, 0.5f}, {Shape::Sphere, 0.75f},
						  {Shape::Box, 0.25f},    {Shape::Box, 0.5f},    {Shape::Box, 0.75f}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(testing::Message() << (c.shape == Shape::Sphere ? "sphere" : "box") << " ratio " << c.ratio);
		Floater floater(c.shape, c.ratio, kDensity, kxVector3(0.1f, 3.0f, 0.2f), 1.0f / 23.0f, 0.0f);
		// No crater: the pool stays calm while the body settles.
		CoupledPool pool(0.5f, 60, 3.0f, 0.0f);
		const float level0 = pool.meanSurfaceAway(0, 0, 0);
		pool.world.addRigidBody(floater.body.get());
		pool.step(300);

		const float level = pool.meanSurfaceAway(0.1f, 0.2f, 3.0f);
		const float submerged = floater.submergedVolume(level);
		EXPECT_NEAR(submerged / floater.volume(), c.ratio, 0.05f * c.ratio);
		EXPECT_NEAR(level - level0, submerged / pool.interiorArea(), 0.05f * submerged / pool.interiorArea());
		EXPECT_LT(std::fabs(floater.body->getLinearVelocity().y()), 0.01f);
	}
}

// A body denser than the water sinks and stays on the pool floor: its lowest
// point within 1 cm of the floor for 3000 frames.
TEST(kxHfFluidBodyCoupling, DenseBodyRestsOnThePoolFloor)
{
	Floater floater(Shape::Box, 2.0f, kDensity, kxVector3(0.3f, 2.5f, 0.1f), 0.25f, 0.05f);
	CoupledPool pool(0.5f, 30, 3.0f, 0.5f);
	pool.world.addRigidBody(floater.body.get());
	pool.step(180);
	float worst = 0;
	for (int f = 0; f < 3000; f++)
	{
		pool.step(1);
		kxVector3 aabbMin, aabbMax;
		floater.body->getAabb(aabbMin, aabbMax);
		worst = std::max(worst, std::fabs(aabbMin.y()));
	}
	EXPECT_LT(worst, 0.01f);
}

// A floating body dropped from 1 m comes to rest within 10 s, and the waves
// it makes travel outwards: the surface on a ring around it leaves the pool's
// mean level before the surface at the far walls does. (The mean level itself
// rises at once by the submerged volume over the pool's area.)
TEST(kxHfFluidBodyCoupling, DroppedBodyComesToRestAndMakesWavesThatSpreadOut)
{
	Floater floater(Shape::Sphere, 0.5f, kDensity, kxVector3(0.0f, 3.0f + 1.0f + 1.0f, 0.0f), 0.25f, 0.05f);
	CoupledPool pool(0.5f, 120, 3.0f, 0.5f);
	pool.world.addRigidBody(floater.body.get());

	// Frames at which the surface first leaves the mean level by 1 mm: on a
	// ring 5 m from the body and at the walls, 29 m away.
	const int w = pool.fluid.getWidthNodes();
	float mean = 0;
	auto away = [&](int i, int j)
	{ return std::fabs(pool.fluid.getHeightArray()[pool.fluid.arrayIndex(i, j)] - mean) > 1e-3f; };
	auto ringMoved = [&]() { return away(w / 2 + 10, w / 2) || away(w / 2, w / 2 + 10); };
	auto wallMoved = [&]() { return away(1, w / 2) || away(w - 2, w / 2) || away(w / 2, 1) || away(w / 2, w - 2); };
	int ringFrame = -1, wallFrame = -1, restFrame = -1;
	for (int f = 0; f < 600; f++)
	{
		pool.step(1);
		mean = pool.meanSurfaceAway(0, 0, 0);
		if (ringFrame < 0 && ringMoved())
			ringFrame = f;
		if (wallFrame < 0 && wallMoved())
			wallFrame = f;
		const bool resting = std::fabs(floater.body->getLinearVelocity().y()) < 0.01f;
		if (!resting)
			restFrame = -1;
		else if (restFrame < 0)
			restFrame = f;
	}
	ASSERT_GE(ringFrame, 0);
	EXPECT_TRUE(wallFrame < 0 || wallFrame > ringFrame) << "ring " << ringFrame << ", wall " << wallFrame;
	// At rest from some frame within the 10 s on, to their end.
	EXPECT_GE(restFrame, 0);
}

namespace
{
// The pool's world, stepping as the fluid world does, with the water counted
// around the fluids' step: what changes between the end of one fluid step
// and the start of the next is the coupling's doing, what changes during the
// fluid step the solver's.
class WaterCountingWorld : public kxHfFluidRigidDynamicsWorld
{
public:
	using kxHfFluidRigidDynamicsWorld::kxHfFluidRigidDynamicsWorld;
	double m_byCoupling = 0;
	double m_bySolver = 0;
	double m_lastWater = 0;
	bool m_counting = false;

protected:
	void internalSingleStepSimulation(kxScalar timeStep) override
	{
		// The fluid world's own step, taken apart to count around the fluids.
		kxDiscreteDynamicsWorld::internalSingleStepSimulation(timeStep);  // NOLINT(bugprone-parent-virtual-call)
		for (int i = 0; i < m_hfFluids.size(); i++)
			m_bodyCoupling.handOver(m_hfFluids[i]);
		const double beforeSolver = water();
		if (m_counting)
			m_byCoupling += beforeSolver - m_lastWater;
		updateFluids(timeStep);
		m_lastWater = water();
		m_bySolver += m_lastWater - beforeSolver;
		m_counting = true;
	}

private:
	// The fluid's water: its volume less what the bodies hold displaced.
	double water() const
	{
		const kxHfFluid* fluid = m_hfFluids[0];
		double sum = 0;
		for (int k = 0; k < fluid->getWidthNodes() * fluid->getLengthNodes(); k++)
			sum += fluid->getEtaArray()[k];
		return sum * fluid->getCellWidth() * fluid->getCellWidth() - m_bodyCoupling.getTotalHeldVolume(fluid);
	}
};
}  // namespace

// Over 3000 frames of bodies dropping into and bobbing in a pool (with the
// fluid's default scheme, whose height update does not conserve volume in
// flows), the coupling itself adds or removes no water: the fluid's volume
// less the volume held displaced changes only during the solver's steps.
TEST(kxHfFluidBodyCoupling, CouplingKeepsTheWater)
{
	kxHfFluidRigidCollisionConfiguration config;
	kxCollisionDispatcher dispatcher(&config);
	kxDbvtBroadphase broadphase;
	kxSequentialImpulseConstraintSolver solver;
	WaterCountingWorld world(&dispatcher, &broadphase, &solver, &config);
	world.setGravity(kxVector3(0, -10, 0));
	world.setBodyCoupling(true);
	kxHfFluid fluid(0.5f, 40, 40);
	fluid.getWorldTransform().setOrigin(kxVector3(-10, 0, -10));
	for (int k = 0; k < 40 * 40; k++)
		fluid.setFluidHeight(k, 2.0f);
	fluid.prep();
	world.addHfFluid(&fluid);

	const float density = world.getBodyCouplingModel().getDensity();
	Floater light(Shape::Sphere, 0.3f, density, kxVector3(-3, 5, 1), 0.25f, 0.05f);
	Floater heavy(Shape::Box, 1.5f, density, kxVector3(3, 6, -2), 0.25f, 0.05f);
	Floater middle(Shape::Box, 0.6f, density, kxVector3(0, 8, 3), 0.25f, 0.05f);
	for (Floater* f : {&light, &heavy, &middle})
		world.addRigidBody(f->body.get());
	for (int frame = 0; frame < 3000; frame++)
		world.stepSimulation(kStep, 0, kStep);

	// Bodies hold water displaced; of the 800 m^3 the solver's steps drift by
	// more than 0.1 m^3, the coupling's by rounding only.
	EXPECT_GT(world.getBodyCouplingModel().getTotalHeldVolume(&fluid), 1.0f);
	EXPECT_GT(std::fabs(world.m_bySolver), 0.1);
	EXPECT_NEAR(world.m_byCoupling, 0.0, 0.01) << "solver drift " << world.m_bySolver;
	for (Floater* f : {&light, &heavy, &middle})
		world.removeRigidBody(f->body.get());
	world.removeHfFluid(&fluid);
}

// The switch: off by default; on, the fluid's ground holds a plain box, the
// water a buoyant one, and a ray finds the buoyant box; off again, at once,
// both fall through as before and the ray misses.
TEST(kxHfFluidBodyCoupling, SwitchTakesEffectAtOnce)
{
	Floater floating(Shape::Box, 0.5f, kDensity, kxVector3(-2, 1.0f, 0), 0.25f, 0.05f);
	kxBoxShape plainBox(kxVector3(0.5f, 0.5f, 0.5f));
	kxVector3 inertia;
	plainBox.calculateLocalInertia(1.0f, inertia);
	kxRigidBodyConstructionInfo info(1.0f, nullptr, &plainBox, inertia);
	info.m_startWorldTransform.setIdentity();
	info.m_startWorldTransform.setOrigin(kxVector3(2, 0.6f, 0));
	kxRigidBody plain(info);
	CoupledPool pool(0.5f, 20, 1.0f, 0.5f);
	pool.world.setBodyCoupling(false);
	EXPECT_FALSE(pool.world.getBodyCoupling());
	pool.world.addRigidBody(floating.body.get());
	pool.world.addRigidBody(&plain);
	for (kxRigidBody* b : {floating.body.get(), &plain})
		b->setActivationState(DISABLE_DEACTIVATION);

	auto rayHitsFloater = [&]()
	{
		kxCollisionWorld::ClosestRayResultCallback ray(kxVector3(-2, 10, 0), kxVector3(-2, -10, 0));
		pool.world.rayTest(ray.m_rayFromWorld, ray.m_rayToWorld, ray);
		return ray.hasHit() && ray.m_collisionObject == floating.body.get();
	};
	EXPECT_FALSE(rayHitsFloater());

	pool.world.setBodyCoupling(true);
	pool.step(300);
	EXPECT_TRUE(rayHitsFloater());
	EXPECT_NEAR(plain.getWorldTransform().getOrigin().y(), 0.5f, 0.02f);
	const float floatingY = floating.body->getWorldTransform().getOrigin().y();
	EXPECT_GT(floatingY, 0.5f);

	pool.world.setBodyCoupling(false);
	EXPECT_FALSE(rayHitsFloater());
	pool.step(60);
	EXPECT_LT(plain.getWorldTransform().getOrigin().y(), -1.0f);
	EXPECT_LT(floating.body->getWorldTransform().getOrigin().y(), floatingY - 1.0f);
}
