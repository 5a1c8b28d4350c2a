#include "app/DemoApplication.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "app/DemoHelpPanel.h"
#include "app/DemoOverlay.h"
#include "app/DemoStatusLine.h"
#include "app/GLDebugFont.h"
#include "app/GL_ShapeDrawer.h"
#include "collision/broadphase/kxBroadphaseInterface.h"
#include "collision/shapes/kxCollisionShape.h"
#include "dynamics/kxDefaultMotionState.h"
#include "dynamics/kxDiscreteDynamicsWorld.h"
#include "dynamics/kxResetBodiesToStart.h"
#include "dynamics/kxRigidBody.h"
#include "foundation/kxDefaultSerializer.h"
#include "foundation/kxIDebugDraw.h"
#include "foundation/kxMatrix3x3.h"
#include "foundation/kxQuaternion.h"
#include "foundation/kxQuickprof.h"

namespace
{
// Camera limits and steps.
const kxScalar kMinCameraDistance = kxScalar(0.1);
const kxScalar kAngleStepDegrees = kxScalar(5);
const kxScalar kFullTurnDegrees = kxScalar(360);
const kxScalar kHalfTurnDegrees = kxScalar(180);
// Mouse camera control: degrees of orbit and units of zoom per pixel of drag.
const kxScalar kOrbitDegreesPerPixel = kxScalar(0.2);
const kxScalar kZoomPerPixel = kxScalar(0.02);
// Pan speed in perspective: the pixel step of the far plane scaled down to
// roughly the target's depth.
const kxScalar kPerspectivePanFactor = kxScalar(0.001);
// The perspective frustum spans +-near vertically at distance near: a 90
// degree vertical field of view, so tan(fov / 2) = 1.
const kxScalar kTanHalfFieldOfView = kxScalar(1);
// Depth range of the orthographic camera.
const double kOrthoDepth = 1000.0;

// GLUT mouse-button numbers, and their bits in m_mouseButtons.
const int kLeftButton = 0;
const int kRightButton = 2;
const int kWheelUpButton = 3;
const int kWheelDownButton = 4;
const int kLeftButtonBit = 1;
const int kMiddleButtonBit = 2;
const int kRightButtonBit = 4;
const int kWheelUpBit = 8;

// The real-time frame period: one frame of 1/60 s; frames that fall behind
// by up to 0.1 s (six frames) make up for it.
const double kRealTimeFramePeriod = 1.0 / 60.0;
const double kRealTimeCatchUp = 0.1;

// Overlay layout in pixels.
const int kProfileX = 10;
const int kProfileY = 20;
const int kProfileLineStep = 20;

// Capacity of one formatted overlay line.
const int kProfileLineLength = 256;
// Profile scope of the frame's drawing.
const char* const kRenderProfileName = "render";
// Profile lines that wrap go on indented by this many characters.
const int kProfileWrapIndent = 4;
// Pixels between the on-screen text and the window's edges.
const int kOverlayMargin = 6;
// How often the status line's frame figures change, seconds.
const double kFrameFiguresInterval = 0.5;
// How long the snapshot key's message stays, seconds.
const double kSnapshotMessageSeconds = 2.0;
// Shot speed change of '+' and '-', units per second; '-' stops at 0.
const kxScalar kShootSpeedStep = kxScalar(10);

// The world snapshot: buffer capacity and file name.
const int kSnapshotBufferSize = 5 * 1024 * 1024;
const char* const kSnapshotFileName = "testFile.quokka";

// Scene pass colours: base colour by object index, brightened by the
// activation state (values above 1 are clamped by OpenGL); the darkened
// pass draws at GL_ShapeDrawer::kDarkenedShade of the lit colour.
const kxVector3 kEvenObjectColor(1, 1, kxScalar(0.5));
const kxVector3 kOddObjectColor(0, 0, 1);
const kxVector3 kEvenActiveTint(kxScalar(0.5), 0, 0);
const kxVector3 kOddActiveTint(1, 0, 0);
const kxVector3 kEvenSleepingTint(0, kxScalar(0.5), 0);
const kxVector3 kOddSleepingTint(0, 1, 0);
}  // namespace

