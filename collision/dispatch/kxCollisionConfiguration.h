#ifndef KX_COLLISION_CONFIGURATION_H
#define KX_COLLISION_CONFIGURATION_H

class kxPoolAllocator;
class kxStackAlloc;
class kxVoronoiSimplexSolver;
struct kxCollisionAlgorithmCreateFunc;

// Supplies the memory pools, the scratch stack, the shared simplex solver and
// the pair-algorithm creation functions. The slot order of the virtual
// operations is part of the contract.
class kxCollisionConfiguration
{
public:
	virtual ~kxCollisionConfiguration() {}

	virtual kxPoolAllocator* getPersistentManifoldPool() = 0;
	virtual kxPoolAllocator* getCollisionAlgorithmPool() = 0;
	virtual kxStackAlloc* getStackAllocator() = 0;

	// Creation function for a pair of proxy (shape) types, body 0's type first.
	virtual kxCollisionAlgorithmCreateFunc* getCollisionAlgorithmCreateFunc(int proxyType0, int proxyType1) = 0;

	// The one simplex solver shared by all convex pair algorithms (used strictly one pair at a time).
	virtual kxVoronoiSimplexSolver* getSimplexSolver() = 0;
};

#endif
