#include <GL/gl.h>

#include "app/GlutDemoApplication.h"
#include "app/GlutStuff.h"

// The framework on its own: no physics world; every frame clears the window
// and runs the framework's render passes.
class EmptyDemo : public GlutDemoApplication
{
public:
	void initPhysics() override {}

	void clientMoveAndDisplay() override { displayCallback(); }

	void displayCallback() override
	{
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
		renderme();
		glFlush();
		swapBuffers();
	}
};

int main(int argc, char** argv)
{
	EmptyDemo* demo = new EmptyDemo;
	demo->initPhysics();
	glutmain(argc, argv, 640, 480, gDemoWindowTitle, demo);
	delete demo;
	return 0;
}
