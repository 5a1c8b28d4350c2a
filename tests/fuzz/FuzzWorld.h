#ifndef FUZZ_WORLD_H
#define FUZZ_WORLD_H

// A fluid-rigid dynamics world drawn from fuzzer input, shared by the world
// and snapshot fuzz targets: a static ground, bodies of every shape kind the
// engine has (boxes, spheres, the three cylinders, compounds, buoyant
// wrappers, static triangles; static, dynamic and kinematic; some with
// continuous collision, some asleep or never sleeping), joints between them
// (point-to-point and six-degree-of-freedom, with random limits) and at
// times a height-field fluid. run() then steps it with random impulses,
// removals and resets in between, checking after every step that every body
// and fluid value is finite.
//
// Sizes, masses and speeds stay within what a scene of this engine holds
// (shots reach 200 m/s), so that single-precision range cannot pass for a
// fault. The world owns everything it made; its destructor removes and
// deletes it all and checks that every aligned block and contact manifold
// made since construction is released.

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "FuzzSupport.h"
#include "collision/broadphase/kxAxisSweep3.h"
#include "collision/broadphase/kxDbvtBroadphase.h"
#include "collision/dispatch/kxCollisionDispatcher.h"
#include "collision/narrowphase/kxPersistentManifold.h"
#include "collision/shapes/kxBoxShape.h"
#include "collision/shapes/kxCompoundShape.h"
#include "collision/shapes/kxCylinderShape.h"
#include "collision/shapes/kxCylinderShapeX.h"
#include "collision/shapes/kxCylinderShapeZ.h"
#include "collision/shapes/kxSphereShape.h"
#include "collision/shapes/kxTriangleShape.h"
#include "dynamics/kxDefaultMotionState.h"
#include "dynamics/kxGeneric6DofConstraint.h"
#include "dynamics/kxPoint2PointConstraint.h"
#include "dynamics/kxResetBodiesToStart.h"
#include "dynamics/kxRigidBody.h"
#include "dynamics/kxSequentialImpulseConstraintSolver.h"
#include "fluid/kxHfFluid.h"
#include "fluid/kxHfFluidBuoyantConvexShape.h"
#include "fluid/kxHfFluidRigidCollisionConfiguration.h"
#include "fluid/kxHfFluidRigidDynamicsWorld.h"
#include "foundation/kxAlignedAllocator.h"
#include "foundation/kxAlignedObjectArray.h"

