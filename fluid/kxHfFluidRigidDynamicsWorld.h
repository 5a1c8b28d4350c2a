#ifndef KX_HF_FLUID_RIGID_DYNAMICS_WORLD_H
#define KX_HF_FLUID_RIGID_DYNAMICS_WORLD_H

#include "foundation/kxAlignedObjectArray.h"
#include "dynamics/kxDiscreteDynamicsWorld.h"

class kxHfFluid;
class kxHfFluidBuoyantConvexShape;

// The discrete dynamics world with a list of fluids. Each internal sub-step
// first steps the rigid bodies, then every fluid in insertion order with the
// same sub-step time. Fluids are registered as collision objects too, but are
// not owned: remove them with removeHfFluid before destroying them. Adds
// debug views of the fluids and of buoyant bodies.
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

	// Steps every fluid by timeStep, in list order ("updateFluids" scope).
	void updateFluids(kxScalar timeStep);
	// Fluid contacts are not solved in this system; the profile scope
	// "solve Fluid Contacts" is kept empty.
	void solveFluidConstraints(kxScalar timeStep);

protected:
	void internalSingleStepSimulation(kxScalar timeStep) override;

	kxAlignedObjectArray<kxHfFluid*> m_hfFluids;

public:
	// Set directly by the application.
	// Fluid view: 0 ground, 1 ground and velocities, anything else none.
	int m_drawMode;
	// Buoyant-body view: 0 wrapped shape, anything else voxels.
	int m_bodyDrawMode;
};

#endif
