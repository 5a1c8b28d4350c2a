#ifndef KX_BENCH_SCENE_H
#define KX_BENCH_SCENE_H

// The standard benchmark scenes: cubic boxes of one size on a static ground
// box of half extents (200, 1.5, 200) whose top face is the plane y = 0, in a
// default discrete dynamics world (default collision configuration with pools
// sized for the scene, collision dispatcher, sweep-and-prune broadphase over +-1000, sequential-impulse
// solver with its default 10 iterations, gravity (0, -10, 0)), stepped at
// 1/60 s. The scene owns everything it makes and deletes it all on
// destruction. Positions are world coordinates in metres.

#include <cstdint>
#include <cstring>

#include "collision/broadphase/kxAxisSweep3.h"
#include "collision/shapes/kxBoxShape.h"
#include "collision/dispatch/kxCollisionDispatcher.h"
#include "collision/dispatch/kxDefaultCollisionConfiguration.h"
#include "collision/narrowphase/kxPersistentManifold.h"
#include "dynamics/kxDefaultMotionState.h"
#include "dynamics/kxDiscreteDynamicsWorld.h"
#include "dynamics/kxRigidBody.h"
#include "dynamics/kxSequentialImpulseConstraintSolver.h"
#include "foundation/kxAlignedObjectArray.h"

class BenchScene
{
public:
	static constexpr kxScalar kTimeStep = kxScalar(1) / kxScalar(60);
	static constexpr kxScalar kBoxMass = kxScalar(1);
	static constexpr kxScalar kBoxFriction = kxScalar(0.5);
	// The proxy capacity of the broadphase; the ground takes one proxy.
	static constexpr int kMaxProxies = 32766;
	static constexpr int kMaxBoxes = kMaxProxies - 1;

	// A box of these scenes overlaps about seven others in the broadphase
	// at most (a settled tower, a falling cloud); the pools hold a manifold
	// and a pair algorithm for each overlap with room to spare, so that the
	// dispatcher does not fall back to the heap inside a step.
	static constexpr int kPoolElementsPerBox = 8;
	static constexpr int kMinPoolElements = 4096;

	// Boxes added later have half extent boxHalfExtent on every axis; the
	// pools are sized for expectedBoxes of them.
	explicit BenchScene(kxScalar boxHalfExtent, int expectedBoxes = 0) : m_boxHalfExtent(boxHalfExtent)
	{
		const kxScalar worldExtent = kxScalar(1000);
		kxDefaultCollisionConstructionInfo poolSizes;
		const int poolElements = kxMax(kMinPoolElements, kPoolElementsPerBox * expectedBoxes);
		poolSizes.m_defaultMaxPersistentManifoldPoolSize = poolElements;
		poolSizes.m_defaultMaxCollisionAlgorithmPoolSize = poolElements;
		m_configuration = new kxDefaultCollisionConfiguration(poolSizes);
		m_dispatcher = new kxCollisionDispatcher(m_configuration);
		m_broadphase = new kxAxisSweep3(kxVector3(-worldExtent, -worldExtent, -worldExtent),
										kxVector3(worldExtent, worldExtent, worldExtent), kMaxProxies);
		m_solver = new kxSequentialImpulseConstraintSolver();
		m_world = new kxDiscreteDynamicsWorld(m_dispatcher, m_broadphase, m_solver, m_configuration);
		m_world->setGravity(kxVector3(kxScalar(0), kxScalar(-10), kxScalar(0)));
		const kxVector3 groundHalfExtents(kxScalar(200), kxScalar(1.5), kxScalar(200));
		m_groundShape = new kxBoxShape(groundHalfExtents);
		m_boxShape = new kxBoxShape(kxVector3(boxHalfExtent, boxHalfExtent, boxHalfExtent));
		m_ground = addBody(m_groundShape, kxScalar(0), kxVector3(kxScalar(0), -groundHalfExtents.y(), kxScalar(0)));
		reserveForSteps(expectedBoxes, poolElements);
	}

	~BenchScene()
	{
		for (int i = m_boxes.size() - 1; i >= 0; i--)
			removeAndDelete(m_boxes[i]);
		removeAndDelete(m_ground);
		delete m_boxShape;
		delete m_groundShape;
		delete m_world;
		delete m_solver;
		delete m_broadphase;
		delete m_dispatcher;
		delete m_configuration;
	}

	BenchScene(const BenchScene&) = delete;
	BenchScene& operator=(const BenchScene&) = delete;

	kxScalar boxHalfExtent() const { return m_boxHalfExtent; }