namespace fuzzworld
{
const float kMinHalfSize = 0.05f;
const float kMaxHalfSize = 3.0f;
const float kMinMass = 0.1f;
const float kMaxMass = 50.0f;
const float kPlacement = 10.0f;
const float kMaxHeight = 20.0f;
const float kMaxSpeedPerAxis = 120.0f;  // up to ~200 m/s overall
const float kMaxSpin = 30.0f;
const float kMaxImpulse = 50.0f;
const int kMaxBodies = 10;
const int kMaxJoints = 4;
const int kMaxCompoundChildren = 3;
const int kMaxFluidNodes = 20;
// Lattice steps per axis a buoyant shape's voxels may need, so that one
// shape costs at most a few hundred inside tests.
const float kMaxVoxelSteps = 8.0f;
const float kGroundHalfExtent = 50.0f;
const float kGroundHalfHeight = 1.0f;
const int kNumStepModes = 3;
const float kFrameTime = 1.0f / 60.0f;
const float kPi = 3.14159265f;

using fuzzsupport::draw;
using fuzzsupport::drawRotation;
using fuzzsupport::drawVector;
using fuzzsupport::finite;

// Says what went wrong (format filled like printf) and stops the run, so
// the fuzzer keeps the input.
[[noreturn]] inline void fail(const char* target, const char* format, ...)
{
	va_list args;
	va_start(args, format);
	fprintf(stderr, "%s: ", target);
	vfprintf(stderr, format, args);
	fprintf(stderr, "\n");
	va_end(args);
	abort();
}

enum ShapeKind
{
	KIND_BOX,
	KIND_SPHERE,
	KIND_CYLINDER_X,
	KIND_CYLINDER_Y,
	KIND_CYLINDER_Z,
	KIND_COMPOUND,
	KIND_BUOYANT,
	KIND_TRIANGLE,
	NUM_KINDS
};

enum MotionKind
{
	MOTION_STATIC,
	MOTION_DYNAMIC,
	MOTION_KINEMATIC,
	NUM_MOTIONS
};

// One collision configuration for the whole run: building its pools for
// every input would cost more than the world.
inline kxCollisionConfiguration& sharedConfiguration()
{
	static kxHfFluidRigidCollisionConfiguration* configuration =
		new kxHfFluidRigidCollisionConfiguration(kxDefaultCollisionConstructionInfo());
	return *configuration;
}

class FuzzWorld
{
public:
	// configuration outlives the world (sharedConfiguration); everything
	// else is made here.
	FuzzWorld(kxCollisionConfiguration* configuration, FuzzedDataProvider& in, const char* target)
		: m_target(target), m_blocksAtStart(gNumAlignedAllocs - gNumAlignedFree), m_manifoldsAtStart(gNumManifold)
	{
		m_dispatcher = new kxCollisionDispatcher(configuration);
		if (in.ConsumeBool())
			m_broadphase = new kxDbvtBroadphase;
		else
			m_broadphase = new kxAxisSweep3(kxVector3(-1000, -1000, -1000), kxVector3(1000, 1000, 1000), 64);
		m_solver = new kxSequentialImpulseConstraintSolver;
		m_world = new kxHfFluidRigidDynamicsWorld(m_dispatcher, m_broadphase, m_solver, configuration);
		m_world->setGravity(in.ConsumeBool() ? kxVector3(0, -10, 0) : drawVector(in, -20, 20));
		m_world->getSolverInfo().m_numIterations = in.ConsumeIntegralInRange<int>(1, 20);

		kxTransform groundPose;
		groundPose.setIdentity();
		groundPose.setOrigin(kxVector3(0, -kGroundHalfHeight, 0));
		addBody(ownShape(new kxBoxShape(kxVector3(kGroundHalfExtent, kGroundHalfHeight, kGroundHalfExtent))), 0,
				groundPose);

		const int numBodies = in.ConsumeIntegralInRange<int>(0, kMaxBodies);
		for (int b = 0; b < numBodies; b++)
			drawBody(in);
		const int numJoints = in.ConsumeIntegralInRange<int>(0, kMaxJoints);
		for (int j = 0; j < numJoints; j++)
			drawJoint(in);
		if (in.ConsumeBool())
			drawFluid(in);
	}

	~FuzzWorld()
	{
		while (m_world->getNumConstraints() > 0)
			removeJoint(m_world->getConstraint(m_world->getNumConstraints() - 1));
		for (int i = m_world->getNumCollisionObjects() - 1; i >= 0; i--)
			removeObject(m_world->getCollisionObjectArray()[i]);
		for (int i = 0; i < m_shapes.size(); i++)
			delete m_shapes[i];
		m_shapes.clear();
		m_convexShapes.clear();
		m_dynamicBodies.clear();
		delete m_world;
		delete m_solver;
		delete m_broadphase;
		delete m_dispatcher;
		if (gNumAlignedAllocs - gNumAlignedFree != m_blocksAtStart)
			fail(m_target, "%d aligned blocks are left after teardown",
				 gNumAlignedAllocs - gNumAlignedFree - m_blocksAtStart);
		if (gNumManifold != m_manifoldsAtStart)
			fail(m_target, "%d contact manifolds are left after teardown", gNumManifold - m_manifoldsAtStart);
	}

	FuzzWorld(const FuzzWorld&) = delete;
	FuzzWorld& operator=(const FuzzWorld&) = delete;

	kxHfFluidRigidDynamicsWorld& world() { return *m_world; }

