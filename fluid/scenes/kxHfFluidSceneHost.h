#ifndef KX_HF_FLUID_SCENE_HOST_H
#define KX_HF_FLUID_SCENE_HOST_H

// Owner of the physics the fluid scenes run in, without any window: the
// collision configuration, dispatcher, broadphase, solver and fluid world,
// every shape in the shape list, and the bodies and fluids the scenes put
// into the world. It builds the world, switches scenes and runs frames
// exactly as the demo window does; the window application derives from it
// and adds camera and drawing.
//
// World layout: object 0 is the static ground body (a 400 x 3 x 400 box
// with its top at y = -10.5), created once and kept across scene changes;
// after it come the current scene's fluid and bodies.

#include "fluid/kxHfFluid.h"
#include "fluid/scenes/kxHfFluidSceneContext.h"

class kxBroadphaseInterface;
class kxCollisionDispatcher;
class kxConstraintSolver;
class kxDefaultCollisionConfiguration;

class kxHfFluidSceneHost : public kxHfFluidSceneContext
{
public:
	KX_DECLARE_ALIGNED_ALLOCATOR()

	kxHfFluidSceneHost();
	// Deletes whatever destroyPhysics has not deleted yet.
	~kxHfFluidSceneHost() override;

	kxHfFluidSceneHost(const kxHfFluidSceneHost&) = delete;
	kxHfFluidSceneHost& operator=(const kxHfFluidSceneHost&) = delete;

	// Headless start-up: createPhysics, createGround and resetScene, which
	// builds scene current_demo.
	void startScenes();
	// Headless scene change: resetBodiesToStart, removeSceneObjects and
	// enterCurrentScene.
	void resetScene();
	// One frame of physics: the current scene's script, if it has one, then
	// one world step of kHfFluidFrameTimeStep.
	void stepCurrentScene();

	// The parts of start-up and scene change, in the order they run.
	// Ground shape, configuration, dispatcher, broadphase over +-1000 with
	// 32766 proxies, solver, fluid world with gravity (0, -10, 0).
	void createPhysics();
	// The static ground body at (0, -12, 0) through localCreateRigidBody.
	void createGround();
	// Rigid bodies back to their start transforms at rest and awake, their
	// cached pairs dropped, the broadphase pool and the solver reset; all
	// joints enabled; the narrowphase counters zeroed.
	void resetBodiesToStart();
	// Removes and deletes every joint, then every object from the last down
	// to object 1, fluids through removeHfFluid. Shapes stay in the list.
	void removeSceneObjects();
	// Prints "current_demo = %u", sets the scene's camera and runs its builder.
	void enterCurrentScene();
	// Deletes every joint, object (with its motion state) and shape, then
	// the world, solver, broadphase, dispatcher and configuration.
	void destroyPhysics();

	// How every fluid of the scenes is stepped: the scheme and the solver's
	// worker count (kxHfFluid::setScheme, setWorkerCount). Applied at once to
	// the fluids in the world and to each scene's fluids as it is entered;
	// the defaults are the fluid's own (Advective, 1 worker).
	void setFluidScheme(kxHfFluid::Scheme scheme);
	kxHfFluid::Scheme getFluidScheme() const { return m_fluidScheme; }
	void setFluidWorkerCount(int workers);

	// A pyramid of count levels of cubes (half size halfSize, mass 1) in the
	// plane z, its lowest level centred on x = 0 and resting on y = 0.
	void createStack(kxCollisionShape* boxShape, kxScalar halfSize, int count, kxScalar z);

	kxHfFluidRigidDynamicsWorld* getHfFluidDynamicsWorld() override { return m_hfFluidWorld; }
	const kxHfFluidRigidDynamicsWorld* getHfFluidDynamicsWorld() const { return m_hfFluidWorld; }
	kxAlignedObjectArray<kxCollisionShape*>& getCollisionShapes() override { return m_collisionShapes; }
	// Makes the body the demo framework makes (contact processing threshold
	// 1e18) and adds it to the fluid world.
	kxRigidBody* localCreateRigidBody(kxScalar mass, const kxTransform& startTransform,
									  kxCollisionShape* shape) override;

protected:
	// Camera of the scene being entered (degrees, degrees, distance); a host
	// without a view ignores it.
	virtual void setSceneCamera(kxScalar /*azimuth*/, kxScalar /*elevation*/, kxScalar /*distance*/) {}

	// Removes and deletes every joint of the world.
	void deleteConstraints();
	// Removes object index from the world and deletes it with its motion state.
	void deleteObject(int index);
	// Gives every fluid of the world the scheme and worker count set above.
	void configureFluids();

	kxAlignedObjectArray<kxCollisionShape*> m_collisionShapes;
	kxBroadphaseInterface* m_broadphase;
	kxCollisionDispatcher* m_dispatcher;
	kxConstraintSolver* m_solver;
	kxDefaultCollisionConfiguration* m_collisionConfiguration;
	kxHfFluidRigidDynamicsWorld* m_hfFluidWorld;
	kxHfFluid::Scheme m_fluidScheme;
	int m_fluidWorkers;
};

#endif