DemoApplication::DemoApplication()
	: m_profileIterator(CProfileManager::Get_Iterator()),
	  m_dynamicsWorld(nullptr),
	  m_pickConstraint(nullptr),
	  m_shootBoxShape(nullptr),
	  m_cameraDistance(kxScalar(15)),
	  m_debugMode(0),
	  m_elevation(kxScalar(20)),
	  m_azimuth(kxScalar(0)),
	  m_cameraPosition(kxScalar(0), kxScalar(0), kxScalar(0)),
	  m_cameraTargetPosition(kxScalar(0), kxScalar(0), kxScalar(0)),
	  m_mouseOldX(0),
	  m_mouseOldY(0),
	  m_mouseButtons(0),
	  m_modifierKeys(0),
	  m_cameraUp(kxScalar(0), kxScalar(1), kxScalar(0)),
	  m_forwardAxis(2),
	  m_zoomStepSize(kxScalar(0.4)),
	  m_screenWidth(0),
	  m_screenHeight(0),
	  m_frustumZNear(kxScalar(1)),
	  m_frustumZFar(kxScalar(10000)),
	  m_ortho(0),
	  m_shootBoxInitialSpeed(kxScalar(40)),
	  m_idle(false),
	  m_shapeDrawer(new GL_ShapeDrawer),
	  m_enableShadows(false),
	  m_sunDirection(kxScalar(1000), kxScalar(-2000), kxScalar(1000)),
	  m_defaultContactProcessingThreshold(KX_LARGE_FLOAT),
	  m_framePacer(kRealTimeFramePeriod, kRealTimeCatchUp),
	  m_realTimePacing(false),
	  m_framePhysicsSeconds(0),
	  m_frameLimit(0),
	  m_framesRun(0),
	  m_showHelp(false),
	  m_messageUntil(0),
	  m_frameFiguresShownAt(0),
	  m_shadowQuery(0)
{
	m_shapeDrawer->enableTexture(true);
}

DemoApplication::~DemoApplication()
{
	if (m_shadowQuery)
		glDeleteQueries(1, &m_shadowQuery);
	CProfileManager::Release_Iterator(m_profileIterator);
	delete m_shootBoxShape;
	delete m_shapeDrawer;
}

void DemoApplication::myinit()
{
	const GLfloat ambient[] = {0.2f, 0.2f, 0.2f, 1.0f};
	const GLfloat diffuse[] = {1.0f, 1.0f, 1.0f, 1.0f};
	const GLfloat specular[] = {1.0f, 1.0f, 1.0f, 1.0f};
	// Directional lights (w = 0): one from above, one from below.
	const GLfloat position0[] = {1.0f, 10.0f, 1.0f, 0.0f};
	const GLfloat position1[] = {-1.0f, -10.0f, -1.0f, 0.0f};

	glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
	glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
	glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
	glLightfv(GL_LIGHT0, GL_POSITION, position0);

	glLightfv(GL_LIGHT1, GL_AMBIENT, ambient);
	glLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
	glLightfv(GL_LIGHT1, GL_SPECULAR, specular);
	glLightfv(GL_LIGHT1, GL_POSITION, position1);

	glEnable(GL_LIGHTING);
	glEnable(GL_LIGHT0);
	glEnable(GL_LIGHT1);

	glShadeModel(GL_SMOOTH);
	glEnable(GL_DEPTH_TEST);
	glDepthFunc(GL_LESS);

	glClearColor(0.7f, 0.7f, 0.7f, 0.0f);
}

void DemoApplication::updateCamera()
{
	const kxScalar elevation = kxRadians(m_elevation);
	const kxScalar azimuth = kxRadians(m_azimuth);

	const kxQuaternion rot(m_cameraUp, azimuth);

	kxVector3 eyePos(kxScalar(0), kxScalar(0), kxScalar(0));
	eyePos[m_forwardAxis] = -m_cameraDistance;

	// With the eye on the target the forward direction is undefined; any
	// axis not parallel to up gives a usable right vector.
	kxVector3 forward = eyePos;
	if (forward.length2() < KX_EPSILON)
		forward.setValue(kxScalar(1), kxScalar(0), kxScalar(0));
	const kxVector3 right = m_cameraUp.cross(forward);
	const kxQuaternion roll(right, -elevation);

	eyePos = kxMatrix3x3(rot) * kxMatrix3x3(roll) * eyePos;
	m_cameraPosition = eyePos + m_cameraTargetPosition;

	// Until the window has a size (either dimension 0) there is no sensible
	// aspect ratio: keep the matrices as they are.
	if (m_screenWidth == 0 || m_screenHeight == 0)
		return;

	glMatrixMode(GL_PROJECTION);
	glLoadIdentity();

	const kxScalar aspect = kxScalar(m_screenWidth) / kxScalar(m_screenHeight);
	if (m_ortho)
	{
		glOrtho(m_cameraTargetPosition.x() - m_cameraDistance * aspect,
				m_cameraTargetPosition.x() + m_cameraDistance * aspect, m_cameraTargetPosition.y() - m_cameraDistance,
				m_cameraTargetPosition.y() + m_cameraDistance, -kOrthoDepth, kOrthoDepth);
		glMatrixMode(GL_MODELVIEW);
		glLoadIdentity();
	}
	else
	{
		glFrustum(-aspect * m_frustumZNear, aspect * m_frustumZNear, -m_frustumZNear, m_frustumZNear, m_frustumZNear,
				  m_frustumZFar);
		glMatrixMode(GL_MODELVIEW);
		glLoadIdentity();
		gluLookAt(m_cameraPosition[0], m_cameraPosition[1], m_cameraPosition[2], m_cameraTargetPosition[0],
				  m_cameraTargetPosition[1], m_cameraTargetPosition[2], m_cameraUp.x(), m_cameraUp.y(), m_cameraUp.z());
	}
}

