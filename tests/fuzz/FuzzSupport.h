#ifndef FUZZ_SUPPORT_H
#define FUZZ_SUPPORT_H

// Helpers shared by the fuzz targets: values drawn from the input within
// ranges, and quiet standard output.

#include <cmath>
#include <fcntl.h>
#include <unistd.h>

#include <fuzzer/FuzzedDataProvider.h>

#include "foundation/kxQuaternion.h"
#include "foundation/kxVector3.h"

namespace fuzzsupport
{
inline bool finite(const kxVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

inline float draw(FuzzedDataProvider& in, float lo, float hi) { return in.ConsumeFloatingPointInRange<float>(lo, hi); }

inline kxVector3 drawVector(FuzzedDataProvider& in, float lo, float hi)
{
	const float x = draw(in, lo, hi);
	const float y = draw(in, lo, hi);
	const float z = draw(in, lo, hi);
	return kxVector3(x, y, z);
}

// A rotation from four drawn components; near-zero quaternions mean none.
inline kxQuaternion drawRotation(FuzzedDataProvider& in)
{
	const float x = draw(in, -1, 1), y = draw(in, -1, 1), z = draw(in, -1, 1), w = draw(in, -1, 1);
	const float length2 = x * x + y * y + z * z + w * w;
	if (length2 < 1e-2f)
		return kxQuaternion(0, 0, 0, 1);
	const float inv = 1.0f / sqrtf(length2);
	return kxQuaternion(x * inv, y * inv, z * inv, w * inv);
}

// The fluid prints a buffer report and a volume line per step on standard
// output; the fuzzer reports on standard error, so standard output goes to
// /dev/null (from LLVMFuzzerInitialize).
inline void silenceStandardOutput()
{
	const int devNull = open("/dev/null", O_WRONLY);
	dup2(devNull, STDOUT_FILENO);
	close(devNull);
}
}  // namespace fuzzsupport

#endif
