// Camera, key and mouse handling of the demo framework, driven without a
// window: while the window size is unknown the camera touches no OpenGL
// state, and getRayTo is plain arithmetic.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/DemoApplication.h"
#include "dynamics/kxRigidBody.h"
#include "foundation/kxIDebugDraw.h"

namespace
{
class CameraOnlyApp : public DemoApplication
{
public:
	int steps = 0;
	int redraws = 0;
	int heldModifiers = 0;

	void initPhysics() override {}
	void clientMoveAndDisplay() override { ++steps; }
	void displayCallback() override { ++redraws; }
	void swapBuffers() override {}
	void updateModifierKeys() override { m_modifierKeys = heldModifiers; }

	// The size reshape would record, without its GL calls.
	void setWindowSize(int w, int h)
	{
		m_screenWidth = w;
		m_screenHeight = h;
	}
	void setAzimuth(kxScalar degrees) { m_azimuth = degrees; }
	void setElevation(kxScalar degrees) { m_elevation = degrees; }
	void setOrtho(bool ortho) { m_ortho = ortho ? 1 : 0; }

	void pressKey(unsigned char key, int times = 1)
	{
		for (int i = 0; i < times; ++i)
			keyboardCallback(key, 0, 0);
	}
};

const kxScalar kPi = 3.14159265f;

bool isFinite(const kxVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

kxScalar angleBetween(const kxVector3& a, const kxVector3& b)
{
	return std::acos(a.dot(b) / (a.length() * b.length()));
}
}  // namespace

TEST(DemoCamera, DefaultEyeIsFifteenAwayAndRaisedByTwentyDegrees)
{
	CameraOnlyApp app;
	app.updateCamera();
	const kxVector3 eye = app.getCameraPosition();

	EXPECT_NEAR(eye.length(), 15.f, 1e-4f);
	EXPECT_NEAR(eye.y(), 15.f * std::sin(20.f * kPi / 180.f), 1e-4f);
	// Azimuth 0: the eye sits on the negative forward (z) axis, in the y-z plane.
	EXPECT_NEAR(eye.x(), 0.f, 1e-5f);
	EXPECT_NEAR(eye.z(), -15.f * std::cos(20.f * kPi / 180.f), 1e-4f);
}

TEST(DemoCamera, AzimuthTurnsTheEyeAboutUp)
{
	CameraOnlyApp app;
	app.setAzimuth(90.f);
	app.updateCamera();
	const kxVector3 eye = app.getCameraPosition();
	// A quarter turn about +y carries the -z side to the -x side.
	EXPECT_NEAR(eye.x(), -15.f * std::cos(20.f * kPi / 180.f), 1e-4f);
	EXPECT_NEAR(eye.z(), 0.f, 1e-4f);
	EXPECT_NEAR(eye.y(), 15.f * std::sin(20.f * kPi / 180.f), 1e-4f);
}

TEST(DemoCamera, RayThroughCentreEndsOnTheFarPlaneAlongTheView)
{
	CameraOnlyApp app;
	app.updateCamera();
	app.setWindowSize(640, 480);

	const kxVector3 eye = app.getCameraPosition();
	const kxVector3 view = app.getCameraTargetPosition() - eye;
	const kxVector3 centre = app.getRayTo(320, 240);

	EXPECT_NEAR((centre - eye).length(), 10000.f, 0.5f);
	EXPECT_LT(angleBetween(centre - eye, view), 1e-4f);

	// The vertical field of view is 90 degrees: the top and bottom edge rays
	// are 45 degrees off the view direction, and the left and right edge rays
	// atan(aspect) = atan(4/3) off it.
	EXPECT_NEAR(angleBetween(app.getRayTo(320, 0) - eye, view), kPi / 4, 1e-4f);
	EXPECT_NEAR(angleBetween(app.getRayTo(320, 480) - eye, view), kPi / 4, 1e-4f);
	EXPECT_NEAR(angleBetween(app.getRayTo(0, 240) - eye, view), std::atan(4.f / 3.f), 1e-4f);
	// Screen y grows downwards: the top row's ray points higher.
	EXPECT_GT(app.getRayTo(320, 0).y(), app.getRayTo(320, 480).y());
}

TEST(DemoCamera, OrthographicRaySpansTheViewBox)
{
	CameraOnlyApp app;
	app.setOrtho(true);
	app.setWindowSize(640, 480);

	// Half extents (aspect * distance, distance) = (20, 15) around the target.
	const kxVector3 bottomLeft = app.getRayTo(0, 480);
	const kxVector3 topRight = app.getRayTo(640, 0);
	const kxVector3 centre = app.getRayTo(320, 240);
	EXPECT_FLOAT_EQ(bottomLeft.x(), -20.f);
	EXPECT_FLOAT_EQ(bottomLeft.y(), -15.f);
	EXPECT_FLOAT_EQ(topRight.x(), 20.f);
	EXPECT_FLOAT_EQ(topRight.y(), 15.f);
	EXPECT_NEAR(centre.x(), 0.f, 1e-5f);
	EXPECT_NEAR(centre.y(), 0.f, 1e-5f);
	EXPECT_FLOAT_EQ(centre.z(), 0.f);
}

TEST(DemoCamera, ZoomInStepsAndClampsAfterTheCameraUpdate)
{
	CameraOnlyApp app;
	app.pressKey('z', 11);
	EXPECT_NEAR(app.getCameraDistance(), 10.6f, 1e-4f);

	// From 0.3 one step would reach -0.1: the camera is placed with that
	// value (the eye swings through the target to the +z side), then the
	// distance is held at 0.1.
	app.setCameraDistance(0.3f);
	app.pressKey('z');
	EXPECT_FLOAT_EQ(app.getCameraDistance(), 0.1f);
	EXPECT_GT(app.getCameraPosition().z(), 0.f);
	EXPECT_NEAR(app.getCameraPosition().length(), 0.1f, 1e-5f);

	app.pressKey('x', 2);
	EXPECT_NEAR(app.getCameraDistance(), 0.9f, 1e-5f);
}

TEST(DemoCamera, AngleStepsWrapAtAFullTurn)
{
	struct Case
	{
		unsigned char key;
		kxScalar start;
		kxScalar expected;
		bool azimuth;
	};
	const Case cases[] = {
		{'l', 0.f, 355.f, true},  {'r', 355.f, 0.f, true},  {'r', 100.f, 105.f, true},
		{'f', 355.f, 0.f, false}, {'b', 0.f, 355.f, false}, {'f', 85.f, 90.f, false},
	};
	for (const Case& c : cases)
	{
		CameraOnlyApp app;
		if (c.azimuth)
			app.setAzimuth(c.start);
		else
			app.setElevation(c.start);
		app.pressKey(c.key);
		EXPECT_FLOAT_EQ(c.azimuth ? app.getAzimuth() : app.getElevation(), c.expected) << "key " << c.key;
	}
}

TEST(DemoCamera, CollapsedWindowKeepsTheRayFinite)
{
	const int sizes[][2] = {{640, 0}, {0, 480}, {0, 0}};
	for (const auto& size : sizes)
	{
		CameraOnlyApp app;
		app.setWindowSize(size[0], size[1]);
		app.updateCamera();
		EXPECT_TRUE(isFinite(app.getCameraPosition()));
		EXPECT_TRUE(isFinite(app.getRayTo(0, 0)));
		EXPECT_TRUE(isFinite(app.getRayTo(10, 10)));
		app.setOrtho(true);
		EXPECT_TRUE(isFinite(app.getRayTo(10, 10)));
	}
}

TEST(DemoCamera, EyeOnTheTargetLooksAlongTheForwardAxis)
{
	CameraOnlyApp app;
	app.setCameraDistance(0.f);
	app.setAzimuth(0.f);
	app.setElevation(0.f);
	app.updateCamera();
	app.setWindowSize(640, 480);

	const kxVector3 eye = app.getCameraPosition();
	const kxVector3 centre = app.getRayTo(320, 240);
	ASSERT_TRUE(isFinite(centre));
	EXPECT_NEAR(centre.x() - eye.x(), 0.f, 1e-3f);
	EXPECT_NEAR(centre.y() - eye.y(), 0.f, 1e-3f);
	EXPECT_NEAR(centre.z() - eye.z(), 10000.f, 0.5f);
}

TEST(DemoCamera, ModifierDragOrbitsAndZooms)
{
	CameraOnlyApp app;
	app.heldModifiers = DEMO_MODIFIER_CAMERA;

	// Left drag: 0.2 degrees per pixel, x for azimuth, y for elevation.
	app.mouseFunc(0, 0, 100, 100);
	app.mouseMotionFunc(110, 95);
	EXPECT_NEAR(app.getAzimuth(), 2.f, 1e-5f);
	EXPECT_NEAR(app.getElevation(), 19.f, 1e-5f);
	app.mouseFunc(0, 1, 110, 95);

	// Right drag: 0.02 units per pixel of downward motion, held at 0.1.
	app.mouseFunc(2, 0, 100, 100);
	app.mouseMotionFunc(100, 150);
	EXPECT_NEAR(app.getCameraDistance(), 14.f, 1e-5f);
	app.mouseMotionFunc(100, 2000);
	EXPECT_FLOAT_EQ(app.getCameraDistance(), 0.1f);
	app.mouseFunc(2, 1, 100, 2000);

	// Without the modifier a drag leaves the camera alone.
	app.heldModifiers = 0;
	app.mouseFunc(0, 0, 100, 100);
	app.mouseMotionFunc(150, 150);
	EXPECT_NEAR(app.getAzimuth(), 2.f, 1e-5f);
}

TEST(DemoCamera, WheelZoomsByTheZoomStepWithOrWithoutModifiers)
{
	// X wheel notches arrive as GLUT buttons 3 (up: closer) and 4 (down),
	// each a press and a release; only the press zooms.
	const int wheelUp = 3;
	const int wheelDown = 4;
	CameraOnlyApp app;
	for (int modifiers : {0, int(DEMO_MODIFIER_CAMERA)})
	{
		SCOPED_TRACE(modifiers);
		app.heldModifiers = modifiers;
		app.setCameraDistance(15);
		for (int notch = 0; notch < 3; ++notch)
		{
			app.mouseFunc(wheelUp, 0, 320, 240);
			app.mouseFunc(wheelUp, 1, 320, 240);
		}
		EXPECT_NEAR(app.getCameraDistance(), 15 - 3 * 0.4f, 1e-5f);
		app.mouseFunc(wheelDown, 0, 320, 240);
		app.mouseFunc(wheelDown, 1, 320, 240);
		EXPECT_NEAR(app.getCameraDistance(), 15 - 2 * 0.4f, 1e-5f);
	}
	EXPECT_EQ(pickedBody, nullptr);
}

TEST(DemoCamera, MiddleDragPansTheTarget)
{
	CameraOnlyApp app;
	app.setOrtho(true);
	app.heldModifiers = DEMO_MODIFIER_CAMERA;

	// Orthographic, window size still unknown (one pixel square): the view
	// box is 2 * 15 units wide, and each pixel of drag moves the target by
	// one pixel of the box, against the drag.
	app.mouseFunc(1, 0, 100, 100);
	app.mouseMotionFunc(110, 100);
	EXPECT_NEAR(app.getCameraTargetPosition().x(), -10.f * 30.f, 1e-3f);
	EXPECT_NEAR(app.getCameraTargetPosition().y(), 0.f, 1e-5f);
	app.mouseMotionFunc(110, 98);
	EXPECT_NEAR(app.getCameraTargetPosition().y(), -2.f * 30.f, 1e-3f);
}

TEST(DemoKeys, DebugKeysToggleTheirBits)
{
	const struct
	{
		unsigned char key;
		int bit;
	} cases[] = {
		{'w', kxIDebugDraw::DRAW_WIREFRAME},
		{'a', kxIDebugDraw::DRAW_AABB},
		{'y', kxIDebugDraw::DRAW_FEATURES_TEXT},
		{'c', kxIDebugDraw::DRAW_CONTACT_POINTS},
		{'d', kxIDebugDraw::NO_DEACTIVATION},
		{'h', kxIDebugDraw::NO_HELP_TEXT},
		{'t', 64},
		{'p', 128},
		{'m', 256},
		{'n', 512},
		{'1', 1024},
		{'C', kxIDebugDraw::DRAW_CONSTRAINTS},
		{'L', kxIDebugDraw::DRAW_CONSTRAINT_LIMITS},
		{'N', kxIDebugDraw::DRAW_NORMALS},
	};
	CameraOnlyApp app;
	for (const auto& c : cases)
	{
		app.pressKey(c.key);
		EXPECT_EQ(app.getDebugMode(), c.bit) << "key " << c.key;
		if (c.key == 'd')
		{
			EXPECT_TRUE(gDisableDeactivation);
		}
		app.pressKey(c.key);
		EXPECT_EQ(app.getDebugMode(), 0) << "key " << c.key;
	}
	EXPECT_FALSE(gDisableDeactivation);
}

TEST(DemoKeys, ShotSpeedStepsByTenAndNeverGoesBelowZero)
{
	CameraOnlyApp app;
	app.pressKey('+', 2);
	EXPECT_NE(app.getStatusText().find("shot 60"), std::string::npos) << app.getStatusText();
	app.pressKey('-', 10);
	EXPECT_NE(app.getStatusText().find("shot 0"), std::string::npos) << app.getStatusText();
	app.pressKey('+');
	EXPECT_NE(app.getStatusText().find("shot 10"), std::string::npos) << app.getStatusText();
}

TEST(DemoKeys, IdleRedrawsWithoutSteppingAndSSteps)
{
	CameraOnlyApp app;
	app.moveAndDisplay();
	EXPECT_EQ(app.steps, 1);

	app.pressKey('i');
	EXPECT_TRUE(app.isIdle());
	app.moveAndDisplay();
	EXPECT_EQ(app.steps, 1);
	EXPECT_EQ(app.redraws, 1);

	app.pressKey('s');
	EXPECT_EQ(app.steps, 2);

	// The status line says so.
	EXPECT_NE(app.getStatusText().find(" | paused | "), std::string::npos) << app.getStatusText();
	app.pressKey('i');
	EXPECT_NE(app.getStatusText().find(" | running | "), std::string::npos) << app.getStatusText();
}

TEST(DemoKeysDeathTest, QEndsTheProcessWithStatusZero)
{
	CameraOnlyApp app;
	EXPECT_EXIT(app.pressKey('q'), ::testing::ExitedWithCode(0), "");
}
