#ifndef KX_32BIT_AXIS_SWEEP3_H
#define KX_32BIT_AXIS_SWEEP3_H

#include "collision/broadphase/kxAxisSweep3Internal.h"

extern template class kxAxisSweep3Internal<unsigned int>;

// Sweep-and-prune with 32-bit positions and indices, for more proxies or a
// finer quantisation than the 16-bit form.
class kx32BitAxisSweep3 : public kxAxisSweep3Internal<unsigned int>
{
public:
	kx32BitAxisSweep3(const kxVector3& worldAabbMin, const kxVector3& worldAabbMax, unsigned int maxHandles,
					  kxOverlappingPairCache* pairCache = nullptr, bool disableRaycastAccelerator = false);
};

#endif
