#ifndef KX_DEFAULT_COLLISION_CONFIGURATION_H
#define KX_DEFAULT_COLLISION_CONFIGURATION_H

#include "collision/dispatch/kxCollisionConfiguration.h"
#include "foundation/kxScalar.h"

class kxConvexPenetrationDepthSolver;

// What a default configuration is built from. Given allocators are used and
// not owned; missing ones are created with the sizes below.
struct kxDefaultCollisionConstructionInfo
{
	kxStackAlloc* m_stackAlloc;
	kxPoolAllocator* m_persistentManifoldPool;
	kxPoolAllocator* m_collisionAlgorithmPool;
	int m_defaultMaxPersistentManifoldPoolSize;  // elements of a created manifold pool
	int m_defaultMaxCollisionAlgorithmPoolSize;  // elements of a created algorithm pool
	// Lets a derived configuration reserve pool room for larger algorithm records (bytes).
	int m_customCollisionAlgorithmMaxElementSize;
	int m_defaultStackAllocatorSize;  // bytes of a created stack allocator
	// Selects the GJK/EPA penetration solver. It is the only one built in, so
	// it is used whatever this says.
	int m_useEpaPenetrationAlgorithm;

	kxDefaultCollisionConstructionInfo()
		: m_stackAlloc(nullptr),
		  m_persistentManifoldPool(nullptr),
		  m_collisionAlgorithmPool(nullptr),
		  m_defaultMaxPersistentManifoldPoolSize(4096),
		  m_defaultMaxCollisionAlgorithmPoolSize(4096),
		  m_customCollisionAlgorithmMaxElementSize(0),
		  m_defaultStackAllocatorSize(0),
		  m_useEpaPenetrationAlgorithm(1)
	{
	}
};

// The standard collision set-up: pools for manifolds and algorithm records,
// the scratch stack, the shared simplex and penetration solvers and one
// creation function per built-in pair algorithm. The algorithm pool's
// elements are large enough for every built-in algorithm record.
class kxDefaultCollisionConfiguration : public kxCollisionConfiguration
{
public:
	KX_DECLARE_ALIGNED_ALLOCATOR()

	explicit kxDefaultCollisionConfiguration(
		const kxDefaultCollisionConstructionInfo& constructionInfo = kxDefaultCollisionConstructionInfo());
	~kxDefaultCollisionConfiguration() override;

	kxPoolAllocator* getPersistentManifoldPool() override { return m_persistentManifoldPool; }
	kxPoolAllocator* getCollisionAlgorithmPool() override { return m_collisionAlgorithmPool; }
	kxStackAlloc* getStackAllocator() override { return m_stackAlloc; }
	// First matching rule: sphere-sphere, sphere-triangle (either order),
	// box-box, convex-plane (either order), convex-convex, convex-concave
	// (either order), compound (either side, body 0 first), else empty.
	kxCollisionAlgorithmCreateFunc* getCollisionAlgorithmCreateFunc(int proxyType0, int proxyType1) override;
	kxVoronoiSimplexSolver* getSimplexSolver() override { return m_simplexSolver; }

	kxConvexPenetrationDepthSolver* getPenetrationDepthSolver() { return m_pdSolver; }

	// Extra contacts of convex-convex pairs from perturbed queries (initially 0 and 3).
	void setConvexConvexMultipointIterations(int numPerturbationIterations = 3,
											 int minimumPointsPerturbationThreshold = 3);
	// The same for the two plane functions (initially 1 and 0).
	void setPlaneConvexMultipointIterations(int numPerturbationIterations = 3,
											int minimumPointsPerturbationThreshold = 3);

protected:
	int m_persistentManifoldPoolSize;
	kxStackAlloc* m_stackAlloc;
	bool m_ownsStackAllocator;
	kxPoolAllocator* m_persistentManifoldPool;
	bool m_ownsPersistentManifoldPool;
	kxPoolAllocator* m_collisionAlgorithmPool;
	bool m_ownsCollisionAlgorithmPool;
	kxVoronoiSimplexSolver* m_simplexSolver;
	kxConvexPenetrationDepthSolver* m_pdSolver;

	kxCollisionAlgorithmCreateFunc* m_convexConvexCreateFunc;
	kxCollisionAlgorithmCreateFunc* m_convexConcaveCreateFunc;
	kxCollisionAlgorithmCreateFunc* m_swappedConvexConcaveCreateFunc;
	kxCollisionAlgorithmCreateFunc* m_compoundCreateFunc;
	kxCollisionAlgorithmCreateFunc* m_swappedCompoundCreateFunc;
	kxCollisionAlgorithmCreateFunc* m_emptyCreateFunc;
	kxCollisionAlgorithmCreateFunc* m_sphereSphereCF;
	kxCollisionAlgorithmCreateFunc* m_boxBoxCF;
	kxCollisionAlgorithmCreateFunc* m_sphereTriangleCF;
	kxCollisionAlgorithmCreateFunc* m_triangleSphereCF;
	kxCollisionAlgorithmCreateFunc* m_planeConvexCF;
	kxCollisionAlgorithmCreateFunc* m_convexPlaneCF;
};

#endif