void DemoApplication::stepLeft()
{
	m_azimuth -= kAngleStepDegrees;
	if (m_azimuth < 0)
		m_azimuth += kFullTurnDegrees;
}

void DemoApplication::stepRight()
{
	m_azimuth += kAngleStepDegrees;
	if (m_azimuth >= kFullTurnDegrees)
		m_azimuth -= kFullTurnDegrees;
}

void DemoApplication::stepFront()
{
	m_elevation += kAngleStepDegrees;
	if (m_elevation >= kFullTurnDegrees)
		m_elevation -= kFullTurnDegrees;
}

void DemoApplication::stepBack()
{
	m_elevation -= kAngleStepDegrees;
	if (m_elevation < 0)
		m_elevation += kFullTurnDegrees;
}

void DemoApplication::zoomIn()
{
	m_cameraDistance -= m_zoomStepSize;
	updateCamera();
	if (m_cameraDistance < kMinCameraDistance)
		m_cameraDistance = kMinCameraDistance;
}

void DemoApplication::zoomOut()
{
	m_cameraDistance += m_zoomStepSize;
	updateCamera();
}

void DemoApplication::reshape(int w, int h)
{
	GLDebugResetFont(w, h);
	m_screenWidth = w;
	m_screenHeight = h;
	glViewport(0, 0, w, h);
	updateCamera();
}

double DemoApplication::clockSeconds()
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void DemoApplication::moveAndDisplay()
{
	if (m_realTimePacing)
	{
		const double delay = m_framePacer.delayBeforeFrame(clockSeconds());
		if (delay > 0)
			std::this_thread::sleep_for(std::chrono::duration<double>(delay));
	}

	const double start = clockSeconds();
	m_framePhysicsSeconds = 0;
	if (m_idle)
		displayCallback();
	else
		clientMoveAndDisplay();
	const double end = clockSeconds();
	m_frameStats.addFrame(end, m_framePhysicsSeconds, end - start);

	if (m_frameLimit > 0 && ++m_framesRun == m_frameLimit)
		frameLimitReached();
}

void DemoApplication::setDebugMode(int mode)
{
	m_debugMode = mode;
	passDebugModeToWorld();
}

void DemoApplication::keyboardCallback(unsigned char key, int x, int y)
{
	if (key >= '1' && key <= '9')
		m_profileIterator->Enter_Child(key - '1');

	if (key == '0')
	{
		m_profileIterator->Enter_Parent();
	}
	else
	{
		switch (key)
		{
			case 'q':
				exit(0);
				break;
			case 'l':
				stepLeft();
				break;
			case 'r':
				stepRight();
				break;
			case 'f':
				stepFront();
				break;
			case 'b':
				stepBack();
				break;
			case 'z':
				zoomIn();
				break;
			case 'x':
				zoomOut();
				break;
			case 'i':
				toggleIdle();
				break;
			case 'g':
				m_enableShadows = !m_enableShadows;
				break;
			case 'u':
				m_shapeDrawer->enableTexture(!m_shapeDrawer->hasTextureEnabled());
				break;
			case 'o':
				m_ortho = !m_ortho;
				break;
			case 's':
				clientMoveAndDisplay();
				break;
			case ' ':
				clientResetScene();
				break;
			case '.':
				shootBox(getRayTo(x, y));
				break;
			case '+':
				m_shootBoxInitialSpeed += kShootSpeedStep;
				break;
			case '-':
				// A negative speed would shoot boxes backwards out of the eye.
				m_shootBoxInitialSpeed = kxMax(kxScalar(0), m_shootBoxInitialSpeed - kShootSpeedStep);
				break;
			case '=':
				writeWorldSnapshot();
				break;
			case 'w':
				m_debugMode ^= kxIDebugDraw::DRAW_WIREFRAME;
				break;
			case 'a':
				m_debugMode ^= kxIDebugDraw::DRAW_AABB;
				break;
			case 'y':
				m_debugMode ^= kxIDebugDraw::DRAW_FEATURES_TEXT;
				break;
			case 'c':
				m_debugMode ^= kxIDebugDraw::DRAW_CONTACT_POINTS;
				break;
			case 'd':
				m_debugMode ^= kxIDebugDraw::NO_DEACTIVATION;
				gDisableDeactivation = (m_debugMode & kxIDebugDraw::NO_DEACTIVATION) != 0;
				break;
			case 'h':
				m_debugMode ^= kxIDebugDraw::NO_HELP_TEXT;
				break;
			// The spare bits travel with the mode; nothing reads them.
			case 't':
				m_debugMode ^= 64;
				break;
			case 'p':
				m_debugMode ^= 128;
				break;
			case 'm':
				m_debugMode ^= 256;
				break;
			case 'n':
				m_debugMode ^= 512;
				break;
			case '1':
				m_debugMode ^= 1024;
				break;
			case 'C':
				m_debugMode ^= kxIDebugDraw::DRAW_CONSTRAINTS;
				break;
			case 'L':
				m_debugMode ^= kxIDebugDraw::DRAW_CONSTRAINT_LIMITS;
				break;
			case 'N':
				m_debugMode ^= kxIDebugDraw::DRAW_NORMALS;
				break;
			default:
				break;
		}
	}

	passDebugModeToWorld();
}