	// Checks the world as built, then runs up to maxSteps frames, each with
	// one drawn action before the step and a check after it.
	void run(FuzzedDataProvider& in, int maxSteps)
	{
		check(0);
		const int steps = in.ConsumeIntegralInRange<int>(0, maxSteps);
		for (int s = 1; s <= steps; s++)
		{
			drawAction(in);
			const int mode = in.ConsumeIntegralInRange<int>(0, kNumStepModes - 1);
			if (mode == 0)
				m_world->stepSimulation(kFrameTime, 0, kFrameTime);
			else if (mode == 1)
				m_world->stepSimulation(draw(in, 0, 0.1f), in.ConsumeIntegralInRange<int>(1, 3), kFrameTime);
			else
				m_world->stepSimulation(draw(in, 0.001f, 0.05f), 0, kFrameTime);
			check(s);
		}
	}

	// Every body's pose and velocities and every fluid value are finite, and
	// no manifold holds more than its four points (step 0: as built).
	void check(int step) const
	{
		const kxAlignedObjectArray<kxCollisionObject*>& objects = m_world->getCollisionObjectArray();
		for (int i = 0; i < objects.size(); i++)
		{
			const kxCollisionObject* object = objects[i];
			const kxTransform& pose = object->getWorldTransform();
			const kxMatrix3x3& basis = pose.getBasis();
			if (!finite(pose.getOrigin()) || !finite(basis[0]) || !finite(basis[1]) || !finite(basis[2]))
				fail(m_target, "object %d has a non-finite pose after step %d", i, step);
			if (const kxRigidBody* body = kxRigidBody::upcast(object))
				if (!finite(body->getLinearVelocity()) || !finite(body->getAngularVelocity()))
					fail(m_target, "body %d has a non-finite velocity after step %d", i, step);
		}
		const kxAlignedObjectArray<kxHfFluid*>& fluids = m_world->getHfFluids();
		for (int f = 0; f < fluids.size(); f++)
		{
			const kxHfFluid& fluid = *fluids[f];
			const int n = fluid.getWidthNodes() * fluid.getLengthNodes();
			const kxScalar* arrays[] = {fluid.getHeightArray(),    fluid.getGroundArray(),
										fluid.getEtaArray(),       fluid.getVelocityUArray(),
										fluid.getVelocityVArray(), fluid.getFillRatioArray()};
			for (const kxScalar* values : arrays)
				for (int k = 0; k < n; k++)
					if (!std::isfinite(values[k]))
						fail(m_target, "fluid %d has a non-finite value in cell %d after step %d", f, k, step);
		}
		for (int m = 0; m < m_dispatcher->getNumManifolds(); m++)
		{
			const kxPersistentManifold* manifold = m_dispatcher->getManifoldByIndexInternal(m);
			if (manifold->getNumContacts() > 4)
				fail(m_target, "manifold %d holds more than four points after step %d", m, step);
			for (int c = 0; c < manifold->getNumContacts(); c++)
			{
				const kxManifoldPoint& point = manifold->getContactPoint(c);
				if (!finite(point.m_normalWorldOnB) || !finite(point.getPositionWorldOnB()) ||
					!std::isfinite(point.getDistance()))
					fail(m_target, "manifold %d has a non-finite point after step %d", m, step);
			}
		}
	}

private:
	kxCollisionShape* ownShape(kxCollisionShape* shape)
	{
		m_shapes.push_back(shape);
		return shape;
	}

	// A convex primitive for a body or a compound child or buoyant wrapper.
	kxConvexShape* drawConvex(FuzzedDataProvider& in, int kind)
	{
		const kxVector3 half = drawVector(in, kMinHalfSize, kMaxHalfSize);
		kxConvexShape* shape;
		switch (kind)
		{
			case KIND_SPHERE:
				shape = new kxSphereShape(half.x());
				break;
			case KIND_CYLINDER_X:
				shape = new kxCylinderShapeX(half);
				break;
			case KIND_CYLINDER_Y:
				shape = new kxCylinderShape(half);
				break;
			case KIND_CYLINDER_Z:
				shape = new kxCylinderShapeZ(half);
				break;
			default:
				shape = new kxBoxShape(half);
				break;
		}
		ownShape(shape);
		return shape;
	}

