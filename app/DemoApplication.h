#ifndef DEMO_APPLICATION_H
#define DEMO_APPLICATION_H

// The demo framework every scene runs in: an orbiting camera around a target
// point, keyboard and mouse camera control, picking and dragging bodies with
// the left mouse button and shooting boxes with the right one, the frame's
// render passes (lit scene, stencil shadow volumes, darkened shadow pass,
// profile overlay), scene reset and the world snapshot. A concrete
// application derives from it, builds the physics world in initPhysics and
// steps it in clientMoveAndDisplay.
//
// Camera model: the eye sits at distance m_cameraDistance from the target on
// the negative m_forwardAxis, turned by the elevation about the camera's
// right axis and then by the azimuth about m_cameraUp (angles in degrees).
// Screen positions are window pixels with the origin at the top-left corner.
//
// All camera state is plain arithmetic; OpenGL is touched only once the
// window size is known (both dimensions non-zero), so the camera can be
// driven without a GL context while the size is still unknown.

#include "foundation/kxScalar.h"
#include "foundation/kxVector3.h"

class CProfileIterator;
class GL_ShapeDrawer;
class kxCollisionShape;
class kxDynamicsWorld;
class kxRigidBody;
class kxTransform;
class kxTypedConstraint;

// State of the mouse pick (one picked body at a time).
// The body the pick joint holds, or null.
extern kxRigidBody* pickedBody;
// Joint of the next pick: false point-to-point, true six-degree-of-freedom;
// flips after every successful pick.
extern bool use6Dof;
// Impulse clamp of the point-to-point pick joint.
extern kxScalar mousePickClamping;
// Far end of the pick ray, the world hit point and the eye-to-hit distance,
// all as at the moment of picking.
extern kxVector3 gOldPickingPos;
extern kxVector3 gHitPos;
extern kxScalar gOldPickingDist;

// Bits of DemoApplication::m_modifierKeys.
enum DemoModifierKeys
{
	DEMO_MODIFIER_SHIFT = 1,
	// Alt or Ctrl: mouse drags move the camera instead of picking.
	DEMO_MODIFIER_CAMERA = 4
};

class DemoApplication
{
public:
	KX_DECLARE_ALIGNED_ALLOCATOR()

protected:
	CProfileIterator* m_profileIterator;  // node whose children the on-screen profile lists

	kxDynamicsWorld* m_dynamicsWorld;  // set by the subclass's initPhysics; may be null
	kxTypedConstraint* m_pickConstraint;  // joint holding a picked body
	kxCollisionShape* m_shootBoxShape;  // created on the first shot

	kxScalar m_cameraDistance;  // eye to target, world units
	int m_debugMode;  // bit set of the debug-draw modes

	kxScalar m_elevation;  // degrees
	kxScalar m_azimuth;  // degrees

	kxVector3 m_cameraPosition;  // eye point in world space, recomputed by updateCamera
	kxVector3 m_cameraTargetPosition;  // look-at point in world space

	int m_mouseOldX;  // pointer position at the previous mouse event, window pixels
	int m_mouseOldY;
	int m_mouseButtons;  // bit (1 << GLUT button) per pressed button
	int m_modifierKeys;  // DemoModifierKeys bits, refreshed at each mouse button event

	kxVector3 m_cameraUp;  // world-space up of the orbit and the view
	int m_forwardAxis;  // 0 = x, 1 = y, 2 = z: the axis along which the unrotated eye sits
	kxScalar m_zoomStepSize;  // distance change per zoom key, world units

	int m_screenWidth;  // pixels, from reshape
	int m_screenHeight;

	// Near and far plane distances of the perspective frustum, world units.
	kxScalar m_frustumZNear;
	kxScalar m_frustumZFar;

	int m_ortho;  // non-zero: orthographic instead of perspective camera

	kxScalar m_shootBoxInitialSpeed;  // speed of shot bodies, world units per second

	bool m_idle;  // idle callback redraws without stepping

	GL_ShapeDrawer* m_shapeDrawer;

	bool m_enableShadows;
	kxVector3 m_sunDirection;  // light direction of the shadow volumes, world space