void DemoApplication::mouseFunc(int button, int state, int x, int y)
{
	// GLUT state 0 is a press; a release clears every button bit.
	if (state == 0)
		m_mouseButtons |= 1 << button;
	else
		m_mouseButtons = 0;

	m_mouseOldX = x;
	m_mouseOldY = y;

	updateModifierKeys();
	// Every notch of the wheel is a press and a release; the press zooms.
	if (state == 0 && (button == kWheelUpButton || button == kWheelDownButton))
	{
		if (button == kWheelUpButton)
			zoomIn();
		else
			zoomOut();
		return;
	}
	if ((m_modifierKeys & DEMO_MODIFIER_CAMERA) && state == 0)
		return;

	const kxVector3 rayTo = getRayTo(x, y);
	switch (button)
	{
		case kRightButton:
			if (state == 0)
				shootBox(rayTo);
			break;
		case kLeftButton:
			if (state == 0)
				pickBody(rayTo);
			else
				removePickingConstraint();
			break;
		default:
			break;
	}
}

void DemoApplication::mouseMotionFunc(int x, int y)
{
	dragPickedBody(x, y);

	if (m_modifierKeys & DEMO_MODIFIER_CAMERA)
	{
		const int dx = x - m_mouseOldX;
		const int dy = y - m_mouseOldY;

		if (m_mouseButtons & kMiddleButtonBit)
		{
			// Pan along the screen's axes, measured as the far-plane step of one pixel.
			const kxVector3 hor = getRayTo(0, 0) - getRayTo(1, 0);
			const kxVector3 vert = getRayTo(0, 0) - getRayTo(0, 1);
			const kxScalar factor = m_ortho ? kxScalar(1) : kPerspectivePanFactor;
			m_cameraTargetPosition += hor * (kxScalar(dx) * factor) + vert * (kxScalar(dy) * factor);
		}

		if (m_mouseButtons & kLeftButtonBit)
		{
			// A wheel click during a left drag does not orbit.
			if ((m_mouseButtons & kWheelUpBit) == 0)
			{
				m_azimuth = kxFmod(m_azimuth + kxScalar(dx) * kOrbitDegreesPerPixel, kFullTurnDegrees);
				m_elevation = kxFmod(m_elevation + kxScalar(dy) * kOrbitDegreesPerPixel, kHalfTurnDegrees);
			}
		}
		else if (m_mouseButtons & kRightButtonBit)
		{
			m_cameraDistance -= kxScalar(dy) * kZoomPerPixel;
			if (m_cameraDistance < kMinCameraDistance)
				m_cameraDistance = kMinCameraDistance;
		}
	}

	m_mouseOldX = x;
	m_mouseOldY = y;
	updateCamera();
}

kxVector3 DemoApplication::getRayTo(int x, int y)
{
	// A window of unknown or collapsed size counts as one pixel in that
	// dimension, so that the ray stays finite.
	const kxScalar width = kxScalar(m_screenWidth > 0 ? m_screenWidth : 1);
	const kxScalar height = kxScalar(m_screenHeight > 0 ? m_screenHeight : 1);
	const kxScalar aspect = width / height;

	if (m_ortho)
	{
		const kxVector3 extents(aspect * m_cameraDistance, m_cameraDistance, kxScalar(0));
		const kxVector3 lower = m_cameraTargetPosition - extents;
		const kxVector3 upper = m_cameraTargetPosition + extents;
		const kxScalar u = kxScalar(x) / width;
		const kxScalar v = (height - kxScalar(y)) / height;
		return kxVector3((kxScalar(1) - u) * lower.x() + u * upper.x(), (kxScalar(1) - v) * lower.y() + v * upper.y(),
						 m_cameraTargetPosition.z());
	}

	const kxVector3 rayFrom = m_cameraPosition;
	kxVector3 rayForward = m_cameraTargetPosition - rayFrom;
	// Eye on the target: look along the forward axis, as the unrotated camera does.
	if (rayForward.length2() < KX_EPSILON)
	{
		rayForward.setValue(kxScalar(0), kxScalar(0), kxScalar(0));
		rayForward[m_forwardAxis] = kxScalar(1);
	}
	rayForward.normalize();
	rayForward *= m_frustumZFar;

	kxVector3 hor = rayForward.cross(m_cameraUp);
	hor.normalize();
	kxVector3 vert = hor.cross(rayForward);
	vert.normalize();

	// Size of the far plane: 2 * far * tan(fov / 2) high, aspect times that wide.
	const kxScalar farHeight = kxScalar(2) * m_frustumZFar * kTanHalfFieldOfView;
	hor *= farHeight * aspect;
	vert *= farHeight;

	const kxVector3 rayToCenter = rayFrom + rayForward;
	const kxVector3 dHor = hor * (kxScalar(1) / width);
	const kxVector3 dVert = vert * (kxScalar(1) / height);

	kxVector3 rayTo = rayToCenter - kxScalar(0.5) * hor + kxScalar(0.5) * vert;
	rayTo += kxScalar(x) * dHor;
	rayTo -= kxScalar(y) * dVert;
	return rayTo;
}

