#ifndef DEMO_APPLICATION_H
#define DEMO_APPLICATION_H

// The demo framework every scene runs in: an orbiting camera around a target
// point, keyboard and mouse camera control (the wheel zooms), picking and
// dragging bodies with the left mouse button and shooting boxes with the
// right one, the frame's render passes (lit scene, stencil shadow volumes,
// darkened shadow pass), the on-screen text (profile, status line, help
// panel, messages, all on translucent backdrops), frame timing and optional
// real-time pacing, scene reset and the world snapshot. A concrete
// application derives from it, builds the physics world in initPhysics and
// steps it in clientMoveAndDisplay (booking the stepping time with
// addFramePhysicsTime).
//
// Camera model: the eye sits at distance m_cameraDistance from the target on
// the negative m_forwardAxis, turned by the elevation about the camera's
// right axis and then by the azimuth about m_cameraUp (angles in degrees).
// Screen positions are window pixels with the origin at the top-left corner.
//
// All camera state is plain arithmetic; OpenGL is touched only once the
// window size is known (both dimensions non-zero), so the camera can be
// driven without a GL context while the size is still unknown.

#include <string>
#include <utility>
#include <vector>

#include "app/DemoFramePacer.h"
#include "app/DemoFrameStats.h"
#include "foundation/kxScalar.h"
#include "foundation/kxVector3.h"

