// A whole fluid-rigid world from the input (see FuzzWorld.h): bodies of every
// shape kind, joints, a fluid, continuous collision and random impulses,
// removals and resets between up to 60 steps. Every pose, velocity, contact
// and fluid value must stay finite, nothing may crash or read out of bounds,
// and tearing the world down must release every aligned block and manifold.

#include <cstdint>

#include "FuzzWorld.h"

namespace
{
const int kMaxSteps = 60;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	fuzzsupport::silenceStandardOutput();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	FuzzedDataProvider in(data, size);
	fuzzworld::FuzzWorld world(&fuzzworld::sharedConfiguration(), in, "world_fuzz");
	world.run(in, kMaxSteps);
	return 0;
}
