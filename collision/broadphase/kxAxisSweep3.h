#ifndef KX_AXIS_SWEEP3_H
#define KX_AXIS_SWEEP3_H

#include "collision/broadphase/kxAxisSweep3Internal.h"

extern template class kxAxisSweep3Internal<unsigned short>;

// Sweep-and-prune with 16-bit positions and indices. The edge indices
// 0 .. 2 * (maxHandles + 1) - 1 must fit in 16 bits, so at most 32766
// handles can be requested.
class kxAxisSweep3 : public kxAxisSweep3Internal<unsigned short>
{
public:
	kxAxisSweep3(const kxVector3& worldAabbMin, const kxVector3& worldAabbMax, unsigned short maxHandles,
				 kxOverlappingPairCache* pairCache = nullptr, bool disableRaycastAccelerator = false);
};

#endif