	kxCollisionShape* drawShape(FuzzedDataProvider& in, int kind)
	{
		if (kind == KIND_COMPOUND)
		{
			kxCompoundShape* compound = new kxCompoundShape(in.ConsumeBool());
			ownShape(compound);
			const int children = in.ConsumeIntegralInRange<int>(1, kMaxCompoundChildren);
			for (int c = 0; c < children; c++)
			{
				kxTransform local(drawRotation(in), drawVector(in, -kMaxHalfSize, kMaxHalfSize));
				// A child may be a shape another body or child already uses,
				// and later bodies may use it in turn.
				kxConvexShape* child;
				if (m_convexShapes.size() > 0 && in.ConsumeBool())
					child = m_convexShapes[in.ConsumeIntegralInRange<int>(0, m_convexShapes.size() - 1)];
				else
				{
					child = drawConvex(in, in.ConsumeIntegralInRange<int>(KIND_BOX, KIND_CYLINDER_Z));
					m_convexShapes.push_back(child);
				}
				compound->addChildShape(local, child);
			}
			return compound;
		}
		if (kind == KIND_BUOYANT)
		{
			kxConvexShape* wrapped = drawConvex(in, in.ConsumeIntegralInRange<int>(KIND_BOX, KIND_CYLINDER_Z));
			kxHfFluidBuoyantConvexShape* buoyant = new kxHfFluidBuoyantConvexShape(wrapped);
			ownShape(buoyant);
			kxVector3 aabbMin, aabbMax;
			wrapped->getAabb(kxTransform::getIdentity(), aabbMin, aabbMax);
			const kxVector3 extent = aabbMax - aabbMin;
			const float longest = std::fmax(extent.x(), std::fmax(extent.y(), extent.z()));
			const float gap = draw(in, 0, 0.2f);
			const float radius = std::fmax(draw(in, 0.05f, 1.0f), (longest / kMaxVoxelSteps - gap) * 0.5f);
			buoyant->generateShape(radius, gap);
			buoyant->setFloatyness(draw(in, 0, 3));
			return buoyant;
		}
		if (kind == KIND_TRIANGLE)
		{
			const kxVector3 a = drawVector(in, -kMaxHalfSize, kMaxHalfSize);
			const kxVector3 b = in.ConsumeBool() ? a : drawVector(in, -kMaxHalfSize, kMaxHalfSize);
			const kxVector3 c = drawVector(in, -kMaxHalfSize, kMaxHalfSize);
			return ownShape(new kxTriangleShape(a, b, c));
		}
		// A body may share the shape of an earlier one.
		if (m_convexShapes.size() > 0 && in.ConsumeIntegralInRange<int>(0, 3) == 0)
			return m_convexShapes[in.ConsumeIntegralInRange<int>(0, m_convexShapes.size() - 1)];
		kxConvexShape* convex = drawConvex(in, kind);
		m_convexShapes.push_back(convex);
		return convex;
	}

	kxRigidBody* addBody(kxCollisionShape* shape, float mass, const kxTransform& pose)
	{
		kxVector3 inertia(0, 0, 0);
		if (mass != 0)
			shape->calculateLocalInertia(mass, inertia);
		kxDefaultMotionState* motionState = new kxDefaultMotionState(pose);
		kxRigidBody* body = new kxRigidBody(kxRigidBodyConstructionInfo(mass, motionState, shape, inertia));
		m_world->addRigidBody(body);
		return body;
	}

