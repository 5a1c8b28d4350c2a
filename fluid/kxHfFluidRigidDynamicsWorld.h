#ifndef KX_HF_FLUID_RIGID_DYNAMICS_WORLD_H
#define KX_HF_FLUID_RIGID_DYNAMICS_WORLD_H

#include "foundation/kxAlignedObjectArray.h"
#include "dynamics/kxDiscreteDynamicsWorld.h"
#include "fluid/kxHfFluidBodyCoupling.h"

class kxHfFluid;
class kxHfFluidBuoyantConvexShape;
class kxHfFluidRigidCollisionConfiguration;

// The discrete dynamics world with a list of fluids. Each internal sub-step
// first steps the rigid bodies, then every fluid in insertion order with the
// same sub-step time. Fluids are registered as collision objects too, but are
// not owned: remove them with removeHfFluid before destroying them. Adds
// debug views of the fluids and of buoyant bodies.
//
// Body coupling (off by default): with it off, the fluids and the bodies
// exchange no forces, buoyant bodies collide only with one another, and ray
// tests do not see buoyant bodies. With it on (kxHfFluidBodyCoupling has
// the model):
// - every buoyant body in a fluid gets per-voxel Archimedes forces and a
//   linear drag relative to the water, and the water it displaces is pushed
//   aside, so the surface rises around it and a dropped body makes waves;
// - every fluid's own ground (its terrain) is solid for every convex body,
//   plain or buoyant, and buoyant bodies collide with every other body (the
//   ground box, plain bodies, one another) through their wrapped shape;
// - ray tests see buoyant bodies (as their wrapped shape), so they can be
//   picked;
// - continuous collision covers buoyant bodies too, and a fast body's sweep
//   also meets every fluid's ground, so a body whose motion threshold a step
//   exceeds is stopped on the ground instead of passing through it.
// The world's collision configuration must be a
// kxHfFluidRigidCollisionConfiguration and its dispatcher a
// kxCollisionDispatcher for the coupling to be switched on.
class kxHfFluidRigidDynamicsWorld : public kxDiscreteDynamicsWorld
{
public:
	kxHfFluidRigidDynamicsWorld(kxDispatcher* dispatcher, kxBroadphaseInterface* pairCache,
								kxConstraintSolver* constraintSolver, kxCollisionConfiguration* collisionConfiguration);
	~kxHfFluidRigidDynamicsWorld() override;

	// Fluid view first (ground, optionally velocities), then the buoyant
	// bodies, when a drawer is attached; then the world's usual drawing.
	void debugDrawWorld() override;

	// Appends the fluid and adds it as a collision object (group 1, all masks).
	void addHfFluid(kxHfFluid* fluid);
	// Takes the fluid out of the list (the last one moves into its place) and
	// out of the collision world; a fluid not in the list is still removed as
	// a collision object.
	void removeHfFluid(kxHfFluid* fluid);
	kxAlignedObjectArray<kxHfFluid*>& getHfFluids() { return m_hfFluids; }
	const kxAlignedObjectArray<kxHfFluid*>& getHfFluids() const { return m_hfFluids; }

	// Views of one fluid in world space (the fluid's origin added to every
	// point): the ground as triangles, the velocity direction of every wet
	// interior cell as a unit line (red at the surface, green at the tip),
	// and columns deeper than a threshold as boxes.
	void drawHfFluidGround(kxIDebugDraw* drawer, kxHfFluid* fluid);
	void drawHfFluidVelocity(kxIDebugDraw* drawer, kxHfFluid* fluid);
	void drawHfFluidNormal(kxIDebugDraw* drawer, kxHfFluid* fluid);
	// Mode 0: the wrapped convex shape, coloured by activation state with
	// components 0 or 255 handed to the drawer as they are; other modes: one
	// red sphere per voxel.
	void drawHfFluidBuoyantConvexShape(kxIDebugDraw* drawer, kxCollisionObject* object,
									   kxHfFluidBuoyantConvexShape* buoyantShape, int voxelDraw);

	// Switches the body coupling; takes effect at once: the dispatcher's
	// answers for fluid and buoyant pairs are refreshed from the
	// configuration and the algorithms cached on the pairs of fluids and
	// buoyant bodies are dropped (their contacts start afresh). The water
	// held displaced is forgotten. Does nothing when the configuration or the
	// dispatcher is not of the kinds above.
	void setBodyCoupling(bool on);
	bool getBodyCoupling() const { return m_bodyCouplingOn; }
	// The coupling's model and its settings (density, drag rate), also while
	// the coupling is off.
	kxHfFluidBodyCoupling& getBodyCouplingModel() { return m_bodyCoupling; }
	const kxHfFluidBodyCoupling& getBodyCouplingModel() const { return m_bodyCoupling; }

	// The collision world's ray test; with the body coupling on it also tests
	// every buoyant body's wrapped shape.
	void rayTest(const kxVector3& rayFromWorld, const kxVector3& rayToWorld,
				 RayResultCallback& resultCallback) const override;

	// Steps every fluid by timeStep, in list order ("updateFluids" scope).
	void updateFluids(kxScalar timeStep);
	// Fluid contacts are not solved in this system; the profile scope
	// "solve Fluid Contacts" is kept empty.
	void solveFluidConstraints(kxScalar timeStep);

protected:
	// The base step (bodies, with the coupling's work in the collision pass),
	// then with the coupling on its hand-over to every fluid, then the fluids.
	void internalSingleStepSimulation(kxScalar timeStep) override;
	// With the body coupling on, buoyant bodies (with a proxy) take part too;
	// otherwise the base answer.
	bool takesPartInContinuousCollision(const kxRigidBody* body) const override;
	// The base sweep (the swept sphere against the world's objects), then with
	// the body coupling on the body's convex shape (a buoyant body's wrapped
	// one) along the same translation, without rotation, against the ground
	// triangles of every fluid the body may collide with. A ground hit is
	// judged along the ground face's normal (a motion along or away from the
	// face is no hit) and answered along it, through the point under the
	// body's centre. The earliest hit of all is kept, so a motion across a
	// fluid's border stops at whichever ground, the fluid's or the ground
	// box, it meets first.
	void sweepContinuousMotion(kxRigidBody* body, const kxTransform& predictedTrans,
							   kxClosestNotMeConvexResultCallback& sweepResults) override;

	kxAlignedObjectArray<kxHfFluid*> m_hfFluids;
	kxHfFluidRigidCollisionConfiguration* m_fluidCollisionConfiguration;  // null if another kind
	kxHfFluidBodyCoupling m_bodyCoupling;
	bool m_bodyCouplingOn;

public:
	// Set directly by the application.
	// Fluid view: 0 ground, 1 ground and velocities, anything else none.
	int m_drawMode;
	// Buoyant-body view: 0 wrapped shape, anything else voxels.
	int m_bodyDrawMode;
};

#endif
