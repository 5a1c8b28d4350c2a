#ifndef GLUT_STUFF_H
#define GLUT_STUFF_H

// The window-system shell: opens the demo window, forwards every GLUT
// callback to the one application instance and runs the GLUT main loop.

class DemoApplication;
class GLDebugDrawer;

// Title of the demo window.
inline constexpr char gDemoWindowTitle[] = "Quokka Physics Demo. https://quokka-physics.example.org";

// The application the callbacks forward to (set by glutmain).
extern DemoApplication* gDemoApplication;
// The debug drawer the program attaches to its world.
extern GLDebugDrawer gDebugDrawer;

// Opens a width x height window at (0, 0) with an RGBA, double-buffered,
// depth and stencil visual, registers the callbacks, draws one frame and
// enters the GLUT main loop, which returns when the application leaves it
// (or the window is closed); the window is gone by then. Without an X display it explains how to run the
// program under a virtual one and exits with status 1.
int glutmain(int argc, char** argv, int width, int height, const char* title, DemoApplication* demoApp);

#endif