	// A box of mass 1 and friction 0.5 centred at position, unrotated; one
	// that may not sleep is kept awake so that every step solves it.
	void addBox(const kxVector3& position, bool maySleep)
	{
		kxRigidBody* body = addBody(m_boxShape, kBoxMass, position);
		body->setFriction(kBoxFriction);
		if (!maySleep)
			body->setActivationState(DISABLE_DEACTIVATION);
		m_boxes.push_back(body);
		m_start.push_back(position);
	}

	// One fixed step: stepSimulation(1/60, 0, 1/60) runs exactly one sub-step.
	void step() { m_world->stepSimulation(kTimeStep, 0, kTimeStep); }

	kxDiscreteDynamicsWorld* world() { return m_world; }

	int numBoxes() const { return m_boxes.size(); }
	int numManifolds() const { return m_dispatcher->getNumManifolds(); }
	int numContacts() const
	{
		int contacts = 0;
		for (int i = 0; i < m_dispatcher->getNumManifolds(); i++)
			contacts += m_dispatcher->getManifoldByIndexInternal(i)->getNumContacts();
		return contacts;
	}

	// The reference for the stability figures below, which need it to have
	// been called after the last addBox. Every box's start position is kept
	// as it is added.
	void rememberSettledPositions()
	{
		m_settled.resize(0);
		for (int i = 0; i < m_boxes.size(); i++)
			m_settled.push_back(m_boxes[i]->getCenterOfMassPosition());
	}
	// Largest distance of any box centre from its remembered position (m).
	kxScalar largestDisplacement() const { return largestDistanceFrom(m_settled); }
	// Largest distance of any box centre from where it was added (m).
	kxScalar largestDisplacementFromStart() const { return largestDistanceFrom(m_start); }
	// Height the last-added box lost since its remembered position (m); the
	// builders below add the top box last.
	kxScalar lastBoxHeightLost() const
	{
		return m_settled[m_settled.size() - 1].y() - m_boxes[m_boxes.size() - 1]->getCenterOfMassPosition().y();
	}
	// A fingerprint of every box's pose and velocities (32-bit FNV-1a over
	// their float bits), to tell whether two runs ended bit for bit alike.
	unsigned int stateHash() const
	{
		uint32_t hash = 2166136261u;
		for (int i = 0; i < m_boxes.size(); i++)
		{
			const kxTransform& pose = m_boxes[i]->getWorldTransform();
			const kxVector3 parts[6] = {pose.getOrigin(),
										pose.getBasis()[0],
										pose.getBasis()[1],
										pose.getBasis()[2],
										m_boxes[i]->getLinearVelocity(),
										m_boxes[i]->getAngularVelocity()};
			for (const kxVector3& v : parts)
				for (int k = 0; k < 3; k++)
				{
					uint32_t bits;
					const kxScalar value = v[k];
					memcpy(&bits, &value, sizeof(bits));
					for (int b = 0; b < 4; b++)
						hash = (hash ^ ((bits >> (8 * b)) & 0xffu)) * 16777619u;
				}
		}
		return hash;
	}
	// Boxes whose centre is below the ground top, i.e. sunk more than half
	// their height into it or fallen through.
	int boxesBelowGround() const
	{
		int below = 0;
		for (int i = 0; i < m_boxes.size(); i++)
			below += m_boxes[i]->getCenterOfMassPosition().y() < kxScalar(0);
		return below;
	}

private:
	// Gives the pair cache and the solver room for what the pools can hold
	// (a pair per pooled manifold, up to four points each), whatever solver
	// mode is chosen later, so that a step does not allocate once the scene
	// has filled; room that is never used is never touched.
	void reserveForSteps(int expectedBoxes, int poolElements)
	{
		m_broadphase->getOverlappingPairCache()->reserve(poolElements);
		kxContactSolverInfo widest;
		widest.m_solverMode |= RANDOMIZE_ORDER | USE_2_FRICTION_DIRECTIONS;
		widest.m_splitImpulse = 1;
		m_solver->reserveForGroup(expectedBoxes + 1, poolElements,
								  kxPersistentManifold::MANIFOLD_CACHE_SIZE * poolElements, widest);
	}

	kxScalar largestDistanceFrom(const kxAlignedObjectArray<kxVector3>& reference) const
	{
		kxScalar largest = kxScalar(0);
		for (int i = 0; i < m_boxes.size(); i++)
			largest = kxMax(largest, (m_boxes[i]->getCenterOfMassPosition() - reference[i]).length());
		return largest;
	}

