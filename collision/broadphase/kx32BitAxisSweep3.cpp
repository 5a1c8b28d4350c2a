/*
 * Explicitly instantiates the 32-bit sweep that the header declares extern, so including units
 * link to this copy, and supplies the base class with the position mask and largest position for
 * that index type.
 */
#include "collision/broadphase/kx32BitAxisSweep3.h"

template class kxAxisSweep3Internal<unsigned int>;

namespace
{
const unsigned int kHandleMask = 0xfffffffe;      // clears the low (maximum) bit
const unsigned int kHandleSentinel = 0x7fffffff;  // largest position
}  // namespace

kx32BitAxisSweep3::kx32BitAxisSweep3(const kxVector3& worldAabbMin, const kxVector3& worldAabbMax,
									 unsigned int maxHandles, kxOverlappingPairCache* pairCache,
									 bool disableRaycastAccelerator)
	: kxAxisSweep3Internal<unsigned int>(worldAabbMin, worldAabbMax, kHandleMask, kHandleSentinel, maxHandles,
										 pairCache, disableRaycastAccelerator)
{
}
