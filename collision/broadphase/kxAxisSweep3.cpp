/*
 * Explicitly instantiates the 16-bit sweep that the header declares extern, and supplies its
 * position mask and sentinel. Under the mask, position 7 becomes 6 for a minimum and stays 7 for a
 * maximum.
 */
#include "collision/broadphase/kxAxisSweep3.h"

template class kxAxisSweep3Internal<unsigned short>;

namespace
{
const unsigned short kHandleMask = 0xfffe;      // clears the low (maximum) bit
const unsigned short kHandleSentinel = 0xffff;  // largest position
}  // namespace

kxAxisSweep3::kxAxisSweep3(const kxVector3& worldAabbMin, const kxVector3& worldAabbMax, unsigned short maxHandles,
						   kxOverlappingPairCache* pairCache, bool disableRaycastAccelerator)
	: kxAxisSweep3Internal<unsigned short>(worldAabbMin, worldAabbMax, kHandleMask, kHandleSentinel, maxHandles,
										   pairCache, disableRaycastAccelerator)
{
}
