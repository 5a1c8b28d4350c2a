#ifndef GLUT_DEMO_APPLICATION_H
#define GLUT_DEMO_APPLICATION_H

// The demo framework bound to GLUT: buffer swap, modifier keys and the
// special keys (arrows orbit, Page Up/Down zoom, Home toggles idle, End
// removes the most recently added body).

#include "app/DemoApplication.h"

class GlutDemoApplication : public DemoApplication
{
public:
	void specialKeyboard(int key, int x, int y) override;
	void swapBuffers() override;
	void updateModifierKeys() override;

private:
	void removeLastBody();
};

#endif
