#ifndef KX_ACTIVATING_COLLISION_ALGORITHM_H
#define KX_ACTIVATING_COLLISION_ALGORITHM_H

#include "collision/dispatch/kxCollisionAlgorithm.h"

// Common base of the convex pair algorithms; it adds no behaviour of its own
// and only forwards the construction info.
class kxActivatingCollisionAlgorithm : public kxCollisionAlgorithm
{
public:
	explicit kxActivatingCollisionAlgorithm(const kxCollisionAlgorithmConstructionInfo& ci) : kxCollisionAlgorithm(ci)
	{
	}
	kxActivatingCollisionAlgorithm(const kxCollisionAlgorithmConstructionInfo& ci, const kxCollisionObjectWrapper*,
								   const kxCollisionObjectWrapper*)
		: kxCollisionAlgorithm(ci)
	{
	}
	~kxActivatingCollisionAlgorithm() override {}
};

#endif