	void drawBody(FuzzedDataProvider& in)
	{
		const int kind = in.ConsumeIntegralInRange<int>(0, NUM_KINDS - 1);
		int motion = in.ConsumeIntegralInRange<int>(0, NUM_MOTIONS - 1);
		// A triangle has no volume to give a mass its inertia.
		if (kind == KIND_TRIANGLE)
			motion = MOTION_STATIC;
		kxCollisionShape* shape = drawShape(in, kind);
		const kxTransform pose(drawRotation(in), kxVector3(draw(in, -kPlacement, kPlacement), draw(in, 0, kMaxHeight),
														   draw(in, -kPlacement, kPlacement)));
		kxRigidBody* body = addBody(shape, motion == MOTION_DYNAMIC ? draw(in, kMinMass, kMaxMass) : 0, pose);
		if (motion == MOTION_KINEMATIC)
		{
			body->setCollisionFlags(body->getCollisionFlags() | kxCollisionObject::KINEMATIC_OBJECT);
			body->setActivationState(DISABLE_DEACTIVATION);
		}
		body->setFriction(draw(in, 0, 2));
		body->setRestitution(draw(in, 0, 1));
		if (motion != MOTION_DYNAMIC)
			return;
		body->setLinearVelocity(drawVector(in, -kMaxSpeedPerAxis, kMaxSpeedPerAxis));
		body->setAngularVelocity(drawVector(in, -kMaxSpin, kMaxSpin));
		body->setDamping(draw(in, 0, 1), draw(in, 0, 1));
		if (in.ConsumeBool())
		{
			body->setCcdMotionThreshold(draw(in, 0, 1));
			body->setCcdSweptSphereRadius(draw(in, 0, 1));
		}
		static const int kStates[] = {ACTIVE, ISLAND_SLEEPING, WANTS_DEACTIVATION, DISABLE_DEACTIVATION};
		body->forceActivationState(kStates[in.ConsumeIntegralInRange<int>(0, 3)]);
		m_dynamicBodies.push_back(body);
	}

	kxRigidBody* pickBody(FuzzedDataProvider& in, bool staticAllowed)
	{
		const kxAlignedObjectArray<kxCollisionObject*>& objects = m_world->getCollisionObjectArray();
		if (staticAllowed)
			return kxRigidBody::upcast(objects[in.ConsumeIntegralInRange<int>(0, objects.size() - 1)]);
		return m_dynamicBodies.size() ? m_dynamicBodies[in.ConsumeIntegralInRange<int>(0, m_dynamicBodies.size() - 1)]
									  : nullptr;
	}

	void drawJoint(FuzzedDataProvider& in)
	{
		// Body A moves; body B may be anything, the ground included, or
		// nothing (the joint then holds A to the world).
		kxRigidBody* a = pickBody(in, false);
		if (!a)
			return;
		kxRigidBody* b = in.ConsumeBool() ? pickBody(in, true) : nullptr;
		if (b == a)
			b = nullptr;
		kxTypedConstraint* joint;
		if (in.ConsumeBool())
		{
			const kxVector3 pivotA = drawVector(in, -kMaxHalfSize, kMaxHalfSize);
			joint = b ? new kxPoint2PointConstraint(*a, *b, pivotA, drawVector(in, -kMaxHalfSize, kMaxHalfSize))
					  : new kxPoint2PointConstraint(*a, pivotA);
		}
		else
		{
			const kxTransform frameA(drawRotation(in), drawVector(in, -kMaxHalfSize, kMaxHalfSize));
			const kxTransform frameB(drawRotation(in), drawVector(in, -kMaxHalfSize, kMaxHalfSize));
			kxGeneric6DofConstraint* sixDof = b ? new kxGeneric6DofConstraint(*a, *b, frameA, frameB, in.ConsumeBool())
												: new kxGeneric6DofConstraint(*a, frameA, in.ConsumeBool());
			// Each coordinate free, locked or limited; the middle angle
			// stays inside +-pi/2, where its Euler decomposition holds.
			for (int axis = 0; axis < 6; axis++)
			{
				const float reach = axis < 3 ? 2.0f : (axis == 4 ? kPi * 0.45f : kPi);
				const float lo = draw(in, -reach, reach);
				const int mode = in.ConsumeIntegralInRange<int>(0, 2);
				sixDof->setLimit(axis, mode == 0 ? 1.0f : lo,
								 mode == 0 ? -1.0f : (mode == 1 ? lo : draw(in, lo, reach)));
			}
			joint = sixDof;
		}
		if (in.ConsumeBool())
			joint->setBreakingImpulseThreshold(draw(in, 0.1f, 1000));
		m_world->addConstraint(joint, in.ConsumeBool());
	}