void DemoApplication::renderme()
{
	// The drawing of the world shows in the profile next to the step. Not
	// while idle: the profile is not reset then, and its figures stay as
	// they were.
	const bool profiled = !m_idle;
	if (profiled)
		CProfileManager::Start_Profile(kRenderProfileName);

	renderDebugViews();
	myinit();
	updateCamera();

	if (m_dynamicsWorld)
	{
		if (m_enableShadows)
		{
			glClear(GL_STENCIL_BUFFER_BIT);
			glEnable(GL_CULL_FACE);
			renderscene(0);
			m_shapeDrawer->resetShadowCasterCount();
			renderShadowVolumes();
			// Where the stencil is still clear the darkened pass cannot
			// change a pixel: without a shadow volume, or with volumes that
			// left no pixel inside, it is left out.
			if (m_shapeDrawer->getShadowCasterCount() > 0 && isAnyPixelShadowed())
				renderShadowedPass();
			else
				endShadowPasses();
		}
		else
		{
			glDisable(GL_CULL_FACE);
			renderscene(0);
		}

		renderTranslucent();
	}
	if (profiled)
		CProfileManager::Stop_Profile();

	if (m_dynamicsWorld)
		renderOverlay();
	updateCamera();
}

void DemoApplication::renderOverlay()
{
	glDisable(GL_LIGHTING);
	glColor3f(0, 0, 0);
	// A window without a size yet (the first frame comes before the first
	// reshape) or collapsed to one line has no room for text, and an empty
	// overlay projection would be an OpenGL error.
	if (m_screenWidth <= 0 || m_screenHeight <= 0)
		return;
	setOrthographicProjection();

	// The help panel takes the place of the profile.
	if ((m_debugMode & kxIDebugDraw::NO_HELP_TEXT) == 0 && !m_showHelp)
	{
		int xOffset = kProfileX;
		int yStart = kProfileY;
		showProfileInfo(xOffset, yStart, kProfileLineStep);
	}

	// Status line at the bottom, the message just above it.
	const DemoOverlay::Font& font = DemoOverlay::kSmallFont;
	const int columns = (m_screenWidth - 2 * kOverlayMargin) / font.advance;
	std::vector<std::string> bottom;
	const std::string message = getMessage();
	if (!message.empty())
		bottom = DemoOverlay::wrap(message, columns, 2);
	const std::vector<std::string> status = DemoOverlay::wrap(getStatusText(), columns, 2);
	bottom.insert(bottom.end(), status.begin(), status.end());
	const int top = m_screenHeight - kOverlayMargin - int(bottom.size()) * font.lineStep;
	DemoOverlay::drawBlock(bottom, kOverlayMargin, top, font);

	if (m_showHelp)
	{
		DemoHelpPanel help;
		fillHelp(help);
		help.draw(m_screenWidth, m_screenHeight);
	}

	resetPerspectiveProjection();
	glDisable(GL_LIGHTING);
}

