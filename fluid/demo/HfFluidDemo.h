#ifndef HF_FLUID_DEMO_H
#define HF_FLUID_DEMO_H

// The fluid demo window: the twelve fluid scenes of kxHfFluidScenes run in
// the demo framework. The physics (world, ground, scene switching, one step
// per frame) is the GL-free scene host's; this class adds the camera of each
// scene, drawing with the fluid-aware shape drawer and stencil shadows, the
// scene and debug-view keys and buoyant shot boxes.
//
// Keys of its own (not passed on to the framework):
//   '.'  fluid view: ground only / ground and velocities
//   'v'  buoyant-body view: wrapped shape / voxels
//   ']'  next scene, '[' previous scene (each wraps around)

#include "app/GlutDemoApplication.h"
#include "fluid/scenes/kxHfFluidSceneHost.h"

class HfFluidDemo : public GlutDemoApplication, public kxHfFluidSceneHost
{
public:
	KX_DECLARE_ALIGNED_ALLOCATOR()

	HfFluidDemo();
	~HfFluidDemo() override;

	void initPhysics() override;
	void exitPhysics();

	void clientMoveAndDisplay() override;
	void clientResetScene() override;
	// Shots are buoyant boxes of half extents (0.3, 1, 0.2).
	void setShootBoxShape() override;
	void keyboardCallback(unsigned char key, int x, int y) override;
	void displayCallback() override;
	void renderme() override;
	// With the camera distance 0 of scene 11 the eye sits on the target; the
	// view is then the limit of zooming in: from the target, facing the way
	// the camera faces at any distance.
	void updateCamera() override;

	// Bodies are made by the framework, like every body of the demo.
	kxRigidBody* localCreateRigidBody(kxScalar mass, const kxTransform& startTransform,
									  kxCollisionShape* shape) override;

protected:
	void setSceneCamera(kxScalar azimuth, kxScalar elevation, kxScalar distance) override;
};

#endif
