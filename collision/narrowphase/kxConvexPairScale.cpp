#include "collision/narrowphase/kxConvexPairScale.h"

#include <cstdint>
#include <cstring>

#include "collision/shapes/kxConvexInternalShape.h"
#include "collision/shapes/kxSphereShape.h"
#include "collision/shapes/kxTriangleShape.h"
#include "foundation/kxMinMax.h"

namespace
{
// Sizes outside this range (none a scene holds) are clamped to it.
const kxScalar kMinimumScale = kxScalar(1.0 / 1048576.0);  // 2^-20
const kxScalar kMaximumScale = kxScalar(1048576.0);        // 2^20
// 2^23 less the mantissa bits of sqrt 2 (0x3FB504F3).
const uint32_t kRoundUpAddend = 0x800000u - 0x3504F3u;
const uint32_t kExponentMask = 0x7F800000u;
}  // namespace

kxScalar kxConvexShapeSize(const kxConvexShape* shape)
{
	switch (shape->getShapeType())
	{
		case SHAPE_SPHERE:
			return static_cast<const kxSphereShape*>(shape)->getRadius();
		case SHAPE_BOX:
		case SHAPE_CYLINDER:
		{
			const kxConvexInternalShape* internal = static_cast<const kxConvexInternalShape*>(shape);
			const kxVector3& core = internal->getImplicitShapeDimensions();
			return kxMin(core.x(), kxMin(core.y(), core.z())) + internal->getMarginNV();
		}
		case SHAPE_TRIANGLE:
		{
			const kxTriangleShape* triangle = static_cast<const kxTriangleShape*>(shape);
			const kxVector3& p0 = *triangle->getVertexPtr(0);
			const kxVector3& p1 = *triangle->getVertexPtr(1);
			const kxVector3& p2 = *triangle->getVertexPtr(2);
			const kxVector3 centroid = (p0 + p1 + p2) / kxScalar(3);
			const kxScalar farthest2 =
				kxMax(centroid.distance2(p0), kxMax(centroid.distance2(p1), centroid.distance2(p2)));
			return kxSqrt(farthest2) + triangle->getMarginNV();
		}
		default:
			return shape->getAngularMotionDisc();
	}
}

kxScalar kxConvexPairScale(const kxConvexShape* shapeA, const kxConvexShape* shapeB)
{
	const kxScalar sizeA = kxConvexShapeSize(shapeA);
	const kxScalar sizeB = kxConvexShapeSize(shapeB);
	kxScalar size = kxMin(sizeA, sizeB);
	if (!(size > kxScalar(0)))
		size = kxMax(sizeA, sizeB);
	// Two points, or sizes that are not numbers.
	if (!(size > kxScalar(0)))
		return kxScalar(1);
	size = kxClamped(size, kMinimumScale, kMaximumScale);
	// A float is m 2^e with m in [1, 2) held in its bits: the nearer power
	// of two is 2^e below m = sqrt 2 and 2^(e+1) from there on. Clearing the
	// mantissa gives 2^e; adding the addend first carries into the exponent
	// exactly when the mantissa is at least that of sqrt 2.
	uint32_t bits;
	std::memcpy(&bits, &size, sizeof(bits));
	bits = (bits + kRoundUpAddend) & kExponentMask;
	kxScalar scale;
	std::memcpy(&scale, &bits, sizeof(scale));
	return scale;
}
