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
//   'v'  buoyant-body view: wrapped shape / voxels (the voxels in place of
//        the shape, which would hide them)
//   ']'  next scene, '[' previous scene (each wraps around)
//   'e'  the look: classic / water (see HfFluidDemo_GL_ShapeDrawer)
// In the framework's wire-frame view ('w') the fluids' surfaces are drawn
// as wire frames too.
//
// A scene whose camera table gives distance 0 puts the eye on the camera
// target; the demo places that target at the scene's look-out point over
// its fluid (see lookOutPoint), so that its first view shows the pool.
//
// The status line shows the scene's number and name, the framework's frame
// figures and run state, and the look.

#include "app/GlutDemoApplication.h"
#include "fluid/demo/HfFluidDemo_GL_ShapeDrawer.h"
#include "fluid/demo/HfFluidDisplayLists.h"
#include "fluid/scenes/kxHfFluidSceneHost.h"

class HfFluidDemo : public GlutDemoApplication, public kxHfFluidSceneHost
{
public:
	KX_DECLARE_ALIGNED_ALLOCATOR()

	// How the scenes are drawn: classic (lit shapes, the fluid surface as a
	// sheet and its ground as the fluid view's dark triangles) or water.
	enum Look
	{
		LOOK_CLASSIC,
		LOOK_WATER
	};
	static const char* lookName(Look look);
	// False, and look unchanged, for a name that is neither.
	static bool lookFromName(const char* name, Look& look);

	HfFluidDemo();
	~HfFluidDemo() override;

	void setLook(Look look);
	Look getLook() const { return m_look; }

	void initPhysics() override;
	void exitPhysics();

	void clientMoveAndDisplay() override;
	void clientResetScene() override;
	// Shots are buoyant boxes of half extents (0.3, 1, 0.2).
	void setShootBoxShape() override;
	void keyboardCallback(unsigned char key, int x, int y) override;
	void displayCallback() override;
	void renderDebugViews() override;
	// The water look's water, after all solid shapes.
	void renderTranslucent() override;
	void fillStatusLine(DemoStatusLine& status) override;
	void fillHelp(DemoHelpPanel& help) override;
	// With the camera distance 0 of scene 11 the eye sits on the target; the
	// view is then the limit of zooming in: from the target, facing the way
	// the camera faces at any distance.
	void updateCamera() override;

	// Bodies are made by the framework, like every body of the demo.
	kxRigidBody* localCreateRigidBody(kxScalar mass, const kxTransform& startTransform,
									  kxCollisionShape* shape) override;

protected:
	void setSceneCamera(kxScalar azimuth, kxScalar elevation, kxScalar distance) override;

	// Name of scene index (the builder's name without "Init_").
	static const char* sceneName(unsigned int scene);

	// The camera target of a scene viewed from distance 0: above the middle
	// of the fluid's near edge (seen along the horizontal view direction
	// forward), as high above its highest point as half the fluid's extent
	// along forward, and as far back from the edge, so that the view's lower
	// edge (45 degrees down) meets the water at the near edge and the pool
	// fills the lower part of the view.
	static kxVector3 lookOutPoint(const kxHfFluid& fluid, const kxVector3& forward);

private:
	HfFluidDemo_GL_ShapeDrawer* fluidDrawer();

	Look m_look;
	HfFluidDisplayLists m_groundViewLists;
};

#endif
