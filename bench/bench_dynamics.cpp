// Time per 1/60 s step of the discrete dynamics world against the number of
// bodies: a 2D pyramid of unit boxes and a 3D pile of boxes dropped from a
// loose grid, both on a static ground box whose top is y = 0. Bodies are
// kept awake so that every measured step really solves the whole scene.
// Stability counters, over the measured steps: the largest displacement of
// any box from where it had settled (m), the height the last-placed box lost
// (m) and the number of box centres below the ground top.

#include <benchmark/benchmark.h>

#include "collision/kxAxisSweep3.h"
#include "collision/kxBoxShape.h"
#include "collision/kxCollisionDispatcher.h"
#include "collision/kxDefaultCollisionConfiguration.h"
#include "dynamics/kxDefaultMotionState.h"
#include "dynamics/kxDiscreteDynamicsWorld.h"
#include "dynamics/kxRigidBody.h"
#include "dynamics/kxSequentialImpulseConstraintSolver.h"
#include "foundation/kxAlignedObjectArray.h"

namespace
{
const kxScalar kDt = kxScalar(1) / kxScalar(60);
const kxScalar kHalf = kxScalar(0.5);

class Scene
{
public:
	Scene()
	{
		m_configuration = new kxDefaultCollisionConfiguration();
		m_dispatcher = new kxCollisionDispatcher(m_configuration);
		m_broadphase = new kxAxisSweep3(kxVector3(-1000, -1000, -1000), kxVector3(1000, 1000, 1000), 32766);
		m_solver = new kxSequentialImpulseConstraintSolver();
		m_world = new kxDiscreteDynamicsWorld(m_dispatcher, m_broadphase, m_solver, m_configuration);
		m_world->setGravity(kxVector3(0, -10, 0));
		m_groundShape = new kxBoxShape(kxVector3(200, 1.5f, 200));
		m_boxShape = new kxBoxShape(kxVector3(kHalf, kHalf, kHalf));
		add(m_groundShape, 0, kxVector3(0, -1.5f, 0));
	}

	~Scene()
	{
		for (int i = m_bodies.size() - 1; i >= 0; i--)
		{
			m_world->removeRigidBody(m_bodies[i]);
			delete m_bodies[i]->getMotionState();
			delete m_bodies[i];
		}
		delete m_boxShape;
		delete m_groundShape;
		delete m_world;
		delete m_solver;
		delete m_broadphase;
		delete m_dispatcher;
		delete m_configuration;
	}

	void addBox(const kxVector3& position)
	{
		kxRigidBody* body = add(m_boxShape, 1, position);
		body->setFriction(0.5f);
		body->setActivationState(DISABLE_DEACTIVATION);
	}

	void step() { m_world->stepSimulation(kDt, 0, kDt); }
	int numBoxes() const { return m_bodies.size() - 1; }
	int numManifolds() const { return m_dispatcher->getNumManifolds(); }

	void rememberSettledPositions()
	{
		m_settled.resize(0);
		for (int i = 1; i < m_bodies.size(); i++)
			m_settled.push_back(m_bodies[i]->getCenterOfMassPosition());
	}
	kxScalar largestDisplacement() const
	{
		kxScalar largest = 0;
		for (int i = 1; i < m_bodies.size(); i++)
			largest = kxMax(largest, (m_bodies[i]->getCenterOfMassPosition() - m_settled[i - 1]).length());
		return largest;
	}
	kxScalar lastBoxHeightLost() const
	{
		return m_settled[m_settled.size() - 1].y() - m_bodies[m_bodies.size() - 1]->getCenterOfMassPosition().y();
	}
	int boxesBelowGround() const
	{
		int n = 0;
		for (int i = 1; i < m_bodies.size(); i++)
			n += m_bodies[i]->getCenterOfMassPosition().y() < 0;
		return n;
	}

private:
	kxRigidBody* add(kxCollisionShape* shape, kxScalar mass, const kxVector3& position)
	{
		kxVector3 inertia(0, 0, 0);
		if (mass != 0)
			shape->calculateLocalInertia(mass, inertia);
		kxTransform start;
		start.setIdentity();
		start.setOrigin(position);
		kxRigidBody* body = new kxRigidBody(mass, new kxDefaultMotionState(start), shape, inertia);
		m_world->addRigidBody(body);
		m_bodies.push_back(body);
		return body;
	}

	kxDefaultCollisionConfiguration* m_configuration;
	kxCollisionDispatcher* m_dispatcher;
	kxBroadphaseInterface* m_broadphase;
	kxSequentialImpulseConstraintSolver* m_solver;
	kxDiscreteDynamicsWorld* m_world;
	kxCollisionShape* m_groundShape;
	kxCollisionShape* m_boxShape;
	kxAlignedObjectArray<kxRigidBody*> m_bodies; // the ground first
	kxAlignedObjectArray<kxVector3> m_settled;
};

// rows boxes on the bottom row, one fewer on each row above, touching.
void buildPyramid(Scene& scene, int rows)
{
	for (int row = 0; row < rows; row++)
	{
		const int count = rows - row;
		for (int j = 0; j < count; j++)
			scene.addBox(kxVector3((j - (count - 1) * 0.5f) * 2 * kHalf, kHalf + row * 2 * kHalf, 0));
	}
}

// n boxes in a grid 10 wide and 10 deep with 0.5 gaps, layers 1.5 apart and
// every other layer shifted by half a cell, so that they land on edges and
// tumble into a pile.
void buildCloud(Scene& scene, int n)
{
	const int side = 10;
	const kxScalar spacing = 1.5f;
	for (int i = 0; i < n; i++)
	{
		const int x = i % side;
		const int z = (i / side) % side;
		const int y = i / (side * side);
		const kxScalar shift = (y % 2) * spacing * 0.5f;
		scene.addBox(kxVector3((x - side / 2) * spacing + shift, 2 + y * spacing, (z - side / 2) * spacing + shift));
	}
}

void runSteps(benchmark::State& state, Scene& scene, int settleSteps)
{
	for (int i = 0; i < settleSteps; i++)
		scene.step();
	scene.rememberSettledPositions();
	for (auto _ : state)
		scene.step();
	state.counters["boxes"] = scene.numBoxes();
	state.counters["manifolds"] = scene.numManifolds();
	state.counters["drift_m"] = scene.largestDisplacement();
	state.counters["top_lost_m"] = scene.lastBoxHeightLost();
	state.counters["below_ground"] = scene.boxesBelowGround();
}

void BM_PyramidStep(benchmark::State& state)
{
	Scene scene;
	buildPyramid(scene, int(state.range(0)));
	runSteps(state, scene, 60);
}
BENCHMARK(BM_PyramidStep)->Arg(10)->Arg(20)->Arg(30)->Arg(45)->Unit(benchmark::kMillisecond);

void BM_BoxPileStep(benchmark::State& state)
{
	Scene scene;
	buildCloud(scene, int(state.range(0)));
	runSteps(state, scene, 180);
}
BENCHMARK(BM_BoxPileStep)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
}  // namespace
