#ifndef HF_FLUID_DEMO_OPTIONS_H
#define HF_FLUID_DEMO_OPTIONS_H

// The fluid demo's command line. Without options the demo runs as it always
// has, in scene 0 with the classic look, except that frames are held to real
// time (at most 60 steps per second of wall time).
//
//   --scene N          start in scene N (0 ... 11)
//   --look NAME        classic (the default) or water
//   --coupling         fluid and floating bodies push each other (key k)
//   --conservative     the mass-conserving fluid scheme (key j)
//   --unpaced          one step per drawn frame, as fast as frames come
//   --quiet            no volume lines on standard output
//   --frames N         end after N frames (exit status 0)
//   --report-fps       at the end, print the frame rate and the frame time
//                      split into physics and drawing
//   -display NAME      handed to GLUT
//   --help             the usage, exit status 0
// Anything else prints the usage to standard error, exit status 2.

#include "fluid/demo/HfFluidDemo.h"

struct HfFluidDemoOptions
{
	int scene = 0;
	HfFluidDemo::Look look = HfFluidDemo::LOOK_CLASSIC;
	bool coupling = false;
	bool conservative = false;
	bool unpaced = false;
	bool quiet = false;
	long frames = 0;  // 0: until 'q'
	bool reportFps = false;

	// Fills the options from the arguments. Returns -1 when the demo is to
	// run, otherwise the exit status (0 after --help, 2 for a bad argument,
	// the usage printed in either case).
	int parse(int argc, const char* const* argv);
};

#endif