	void drawFluid(FuzzedDataProvider& in)
	{
		const int w = in.ConsumeIntegralInRange<int>(1, kMaxFluidNodes);
		const int l = in.ConsumeIntegralInRange<int>(1, kMaxFluidNodes);
		const float cellWidth = draw(in, 0.1f, 1.0f);
		kxHfFluid* fluid = new kxHfFluid(cellWidth, w, l);
		// Centred under the bodies, give or take a little, so that buoyant
		// ones meet it.
		kxTransform pose;
		pose.setIdentity();
		pose.setOrigin(kxVector3(-0.5f * cellWidth * float(w - 1) + draw(in, -2, 2), draw(in, -2, 5),
								 -0.5f * cellWidth * float(l - 1) + draw(in, -2, 2)));
		fluid->setWorldTransform(pose);
		const float groundBase = draw(in, -1, 1);
		const float depthBase = draw(in, 0, 3);
		for (int j = 0; j < l; j++)
			for (int i = 0; i < w; i++)
			{
				fluid->getGroundArray()[fluid->arrayIndex(i, j)] =
					groundBase + float(in.ConsumeIntegral<uint8_t>()) * (1.0f / 128.0f) - 1.0f;
				fluid->setFluidHeight(i, j, depthBase * float(in.ConsumeIntegral<uint8_t>()) * (1.0f / 255.0f));
			}
		fluid->setVolumeDisplacementScale(draw(in, 0, 1));
		fluid->setHorizontalVelocityScale(draw(in, 0, 1));
		fluid->prep();
		m_world->addHfFluid(fluid);
	}

	void drawAction(FuzzedDataProvider& in)
	{
		switch (in.ConsumeIntegralInRange<int>(0, 5))
		{
			case 1:
				if (kxRigidBody* body = pickBody(in, false))
				{
					const float mass = body->getInvMass() > 0 ? 1.0f / body->getInvMass() : 0.0f;
					body->activate(true);
					body->applyImpulse(drawVector(in, -kMaxImpulse, kMaxImpulse) * std::fmin(mass, 1.0f),
									   drawVector(in, -kMaxHalfSize, kMaxHalfSize));
				}
				break;
			case 2:
				if (kxRigidBody* body = pickBody(in, false))
					body->applyTorqueImpulse(drawVector(in, -kMaxImpulse, kMaxImpulse) * kMinMass);
				break;
			case 3:
				removeLastBody();
				break;
			case 4:
				kxResetBodiesToStart(m_world);
				break;
			default:
				break;
		}
	}

	void removeJoint(kxTypedConstraint* joint)
	{
		m_world->removeConstraint(joint);
		delete joint;
	}

	void removeObject(kxCollisionObject* object)
	{
		kxRigidBody* body = kxRigidBody::upcast(object);
		if (body)
		{
			delete body->getMotionState();
			m_dynamicBodies.remove(body);
		}
		if (object->getInternalType() == kxCollisionObject::CO_HF_FLUID)
			m_world->removeHfFluid(static_cast<kxHfFluid*>(object));
		else
			m_world->removeCollisionObject(object);
		delete object;
	}

	// The last object but the ground, with every joint that holds it first.
	void removeLastBody()
	{
		const int last = m_world->getNumCollisionObjects() - 1;
		if (last < 1)
			return;
		kxCollisionObject* object = m_world->getCollisionObjectArray()[last];
		for (int j = m_world->getNumConstraints() - 1; j >= 0; j--)
		{
			kxTypedConstraint* joint = m_world->getConstraint(j);
			if (&joint->getRigidBodyA() == object || &joint->getRigidBodyB() == object)
				removeJoint(joint);
		}
		removeObject(object);
	}

	const char* m_target;
	int m_blocksAtStart;
	int m_manifoldsAtStart;
	kxCollisionDispatcher* m_dispatcher;
	kxBroadphaseInterface* m_broadphase;
	kxSequentialImpulseConstraintSolver* m_solver;
	kxHfFluidRigidDynamicsWorld* m_world;
	kxAlignedObjectArray<kxCollisionShape*> m_shapes;
	kxAlignedObjectArray<kxConvexShape*> m_convexShapes;
	kxAlignedObjectArray<kxRigidBody*> m_dynamicBodies;
};
}  // namespace fuzzworld

#endif
