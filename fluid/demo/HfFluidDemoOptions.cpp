/*
 * Maps the demo's command-line arguments onto the option fields. Each option is registered with
 * its help text and either a field to set or a callback that checks and stores the value; the
 * final parse call then processes the arguments, so every registration has to come before it.
 */
#include "fluid/demo/HfFluidDemoOptions.h"

#include <climits>

#include "app/DemoCommandLine.h"
#include "fluid/scenes/kxHfFluidScenes.h"
#include "tools/kxCommandLine.h"

int HfFluidDemoOptions::parse(int argc, const char* const* argv)
{
	DemoCommandLine commandLine("HfFluidDemo", "[options]");
	commandLine.addValue("--scene", "N", "start in scene N (0 ... 11) instead of 0",
						 [this](const char* value)
						 {
							 // Parsed into a local long first, so a value outside 0 to 11 is
							 // refused before the int scene changes.
							 long n = 0;
							 if (!kxParseLong(value, 0, kHfFluidNumScenes - 1, n))
								 return false;
							 scene = int(n);
							 return true;
						 });
	commandLine.addValue("--look", "classic|water",
						 "how the scene is drawn (key e switches): classic (the default)\n"
						 "or water (lit translucent water, lit ground, shadows of floating bodies)",
						 [this](const char* value) { return HfFluidDemo::lookFromName(value, look); });
	commandLine.addFlag("--coupling",
						"fluid and floating bodies push each other: buoyancy, drag, displaced\n"
						"water, a solid fluid ground (key k switches)",
						&coupling);
	commandLine.addFlag("--conservative", "step the fluid with the mass-conserving scheme (key j switches)",
						&conservative);
	commandLine.addFlag("--unpaced",
						"one step per drawn frame, as fast as frames come, instead of\n"
						"at most 60 per second of wall time",
						&unpaced);
	commandLine.addFlag("--quiet", "no volume lines on standard output", &quiet);
	// The minimum is 1 because 0 in frames means no frame limit.
	commandLine.addValue("--frames", "N", "end after N frames (exit status 0)",
						 [this](const char* value) { return kxParseLong(value, 1, LONG_MAX, frames); });
	commandLine.addFlag("--report-fps",
						"at the end, print the median frame rate and the frame time\n"
						"split into physics and drawing",
						&reportFps);
	// No field stores this one, as GLUT reads it itself.
	commandLine.addPassedOn("-display", "NAME", "the X display to open (read by GLUT)");
	return commandLine.parse(argc, argv);
}
