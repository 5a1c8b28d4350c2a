#include "app/GLDebugDrawer.h"
#include "app/GlutStuff.h"
#include "fluid/demo/HfFluidDemo.h"
#include "fluid/kxHfFluidRigidDynamicsWorld.h"

int main(int argc, char** argv)
{
	HfFluidDemo* demo = new HfFluidDemo;
	demo->initPhysics();
	demo->getDynamicsWorld()->setDebugDrawer(&gDebugDrawer);
	glutmain(argc, argv, 640, 480, gDemoWindowTitle, demo);
	delete demo;
	return 0;
}