void DemoApplication::renderShadowVolumes()
{
	// Count front faces up and back faces down in the stencil, so that
	// points inside a volume end with a non-zero count.
	glDisable(GL_LIGHTING);
	glDepthMask(GL_FALSE);
	glDepthFunc(GL_LEQUAL);
	glEnable(GL_STENCIL_TEST);
	glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
	glStencilFunc(GL_ALWAYS, 1, 0xFFFFFFFFL);
	glFrontFace(GL_CCW);
	glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
	renderscene(1);
	glFrontFace(GL_CW);
	glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
	renderscene(1);
	glFrontFace(GL_CCW);

	glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
	glShadeModel(GL_SMOOTH);
	glEnable(GL_DEPTH_TEST);
	glDepthFunc(GL_LESS);
	glEnable(GL_LIGHTING);
	glDepthMask(GL_TRUE);
	glCullFace(GL_BACK);
	glFrontFace(GL_CCW);
	glEnable(GL_CULL_FACE);
	glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

bool DemoApplication::isAnyPixelShadowed()
{
	// One quad over the whole window that only passes where the stencil
	// count is not zero, counted by an occlusion query; nothing is written.
	// Reading the count waits for the drawing so far.
	if (m_shadowQuery == 0)
		glGenQueries(1, &m_shadowQuery);
	glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
	glDepthMask(GL_FALSE);
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_CULL_FACE);
	glDisable(GL_LIGHTING);
	glStencilFunc(GL_NOTEQUAL, 0, 0xFFFFFFFFL);
	glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
	glMatrixMode(GL_PROJECTION);
	glPushMatrix();
	glLoadIdentity();
	glMatrixMode(GL_MODELVIEW);
	glPushMatrix();
	glLoadIdentity();

	glBeginQuery(GL_SAMPLES_PASSED, m_shadowQuery);
	glBegin(GL_QUADS);
	glVertex2f(-1, -1);
	glVertex2f(1, -1);
	glVertex2f(1, 1);
	glVertex2f(-1, 1);
	glEnd();
	glEndQuery(GL_SAMPLES_PASSED);

	glPopMatrix();
	glMatrixMode(GL_PROJECTION);
	glPopMatrix();
	glMatrixMode(GL_MODELVIEW);
	// The state the shadow volumes left.
	glEnable(GL_LIGHTING);
	glEnable(GL_CULL_FACE);
	glEnable(GL_DEPTH_TEST);
	glDepthMask(GL_TRUE);
	glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

	GLuint shadowedPixels = 0;
	glGetQueryObjectuiv(m_shadowQuery, GL_QUERY_RESULT, &shadowedPixels);
	return shadowedPixels > 0;
}

void DemoApplication::renderShadowedPass()
{
	// Darkened pass where the stencil count is non-zero.
	glDepthFunc(GL_LEQUAL);
	glStencilFunc(GL_NOTEQUAL, 0, 0xFFFFFFFFL);
	glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
	glDisable(GL_LIGHTING);
	renderscene(2);
	glEnable(GL_LIGHTING);
	glDepthFunc(GL_LESS);
	endShadowPasses();
}

void DemoApplication::endShadowPasses()
{
	glDisable(GL_STENCIL_TEST);
	glDisable(GL_CULL_FACE);
}

std::vector<std::string> DemoApplication::profileLines(double timeSinceReset)
{
	const int framesSinceReset = CProfileManager::Get_Frame_Count_Since_Reset();
	std::vector<std::string> lines;
	char line[kProfileLineLength];

	m_profileIterator->First();
	const double parentTime =
		m_profileIterator->Is_Root() ? timeSinceReset : m_profileIterator->Get_Current_Parent_Total_Time();

	snprintf(line, sizeof(line), "--- Profiling: %s (total running time: %.3f ms) ---",
			 m_profileIterator->Get_Current_Parent_Name(), parentTime);
	lines.push_back(line);
	lines.push_back("press (1,2...) to display child timings, or 0 for parent");

	double accumulatedTime = 0.0;
	for (int i = 1; !m_profileIterator->Is_Done(); ++i, m_profileIterator->Next())
	{
		const double childTime = m_profileIterator->Get_Current_Total_Time();
		accumulatedTime += childTime;
		const double fraction = parentTime > KX_EPSILON ? (childTime / parentTime) * 100.0 : 0.0;
		snprintf(line, sizeof(line), "%d -- %s (%.2f %%) :: %.3f ms / frame (%d calls)", i,
				 m_profileIterator->Get_Current_Name(), fraction, childTime / double(framesSinceReset),
				 m_profileIterator->Get_Current_Total_Calls());
		lines.push_back(line);
	}

	const double unaccounted = parentTime - accumulatedTime;
	snprintf(line, sizeof(line), "%s (%.3f %%) :: %.3f ms", "Unaccounted",
			 parentTime > KX_EPSILON ? (unaccounted / parentTime) * 100.0 : 0.0, unaccounted);
	lines.push_back(line);
	lines.push_back("-------------------------------------------------");
	return lines;
}