class CProfileIterator;
class DemoHelpPanel;
class DemoStatusLine;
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

	kxDynamicsWorld* m_dynamicsWorld;     // set by the subclass's initPhysics; may be null
	kxTypedConstraint* m_pickConstraint;  // joint holding a picked body
	kxCollisionShape* m_shootBoxShape;    // created on the first shot

	kxScalar m_cameraDistance;  // eye to target, world units
	int m_debugMode;            // bit set of the debug-draw modes

	kxScalar m_elevation;  // degrees
	kxScalar m_azimuth;    // degrees

	kxVector3 m_cameraPosition;        // eye point in world space, recomputed by updateCamera
	kxVector3 m_cameraTargetPosition;  // look-at point in world space

	int m_mouseOldX;  // pointer position at the previous mouse event, window pixels
	int m_mouseOldY;
	int m_mouseButtons;  // bit (1 << GLUT button) per pressed button
	int m_modifierKeys;  // DemoModifierKeys bits, refreshed at each mouse button event

	kxVector3 m_cameraUp;     // world-space up of the orbit and the view
	int m_forwardAxis;        // 0 = x, 1 = y, 2 = z: the axis along which the unrotated eye sits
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

	// Frame timing: the real-time schedule of the idle callback (off by
	// default: every idle call runs a frame at once), the frames' timings,
	// the physics time of the frame running now (seconds, added to by the
	// subclass's stepping), and an optional number of frames after which
	// frameLimitReached is called (0: none).
	DemoFramePacer m_framePacer;
	bool m_realTimePacing;
	DemoFrameStats m_frameStats;
	double m_framePhysicsSeconds;
	long m_frameLimit;
	long m_framesRun;

	// On-screen text besides the profile: the help panel (F1), a message
	// shown until a given time (clock seconds), and the frame figures of
	// the status line as last shown (they are refreshed a few times a
	// second, and not at all while idle).
	bool m_showHelp;
	std::string m_message;
	double m_messageUntil;
	std::string m_frameFigures;
	double m_frameFiguresShownAt;
	// OpenGL name of the query counting shadowed pixels, 0 until made.
	unsigned int m_shadowQuery;
	// While idle, the profile's lines of each node shown so far (by the
	// node's name), so that they stay as they were.
	std::vector<std::pair<const char*, std::vector<std::string>>> m_profileLinesWhileIdle;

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

	// One frame's drawing: renderDebugViews, the lights and camera, the
	// scene passes (with shadows when enabled), renderTranslucent, then the
	// on-screen text. All but the text is the profile's "render" scope
	// (not while idle, when the profile is not reset).
	virtual void renderme();

	virtual void swapBuffers() = 0;
	virtual void updateModifierKeys() = 0;

	// The idle callback: redraw only while idle, otherwise step and redraw.
	// With real-time pacing it first waits for the frame's slot, so that at
	// most 60 frames (and steps) run per second of wall time. Every call is
	// timed into the frame statistics.
	void moveAndDisplay();

	// Frames start at most every 1/60 s of wall time (on), or as fast as
	// the idle callback comes (off, the default).
	void setRealTimePacing(bool paced) { m_realTimePacing = paced; }
	bool hasRealTimePacing() const { return m_realTimePacing; }
	// After this many frames (idle calls), frameLimitReached is called;
	// 0 for no limit.
	void setFrameLimit(long frames) { m_frameLimit = frames; }
	bool hasReachedFrameLimit() const { return m_frameLimit > 0 && m_framesRun >= m_frameLimit; }
	const DemoFrameStats& getFrameStats() const { return m_frameStats; }
	DemoFrameStats& getFrameStats() { return m_frameStats; }

	// Seconds on a monotonic clock.
	static double clockSeconds();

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

	// The stencil shadow passes of a frame with shadows, run after the lit
	// pass with back faces culled: renderShadowVolumes counts, per pixel,
	// the shadow volumes (pass 1) in front of the lit surface into the
	// stencil and restores the lit state; renderShadowedPass then draws the
	// darkened pass (2) where that count is non-zero, and ends the passes
	// (endShadowPasses: stencil test and culling off). A frame in which no
	// shape cast a shadow skips the darkened pass, which could not change a
	// pixel, and only ends the passes; so does a frame whose volumes left
	// every stencil count at zero (isAnyPixelShadowed, which waits for the
	// drawing so far to finish and leaves the state as the volumes did).
	void renderShadowVolumes();
	bool isAnyPixelShadowed();
	void renderShadowedPass();
	void endShadowPasses();

	// The profile of the iterator's node, one line per yIncr pixels from
	// (xOffset, yStart) on: wrapped inside the window, on a backdrop, left
	// out below the status line, and as it was while idle. yStart ends below
	// the last line drawn.
	void showProfileInfo(int& xOffset, int& yStart, int yIncr);
	void displayProfileString(int xOffset, int yStart, const char* message);

	// Screen-space projection for the overlay: pixels, y growing downwards.
	void setOrthographicProjection();
	void resetPerspectiveProjection();

	// Installs another shape drawer (owned from now on), keeping the
	// texturing switch and the hull caches the shapes point to.
	void overrideGLShapeDrawer(GL_ShapeDrawer* shapeDrawer);
	GL_ShapeDrawer* getShapeDrawer() { return m_shapeDrawer; }

	// Called once when the frame limit is reached; does nothing here.
	virtual void frameLimitReached() {}

	// The fields of the status line at the bottom of the window; here the
	// frame figures (addFrameFields) and the run state (addRunFields).
	virtual void fillStatusLine(DemoStatusLine& status);
	// The entries of the help panel; here the framework's keys and mouse
	// actions (addFrameworkHelp).
	virtual void fillHelp(DemoHelpPanel& help);
	// Drawn first in every frame, before the lights are set: nothing here.
	virtual void renderDebugViews() {}
	// Drawn after the scene passes (shadows included), before the on-screen
	// text: nothing here.
	virtual void renderTranslucent() {}

	// The help panel (F1) on or off.
	void toggleHelp() { m_showHelp = !m_showHelp; }
	bool isHelpShown() const { return m_showHelp; }
	// Shows text just above the status line for the given time.
	void showMessage(const std::string& text, double seconds);
	// The message shown now, or empty.
	std::string getMessage() const;
	// The status line as the next frame will show it.
	std::string getStatusText();

	// Frame rate and frame time split into physics and drawing, as
	// "61 fps | phys 0.4 + draw 9.0 ms".
	void addFrameFields(DemoStatusLine& status);
	// "running" or "paused", and the shot speed.
	void addRunFields(DemoStatusLine& status);
	void addFrameworkHelp(DemoHelpPanel& help);

protected:
	// Books seconds spent stepping the world to the frame running now.
	void addFramePhysicsTime(double seconds) { m_framePhysicsSeconds += seconds; }

private:
	void passDebugModeToWorld();
	void writeWorldSnapshot();
	// The on-screen text of a frame: profile, status line, message, help.
	void renderOverlay();
	// The profile's lines for the iterator's node.
	std::vector<std::string> profileLines(double timeSinceReset);

	// Casts the pick ray towards rayTo and holds the first movable body it
	// hits with a joint anchored at the hit point.
	void pickBody(const kxVector3& rayTo);
	// Moves the pick joint's world anchor along with the pointer at (x, y).
	void dragPickedBody(int x, int y);
};

#endif
