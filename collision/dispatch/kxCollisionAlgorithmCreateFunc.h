#ifndef KX_COLLISION_ALGORITHM_CREATE_FUNC_H
#define KX_COLLISION_ALGORITHM_CREATE_FUNC_H

#include "foundation/kxScalar.h"

class kxCollisionAlgorithm;
struct kxCollisionAlgorithmConstructionInfo;
struct kxCollisionObjectWrapper;

// Factory for one kind of pair algorithm, chosen from the dispatcher's
// shape-type table. A swapped function builds the same algorithm with body 1
// playing the first shape kind of the algorithm's name.
struct kxCollisionAlgorithmCreateFunc
{
	bool m_swapped;

	kxCollisionAlgorithmCreateFunc() : m_swapped(false) {}
	virtual ~kxCollisionAlgorithmCreateFunc() {}

	// The new algorithm, or null (the base kind, or when the allocation fails).
	virtual kxCollisionAlgorithm* CreateCollisionAlgorithm(kxCollisionAlgorithmConstructionInfo&,
														   const kxCollisionObjectWrapper* body0Wrap,
														   const kxCollisionObjectWrapper* body1Wrap)
	{
		(void)body0Wrap;
		(void)body1Wrap;
		return nullptr;
	}

	KX_DECLARE_ALIGNED_ALLOCATOR()
};

#endif