	kxRigidBody* addBody(kxCollisionShape* shape, kxScalar mass, const kxVector3& position)
	{
		kxVector3 inertia(kxScalar(0), kxScalar(0), kxScalar(0));
		if (mass != kxScalar(0))
			shape->calculateLocalInertia(mass, inertia);
		kxTransform start;
		start.setIdentity();
		start.setOrigin(position);
		kxRigidBody* body = new kxRigidBody(mass, new kxDefaultMotionState(start), shape, inertia);
		m_world->addRigidBody(body);
		return body;
	}

	void removeAndDelete(kxRigidBody* body)
	{
		m_world->removeRigidBody(body);
		delete body->getMotionState();
		delete body;
	}

	kxScalar m_boxHalfExtent;
	kxDefaultCollisionConfiguration* m_configuration;
	kxCollisionDispatcher* m_dispatcher;
	kxBroadphaseInterface* m_broadphase;
	kxSequentialImpulseConstraintSolver* m_solver;
	kxDiscreteDynamicsWorld* m_world;
	kxCollisionShape* m_groundShape;
	kxCollisionShape* m_boxShape;
	kxRigidBody* m_ground;
	kxAlignedObjectArray<kxRigidBody*> m_boxes;
	kxAlignedObjectArray<kxVector3> m_settled;
	kxAlignedObjectArray<kxVector3> m_start;
};

// Boxes each builder adds for n; n >= 1.
inline long pyramidBoxCount(long n) { return n * (n + 1) / 2; }
inline long cloudBoxCount(long n) { return n; }
inline long towerBoxCount(long n) { return n * (n + 1) * (2 * n + 1) / 6; }

// A 2D pyramid in the x-y plane: rows boxes on the bottom row resting on the
// ground, one fewer on each row above, each row resting on the one below;
// the top box last. Neighbouring centres in a row are pitch box sizes apart:
// 1 makes the boxes touch, more leaves gaps between them.
inline void buildPyramid(BenchScene& scene, int rows, bool maySleep, kxScalar pitch = kxScalar(1))
{
	const kxScalar h = scene.boxHalfExtent();
	const kxScalar spacing = 2 * h * pitch;
	for (int row = 0; row < rows; row++)
	{
		const int count = rows - row;
		for (int j = 0; j < count; j++)
			scene.addBox(kxVector3((kxScalar(j) - kxScalar(count - 1) * kxScalar(0.5)) * spacing,
								   h + kxScalar(row) * 2 * h, kxScalar(0)),
						 maySleep);
	}
}

// n boxes in a grid 10 wide and 10 deep with gaps of one box half extent,
// layers spaced three half extents apart from 4 half extents above the
// ground, every other layer shifted by half a cell, so that they land on
// edges and tumble into a pile.
inline void buildCloud(BenchScene& scene, int n, bool maySleep)
{
	const int side = 10;
	const kxScalar h = scene.boxHalfExtent();
	const kxScalar spacing = 3 * h;
	for (int i = 0; i < n; i++)
	{
		const int x = i % side;
		const int z = (i / side) % side;
		const int y = i / (side * side);
		const kxScalar shift = kxScalar(y % 2) * spacing * kxScalar(0.5);
		scene.addBox(kxVector3(kxScalar(x - side / 2) * spacing + shift, 4 * h + kxScalar(y) * spacing,
							   kxScalar(z - side / 2) * spacing + shift),
					 maySleep);
	}
}

// A square pyramid of layers layers: layer i (0 at the bottom) is a
// (layers - i) x (layers - i) square of touching boxes centred on the y axis,
// so each box above rests on four below. Every layer starts towerDropGap
// above where it would rest (the bottom one above the ground), so the whole
// tower drops and settles. The top box last.
inline void buildTower(BenchScene& scene, int layers, kxScalar towerDropGap, bool maySleep)
{
	const kxScalar h = scene.boxHalfExtent();
	for (int layer = 0; layer < layers; layer++)
	{
		const int side = layers - layer;
		const kxScalar y = h + kxScalar(layer) * 2 * h + kxScalar(layer + 1) * towerDropGap;
		for (int a = 0; a < side; a++)
			for (int b = 0; b < side; b++)
			{
				const kxScalar x = (kxScalar(a) - kxScalar(side - 1) * kxScalar(0.5)) * 2 * h;
				const kxScalar z = (kxScalar(b) - kxScalar(side - 1) * kxScalar(0.5)) * 2 * h;
				scene.addBox(kxVector3(x, y, z), maySleep);
			}
	}
}

#endif
