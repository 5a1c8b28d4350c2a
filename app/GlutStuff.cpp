#include "app/GlutStuff.h"

#include <GL/freeglut.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "app/DemoApplication.h"
#include "app/GLDebugDrawer.h"

DemoApplication* gDemoApplication = nullptr;
GLDebugDrawer gDebugDrawer;

namespace
{
// Diagnostics must reach a pipe or log file line by line, also when the
// process is ended from outside; set before main so that lines printed
// while the world is built are covered too.
const bool sStdoutLineBuffered = setvbuf(stdout, nullptr, _IOLBF, 0) == 0;

const char* sProgramName = "";

void printVirtualDisplayHint()
{
	fprintf(stderr, "To run it without a screen, start it under a virtual X display, for example:\n");
	fprintf(stderr, "    xvfb-run -a %s\n", sProgramName);
}

// GLUT's fatal errors (the display cannot be opened, no suitable visual):
// report them with the hint and end the process, since GLUT cannot go on
// after one.
void glutFatalError(const char* format, va_list args)
{
	fprintf(stderr, "%s: ", sProgramName);
	vfprintf(stderr, format, args);
	fprintf(stderr, "\n");
	printVirtualDisplayHint();
	exit(1);
}

void glutKeyboardCallback(unsigned char key, int x, int y) { gDemoApplication->keyboardCallback(key, x, y); }

void glutKeyboardUpCallback(unsigned char key, int x, int y) { gDemoApplication->keyboardUpCallback(key, x, y); }

void glutSpecialKeyboardCallback(int key, int x, int y) { gDemoApplication->specialKeyboard(key, x, y); }

void glutSpecialKeyboardUpCallback(int key, int x, int y) { gDemoApplication->specialKeyboardUp(key, x, y); }

void glutReshapeCallback(int w, int h) { gDemoApplication->reshape(w, h); }

void glutMoveAndDisplayCallback() { gDemoApplication->moveAndDisplay(); }

void glutMouseFuncCallback(int button, int state, int x, int y) { gDemoApplication->mouseFunc(button, state, x, y); }

void glutMotionFuncCallback(int x, int y) { gDemoApplication->mouseMotionFunc(x, y); }

void glutDisplayCallback() { gDemoApplication->displayCallback(); }
}  // namespace

int glutmain(int argc, char** argv, int width, int height, const char* title, DemoApplication* demoApp)
{
	gDemoApplication = demoApp;
	sProgramName = argc > 0 ? argv[0] : "";

	const char* display = getenv("DISPLAY");
	if (display == nullptr || display[0] == '\0')
	{
		fprintf(stderr, "%s: no X display (the DISPLAY environment variable is not set).\n", sProgramName);
		printVirtualDisplayHint();
		exit(1);
	}

	glutInitErrorFunc(glutFatalError);
	glutInit(&argc, argv);
	// Leaving the main loop (glutLeaveMainLoop) returns from glutmain
	// instead of ending the process.
	glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
	glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_DEPTH | GLUT_STENCIL);
	glutInitWindowPosition(0, 0);
	glutInitWindowSize(width, height);
	glutCreateWindow(title);

	if (glutGet(GLUT_WINDOW_STENCIL_SIZE) == 0)
		printf("warning: the window has no stencil buffer; shadows will not be drawn correctly\n");

	gDemoApplication->myinit();

	glutKeyboardFunc(glutKeyboardCallback);
	glutKeyboardUpFunc(glutKeyboardUpCallback);
	glutSpecialFunc(glutSpecialKeyboardCallback);
	glutSpecialUpFunc(glutSpecialKeyboardUpCallback);
	glutReshapeFunc(glutReshapeCallback);
	glutIdleFunc(glutMoveAndDisplayCallback);
	glutMouseFunc(glutMouseFuncCallback);
	glutPassiveMotionFunc(glutMotionFuncCallback);
	glutMotionFunc(glutMotionFuncCallback);
	glutDisplayFunc(glutDisplayCallback);

	gDemoApplication->moveAndDisplay();

	// A limit of one frame is reached before the loop could be left.
	if (!gDemoApplication->hasReachedFrameLimit())
		glutMainLoop();
	return 0;
}