void DemoApplication::showProfileInfo(int& xOffset, int& yStart, int yIncr)
{
	// Frozen while idle, so that the figures can be read: the profiler is
	// not reset then, and what is drawn while idle would add up. Each node
	// of the tree shows the figures it had when it was first shown while
	// idle.
	static double timeSinceReset = 0.0;
	if (!m_idle)
	{
		timeSinceReset = CProfileManager::Get_Time_Since_Reset();
		m_profileLinesWhileIdle.clear();
	}
	m_profileIterator->First();
	const char* parent = m_profileIterator->Get_Current_Parent_Name();
	std::vector<std::string>* shownLines = nullptr;
	for (std::pair<const char*, std::vector<std::string>>& node : m_profileLinesWhileIdle)
		if (node.first == parent)
			shownLines = &node.second;
	if (!shownLines)
	{
		m_profileLinesWhileIdle.emplace_back(parent, profileLines(timeSinceReset));
		shownLines = &m_profileLinesWhileIdle.back().second;
	}
	const std::vector<std::string> lines = *shownLines;
	if (!m_idle)
		m_profileLinesWhileIdle.clear();

	// Inside the window: long lines wrap, and lines that would run into the
	// status line at the bottom are left out.
	const DemoOverlay::Font& font = DemoOverlay::kProfileFont;
	const int columns = (m_screenWidth - xOffset - kOverlayMargin) / font.advance;
	std::vector<std::string> shown;
	for (const std::string& text : lines)
	{
		const std::vector<std::string> wrapped = DemoOverlay::wrap(text, columns, kProfileWrapIndent);
		shown.insert(shown.end(), wrapped.begin(), wrapped.end());
	}
	const int bottom = m_screenHeight - kOverlayMargin - 2 * DemoOverlay::kSmallFont.lineStep;
	const int glyph = int(font.glyphSize);
	while (!shown.empty() && yStart + (int(shown.size()) - 1) * yIncr > bottom)
		shown.pop_back();
	if (shown.empty())
		return;

	const int pad = DemoOverlay::kPadding;
	DemoOverlay::drawBackdrop(xOffset - pad, yStart - glyph - pad, DemoOverlay::blockWidth(shown, font),
							  (int(shown.size()) - 1) * yIncr + glyph + 2 * pad);
	for (const std::string& text : shown)
	{
		displayProfileString(xOffset, yStart, text.c_str());
		yStart += yIncr;
	}
}

void DemoApplication::showMessage(const std::string& text, double seconds)
{
	m_message = text;
	m_messageUntil = clockSeconds() + seconds;
}

std::string DemoApplication::getMessage() const { return clockSeconds() < m_messageUntil ? m_message : std::string(); }

std::string DemoApplication::getStatusText()
{
	DemoStatusLine status;
	fillStatusLine(status);
	return status.text();
}

void DemoApplication::fillStatusLine(DemoStatusLine& status)
{
	addFrameFields(status);
	addRunFields(status);
}

void DemoApplication::addFrameFields(DemoStatusLine& status)
{
	const double now = clockSeconds();
	// Until there are figures to show (two frames), every frame tries again.
	const bool due = m_frameFiguresShownAt == 0 || now - m_frameFiguresShownAt >= kFrameFiguresInterval;
	if (m_frameFigures.empty() || (!m_idle && due))
	{
		DemoStatusLine figures;
		figures.add("%.0f fps", m_frameStats.getFramesPerSecond());
		figures.add("phys %.1f + draw %.1f ms", m_frameStats.getPhysicsMs(), m_frameStats.getDrawingMs());
		m_frameFigures = figures.text();
		m_frameFiguresShownAt = m_frameStats.getFramesPerSecond() > 0 ? now : 0;
	}
	status.add("%s", m_frameFigures.c_str());
}

void DemoApplication::addRunFields(DemoStatusLine& status)
{
	status.add("%s", m_idle ? "paused" : "running");
	status.add("shot %.0f", double(m_shootBoxInitialSpeed));
}

void DemoApplication::fillHelp(DemoHelpPanel& help) { addFrameworkHelp(help); }

void DemoApplication::addFrameworkHelp(DemoHelpPanel& help)
{
	help.addHeading("Keys");
	help.add("F1", "this help on / off");
	help.add("q", "quit");
	help.add("l r, Left Right", "orbit the camera left / right");
	help.add("f b, Up Down", "tilt the camera");
	help.add("z x, PgUp PgDn", "zoom in / out");
	help.add("o", "orthographic camera on / off");
	help.add("i, Home", "pause / run");
	help.add("s", "one step while paused");
	help.add("space", "reset the scene");
	help.add("End", "remove the newest body");
	help.add("+ -", "shot speed +10 / -10 (min. 0)");
	help.add("g", "shadows on / off");
	help.add("u", "textures on / off");
	help.add("h", "profile on / off");
	help.add("1...9, 0", "profile: child / parent");
	help.add("w", "wireframe");
	help.add("a", "bounding boxes");
	help.add("c", "contact points");
	help.add("y", "feature text");
	help.add("C L", "joint frames, joint limits");
	help.add("N", "normals");
	help.add("d", "no sleeping");
	help.add("t p m n", "spare debug bits (nothing drawn)");
	help.add("=", "write snapshot testFile.quokka");
	help.addHeading("Mouse");
	help.add("left drag", "pick a body and drag it");
	help.add("right click", "shoot a box");
	help.add("wheel", "zoom in / out");
	help.add("Alt/Ctrl + drag", "orbit (left button), pan (middle), zoom (right)");
}

void DemoApplication::displayProfileString(int xOffset, int yStart, const char* message)
{
	glRasterPos3f(GLfloat(xOffset), GLfloat(yStart), 0);
	GLDebugDrawString(xOffset, yStart, message);
}

