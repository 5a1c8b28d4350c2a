/*
 * Runs the fluid demo from the command line: the parsed options choose the scene and set up the
 * demo object, which glutmain then drives in a window. When asked for, a line of frame statistics
 * is printed after the loop returns.
 */
#include <cstdio>

#include "app/DemoStdoutFilter.h"
#include "app/GLDebugDrawer.h"
#include "app/GlutStuff.h"
#include "fluid/demo/HfFluidDemo.h"
#include "fluid/demo/HfFluidDemoOptions.h"
#include "fluid/kxHfFluidRigidDynamicsWorld.h"
#include "fluid/scenes/kxHfFluidScenes.h"

namespace
{
// The fluid steps' line on standard output that --quiet leaves out.
const char* const kVolumeLinePrefix = "volume = ";

void printFrameReport(const HfFluidDemo& demo)
{
	const DemoFrameStats::Report r = demo.getFrameStats().getReport();
	printf(
		"frames %d, scene %u, look %s, %s: median %.1f fps (frame %.2f ms, slowest %.2f ms; "
		"physics %.2f ms, drawing %.2f ms)\n",
		r.frames, current_demo, HfFluidDemo::lookName(demo.getLook()), demo.hasRealTimePacing() ? "paced" : "unpaced",
		r.medianFps, r.medianIntervalMs, r.slowestIntervalMs, r.medianPhysicsMs, r.medianDrawingMs);
}
}  // namespace

int main(int argc, char** argv)
{
	HfFluidDemoOptions options;
	const int status = options.parse(argc, argv);
	// A negative status means carry on; zero or more ends the program with that exit code.
	if (status >= 0)
		return status;
	if (options.quiet)
		DemoStdoutFilter::install(kVolumeLinePrefix);

	// The scene number is set before the demo is created and its physics set up.
	current_demo = unsigned(options.scene);
	HfFluidDemo* demo = new HfFluidDemo;
	demo->setLook(options.look);
	demo->setRealTimePacing(!options.unpaced);
	demo->setFrameLimit(options.frames);
	demo->getFrameStats().setKeepAllFrames(options.reportFps);
	demo->initPhysics();
	demo->getHfFluidDynamicsWorld()->setBodyCoupling(options.coupling);
	if (options.conservative)
		demo->setFluidScheme(kxHfFluid::Scheme::Conservative);
	demo->getDynamicsWorld()->setDebugDrawer(&gDebugDrawer);
	glutmain(argc, argv, 640, 480, gDemoWindowTitle, demo);
	// The report reads the demo's own statistics, so it has to come before the delete.
	if (options.reportFps)
		printFrameReport(*demo);
	delete demo;
	return 0;
}