	kxScalar m_defaultContactProcessingThreshold;  // given to bodies made by localCreateRigidBody

public:
	DemoApplication();

	// Lets go of the picked body (removes and deletes the pick joint) and
	// wakes it up.
	virtual void removePickingConstraint();

	virtual ~DemoApplication();

	virtual void initPhysics() = 0;

	virtual void setDrawClusters(bool) {}

	// Lights, shading, depth test and clear colour.
	virtual void myinit();

	// Recomputes the eye position and, once the window size is known, loads
	// the projection and model-view matrices.
	virtual void updateCamera();

	// Clears the buffers, steps the world once and draws one frame.
	virtual void clientMoveAndDisplay() = 0;

	virtual void clientResetScene();

	// Creates the shape of shot bodies, once.
	virtual void setShootBoxShape();
	// Fires a body of the shoot box shape from the eye towards destination
	// (world space) at the shoot speed; nothing without a world or a direction.
	virtual void shootBox(const kxVector3& destination);

	virtual void keyboardCallback(unsigned char key, int x, int y);
	virtual void keyboardUpCallback(unsigned char, int, int) {}
	virtual void specialKeyboard(int, int, int) {}
	virtual void specialKeyboardUp(int, int, int) {}

	virtual void reshape(int w, int h);

	virtual void mouseFunc(int button, int state, int x, int y);
	virtual void mouseMotionFunc(int x, int y);

	// Redraws without stepping; subclasses draw, the framework does nothing.
	virtual void displayCallback() {}

	// The frame's render passes and the overlay.
	virtual void renderme();

	virtual void swapBuffers() = 0;
	virtual void updateModifierKeys() = 0;

	// The idle callback: redraw only while idle, otherwise step and redraw.
	void moveAndDisplay();

	void setCameraDistance(kxScalar dist) { m_cameraDistance = dist; }
	kxScalar getCameraDistance() const { return m_cameraDistance; }
	kxScalar getAzimuth() const { return m_azimuth; }
	kxScalar getElevation() const { return m_elevation; }
	const kxVector3& getCameraPosition() const { return m_cameraPosition; }
	const kxVector3& getCameraTargetPosition() const { return m_cameraTargetPosition; }

	kxDynamicsWorld* getDynamicsWorld() { return m_dynamicsWorld; }

	void toggleIdle() { m_idle = !m_idle; }
	bool isIdle() const { return m_idle; }

	void stepLeft();
	void stepRight();
	void stepFront();
	void stepBack();
	void zoomIn();
	void zoomOut();

	int getDebugMode() const { return m_debugMode; }
	void setDebugMode(int mode);

	// Far end (world space) of the view ray through window pixel (x, y).
	kxVector3 getRayTo(int x, int y);

	// A body with a default motion state at startTransform, added to the
	// world, which it then belongs to (scene teardown deletes it). Mass 0
	// makes it static. Null, and nothing created, without a world.
	kxRigidBody* localCreateRigidBody(kxScalar mass, const kxTransform& startTransform, kxCollisionShape* shape);

	// Draws every collision object of the world (which must exist) for one
	// pass: 0 lit, 1 shadow volumes, 2 darkened. Nothing solid while the
	// debug mode has DRAW_WIREFRAME.
	void renderscene(int pass);

	void showProfileInfo(int& xOffset, int& yStart, int yIncr);
	void displayProfileString(int xOffset, int yStart, const char* message);

	// Screen-space projection for the overlay: pixels, y growing downwards.
	void setOrthographicProjection();
	void resetPerspectiveProjection();

	// Installs another shape drawer (owned from now on), keeping the
	// texturing switch and the hull caches the shapes point to.
	void overrideGLShapeDrawer(GL_ShapeDrawer* shapeDrawer);
	GL_ShapeDrawer* getShapeDrawer() { return m_shapeDrawer; }

private:
	void passDebugModeToWorld();
	void writeWorldSnapshot();

	// Casts the pick ray towards rayTo and holds the first movable body it
	// hits with a joint anchored at the hit point.
	void pickBody(const kxVector3& rayTo);
	// Moves the pick joint's world anchor along with the pointer at (x, y).
	void dragPickedBody(int x, int y);
};

#endif
