#ifndef GLUT_DEMO_APPLICATION_H
#define GLUT_DEMO_APPLICATION_H

// The demo framework bound to GLUT: buffer swap, modifier keys and the
// special keys (arrows orbit, Page Up/Down zoom, Home toggles idle, End
// removes the most recently added body, F1 shows or hides the help). Reaching the frame limit ends the
// main loop.

#include "app/DemoApplication.h"

class GlutDemoApplication : public DemoApplication
{
public:
	void specialKeyboard(int key, int x, int y) override;
	void swapBuffers() override;
	void updateModifierKeys() override;
	// Leaves the GLUT main loop, so that glutmain returns.
	void frameLimitReached() override;

	// The End key: removes the newest rigid body except object 0 (the
	// ground) from the world and deletes it with its motion state (its shape
	// stays). A pick holding it is released first; joints attached to it are
	// removed and deleted. Fluids are never removed.
	void removeLastBody();
};

#endif