void DemoApplication::setOrthographicProjection()
{
	glMatrixMode(GL_PROJECTION);
	glPushMatrix();
	glLoadIdentity();
	gluOrtho2D(0, m_screenWidth, 0, m_screenHeight);
	glMatrixMode(GL_MODELVIEW);
	glLoadIdentity();
	// Flip y so that it grows downwards from the top-left corner.
	glScalef(1, -1, 1);
	glTranslatef(0, GLfloat(-m_screenHeight), 0);
}

void DemoApplication::resetPerspectiveProjection()
{
	glMatrixMode(GL_PROJECTION);
	glPopMatrix();
	glMatrixMode(GL_MODELVIEW);
	updateCamera();
}

void DemoApplication::clientResetScene()
{
	removePickingConstraint();
	kxResetBodiesToStart(m_dynamicsWorld);
}

void DemoApplication::renderscene(int pass)
{
	kxVector3 aabbMin, aabbMax;
	m_dynamicsWorld->getBroadphase()->getBroadphaseAabb(aabbMin, aabbMax);
	// Wide enough for any triangle walk to take in the whole shape.
	const kxVector3 widen(KX_LARGE_FLOAT, KX_LARGE_FLOAT, KX_LARGE_FLOAT);
	aabbMin -= widen;
	aabbMax += widen;

	m_shapeDrawer->setScenePass(pass);
	const kxAlignedObjectArray<kxCollisionObject*>& objects = m_dynamicsWorld->getCollisionObjectArray();
	for (int i = 0; i < objects.size(); ++i)
	{
		const kxCollisionObject* colObj = objects[i];
		const kxRigidBody* body = kxRigidBody::upcast(colObj);
		// Bodies are drawn at the interpolated pose their motion state holds.
		const kxTransform& pose =
			body && body->getMotionState()
				? static_cast<const kxDefaultMotionState*>(body->getMotionState())->m_graphicsWorldTrans
				: colObj->getWorldTransform();
		kxScalar m[16];
		pose.getOpenGLMatrix(m);

		const bool odd = (i & 1) != 0;
		kxVector3 color = odd ? kOddObjectColor : kEvenObjectColor;
		if (colObj->getActivationState() == ACTIVE)
			color += odd ? kOddActiveTint : kEvenActiveTint;
		else if (colObj->getActivationState() == ISLAND_SLEEPING)
			color += odd ? kOddSleepingTint : kEvenSleepingTint;

		if (m_debugMode & kxIDebugDraw::DRAW_WIREFRAME)
			continue;

		const kxCollisionShape* shape = colObj->getCollisionShape();
		switch (pass)
		{
			case 0:
				m_shapeDrawer->drawOpenGL(m, shape, color, m_debugMode, aabbMin, aabbMax);
				break;
			case 1:
				// sun * basis = basis^T * sun: the light direction in the object's frame.
				m_shapeDrawer->drawShadow(m, m_sunDirection * pose.getBasis(), shape, aabbMin, aabbMax);
				break;
			case 2:
				m_shapeDrawer->drawOpenGL(m, shape, color * GL_ShapeDrawer::kDarkenedShade, 0, aabbMin, aabbMax);
				break;
			default:
				break;
		}
	}
}

void DemoApplication::overrideGLShapeDrawer(GL_ShapeDrawer* shapeDrawer)
{
	shapeDrawer->enableTexture(m_shapeDrawer->hasTextureEnabled());
	// The shapes' user pointers lead to the current drawer's caches.
	shapeDrawer->takeCachesFrom(*m_shapeDrawer);
	delete m_shapeDrawer;
	m_shapeDrawer = shapeDrawer;
}

void DemoApplication::passDebugModeToWorld()
{
	if (m_dynamicsWorld && m_dynamicsWorld->getDebugDrawer())
		m_dynamicsWorld->getDebugDrawer()->setDebugMode(m_debugMode);
}

void DemoApplication::writeWorldSnapshot()
{
	if (!m_dynamicsWorld)
		return;
	kxDefaultSerializer* serializer = new kxDefaultSerializer(kSnapshotBufferSize);
	m_dynamicsWorld->serialize(serializer);
	errno = 0;
	// Reports on standard error itself when the snapshot did not fit or the
	// file could not be written safely.
	const bool written = serializer->writeToFile(kSnapshotFileName);
	const int writeError = errno;
	const bool didNotFit = serializer->hasFailed();
	delete serializer;

	std::string message;
	struct stat file;
	if (written && stat(kSnapshotFileName, &file) == 0)
	{
		// Whole kilobytes, rounded up: a snapshot of a few bytes is 1 KB.
		message = std::string("snapshot written: ") + kSnapshotFileName + " (" +
				  std::to_string((file.st_size + 1023) / 1024) + " KB)";
	}
	else
	{
		const char* why = didNotFit    ? "the world does not fit the snapshot buffer"
						  : writeError ? strerror(writeError)
									   : "see the program's error output";
		message = std::string("snapshot not written: ") + kSnapshotFileName + " (" + why + ")";
	}
	showMessage(message, kSnapshotMessageSeconds);
}
