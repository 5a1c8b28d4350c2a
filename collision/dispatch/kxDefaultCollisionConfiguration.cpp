/*
 * Builds the shared resources that collision detection draws on and picks the creation function
 * for a pair of shape types. The constructor makes the solvers first, then the creation functions,
 * then whichever allocators the caller did not supply. Ownership flags set there tell the
 * destructor which allocators to delete. The lookup hands out pointers to functions that stay
 * owned here, so the configuration must outlive whatever uses them. The two setters alter those
 * same function objects in place.
 */
#include "collision/dispatch/kxDefaultCollisionConfiguration.h"

#include "foundation/kxPoolAllocator.h"
#include "foundation/kxStackAlloc.h"
#include "collision/dispatch/kxBoxBoxCollisionAlgorithm.h"
#include "collision/dispatch/kxCompoundCollisionAlgorithm.h"
#include "collision/dispatch/kxConvexConcaveCollisionAlgorithm.h"
#include "collision/dispatch/kxConvexConvexAlgorithm.h"
#include "collision/dispatch/kxEmptyAlgorithm.h"
#include "collision/narrowphase/kxGjkEpaPenetrationDepthSolver.h"
#include "collision/narrowphase/kxPersistentManifold.h"
#include "collision/shapes/kxShapeType.h"
#include "collision/dispatch/kxSphereSphereCollisionAlgorithm.h"
#include "collision/dispatch/kxSphereTriangleCollisionAlgorithm.h"
#include "collision/narrowphase/kxVoronoiSimplexSolver.h"

namespace
{
// Equal-vertex threshold of the shared simplex solver.
const kxScalar kSimplexEqualVertexThreshold = kxScalar(0.0001);

// Creation function of the convex-plane pairs. No shape of the static-plane
// type exists in this engine, so these table cells are never reached: the
// function holds its multipoint settings and builds the empty algorithm.
struct kxConvexPlaneCreateFunc : public kxEmptyAlgorithm::CreateFunc
{
	// Both values are only stored here; the inherited creation step does not read them.
	int m_numPerturbationIterations;
	int m_minimumPointsPerturbationThreshold;

	kxConvexPlaneCreateFunc() : m_numPerturbationIterations(1), m_minimumPointsPerturbationThreshold(0) {}
};

int maxInt(int a, int b) { return a > b ? a : b; }
}  // namespace

kxDefaultCollisionConfiguration::kxDefaultCollisionConfiguration(
	const kxDefaultCollisionConstructionInfo& constructionInfo)
{
	m_simplexSolver = new kxVoronoiSimplexSolver();
	m_simplexSolver->setEqualVertexThreshold(kSimplexEqualVertexThreshold);
	m_pdSolver = new kxGjkEpaPenetrationDepthSolver();

	// The function is given both solvers, so they have to be created before it.
	m_convexConvexCreateFunc = new kxConvexConvexAlgorithm::CreateFunc(m_simplexSolver, m_pdSolver);
	m_convexConcaveCreateFunc = new kxConvexConcaveCollisionAlgorithm::CreateFunc();
	m_swappedConvexConcaveCreateFunc = new kxConvexConcaveCollisionAlgorithm::SwappedCreateFunc();
	m_compoundCreateFunc = new kxCompoundCollisionAlgorithm::CreateFunc();
	m_swappedCompoundCreateFunc = new kxCompoundCollisionAlgorithm::SwappedCreateFunc();
	m_emptyCreateFunc = new kxEmptyAlgorithm::CreateFunc();
	m_sphereSphereCF = new kxSphereSphereCollisionAlgorithm::CreateFunc();
	m_boxBoxCF = new kxBoxBoxCollisionAlgorithm::CreateFunc();
	m_sphereTriangleCF = new kxSphereTriangleCollisionAlgorithm::CreateFunc();
	m_triangleSphereCF = new kxSphereTriangleCollisionAlgorithm::CreateFunc();
	// Both sphere-triangle functions have the same type; this flag marks the one the lookup
	// returns when the triangle is body 0.
	m_triangleSphereCF->m_swapped = true;
	m_convexPlaneCF = new kxConvexPlaneCreateFunc();
	m_planeConvexCF = new kxConvexPlaneCreateFunc();
	m_planeConvexCF->m_swapped = true;

	// Every built-in algorithm record must fit a pool element; larger
	// requests would go to the heap anyway, but the pool is meant to serve them all.
	int collisionAlgorithmMaxElementSize = int(sizeof(kxConvexConvexAlgorithm));
	// Keeps a running maximum: records of 96, 64 and 120 bytes would leave 120, and a custom size
	// of 128 would raise it to 128. The default custom size of 0 changes nothing. The result
	// matters only if the algorithm pool is created below. A new built-in algorithm needs its own
	// step here.
	collisionAlgorithmMaxElementSize =
		maxInt(collisionAlgorithmMaxElementSize, int(sizeof(kxConvexConcaveCollisionAlgorithm)));
	collisionAlgorithmMaxElementSize =
		maxInt(collisionAlgorithmMaxElementSize, int(sizeof(kxCompoundCollisionAlgorithm)));
	collisionAlgorithmMaxElementSize = maxInt(collisionAlgorithmMaxElementSize, int(sizeof(kxEmptyAlgorithm)));
	collisionAlgorithmMaxElementSize =
		maxInt(collisionAlgorithmMaxElementSize, int(sizeof(kxSphereSphereCollisionAlgorithm)));
	collisionAlgorithmMaxElementSize =
		maxInt(collisionAlgorithmMaxElementSize, int(sizeof(kxBoxBoxCollisionAlgorithm)));
	collisionAlgorithmMaxElementSize =
		maxInt(collisionAlgorithmMaxElementSize, int(sizeof(kxSphereTriangleCollisionAlgorithm)));
	collisionAlgorithmMaxElementSize =
		maxInt(collisionAlgorithmMaxElementSize, constructionInfo.m_customCollisionAlgorithmMaxElementSize);

	if (constructionInfo.m_stackAlloc)
	{
		m_ownsStackAllocator = false;
		m_stackAlloc = constructionInfo.m_stackAlloc;
	}
	else
	{
		m_ownsStackAllocator = true;
		// The size must not be negative, since the conversion to unsigned would turn it into a
		// huge value.
		m_stackAlloc = new kxStackAlloc(unsigned(constructionInfo.m_defaultStackAllocatorSize));
	}

	// Records the requested size even when a pool is supplied, so it need not match that pool's
	// capacity.
	m_persistentManifoldPoolSize = constructionInfo.m_defaultMaxPersistentManifoldPoolSize;
	if (constructionInfo.m_persistentManifoldPool)
	{
		m_ownsPersistentManifoldPool = false;
		m_persistentManifoldPool = constructionInfo.m_persistentManifoldPool;
	}
	else
	{
		m_ownsPersistentManifoldPool = true;
		m_persistentManifoldPool = new kxPoolAllocator(int(sizeof(kxPersistentManifold)),
													   constructionInfo.m_defaultMaxPersistentManifoldPoolSize);
	}

	if (constructionInfo.m_collisionAlgorithmPool)
	{
		m_ownsCollisionAlgorithmPool = false;
		m_collisionAlgorithmPool = constructionInfo.m_collisionAlgorithmPool;
	}
	else
	{
		m_ownsCollisionAlgorithmPool = true;
		m_collisionAlgorithmPool = new kxPoolAllocator(collisionAlgorithmMaxElementSize,
													   constructionInfo.m_defaultMaxCollisionAlgorithmPoolSize);
	}
}

kxDefaultCollisionConfiguration::~kxDefaultCollisionConfiguration()
{
	// Supplied allocators remain the caller's. Manifolds and algorithm records taken from an owned
	// pool must be finished with by now, because their memory goes with it.
	if (m_ownsStackAllocator)
		delete m_stackAlloc;
	if (m_ownsCollisionAlgorithmPool)
		delete m_collisionAlgorithmPool;
	if (m_ownsPersistentManifoldPool)
		delete m_persistentManifoldPool;

	delete m_convexConvexCreateFunc;
	delete m_convexConcaveCreateFunc;
	delete m_swappedConvexConcaveCreateFunc;
	delete m_compoundCreateFunc;
	delete m_swappedCompoundCreateFunc;
	delete m_emptyCreateFunc;
	delete m_sphereSphereCF;
	delete m_boxBoxCF;
	delete m_sphereTriangleCF;
	delete m_triangleSphereCF;
	delete m_convexPlaneCF;
	delete m_planeConvexCF;

	// The solvers go after the convex-convex function, which was given pointers to both.
	delete m_simplexSolver;
	delete m_pdSolver;
}

// Tests run from specific to general and the first match wins, so moving the convex-convex test up
// would hide the sphere, triangle and box functions. A sphere against a box fails the four
// specific tests and both plane tests, then gets the convex-convex function. The returned function
// stays owned by the configuration.
kxCollisionAlgorithmCreateFunc* kxDefaultCollisionConfiguration::getCollisionAlgorithmCreateFunc(int proxyType0,
																								 int proxyType1)
{
	if (proxyType0 == SHAPE_SPHERE && proxyType1 == SHAPE_SPHERE)
		return m_sphereSphereCF;
	if (proxyType0 == SHAPE_SPHERE && proxyType1 == SHAPE_TRIANGLE)
		return m_sphereTriangleCF;
	if (proxyType0 == SHAPE_TRIANGLE && proxyType1 == SHAPE_SPHERE)
		return m_triangleSphereCF;
	if (proxyType0 == SHAPE_BOX && proxyType1 == SHAPE_BOX)
		return m_boxBoxCF;
	if (kxIsConvexType(proxyType0) && proxyType1 == SHAPE_STATIC_PLANE)
		return m_convexPlaneCF;
	if (kxIsConvexType(proxyType1) && proxyType0 == SHAPE_STATIC_PLANE)
		return m_planeConvexCF;
	if (kxIsConvexType(proxyType0) && kxIsConvexType(proxyType1))
		return m_convexConvexCreateFunc;
	// At most one side is convex from here on, so each order needs its own function.
	if (kxIsConvexType(proxyType0) && kxIsConcaveType(proxyType1))
		return m_convexConcaveCreateFunc;
	if (kxIsConvexType(proxyType1) && kxIsConcaveType(proxyType0))
		return m_swappedConvexConcaveCreateFunc;
	if (kxIsCompoundType(proxyType0))
		return m_compoundCreateFunc;
	if (kxIsCompoundType(proxyType1))
		return m_swappedCompoundCreateFunc;
	// Pairs such as two concave shapes end here and produce no contacts.
	return m_emptyCreateFunc;
}

void kxDefaultCollisionConfiguration::setConvexConvexMultipointIterations(int numPerturbationIterations,
																		  int minimumPointsPerturbationThreshold)
{
	// The cast is unchecked: it holds because the constructor stored exactly this type, and a
	// derived class that replaces the pointer must keep to it.
	kxConvexConvexAlgorithm::CreateFunc* convexConvex =
		static_cast<kxConvexConvexAlgorithm::CreateFunc*>(m_convexConvexCreateFunc);
	convexConvex->m_numPerturbationIterations = numPerturbationIterations;
	convexConvex->m_minimumPointsPerturbationThreshold = minimumPointsPerturbationThreshold;
}

void kxDefaultCollisionConfiguration::setPlaneConvexMultipointIterations(int numPerturbationIterations,
																		 int minimumPointsPerturbationThreshold)
{
	// Both orders get the same values, so the settings do not depend on which body is the plane.
	kxConvexPlaneCreateFunc* functions[2] = {static_cast<kxConvexPlaneCreateFunc*>(m_convexPlaneCF),
											 static_cast<kxConvexPlaneCreateFunc*>(m_planeConvexCF)};
	for (kxConvexPlaneCreateFunc* function : functions)
	{
		function->m_numPerturbationIterations = numPerturbationIterations;
		function->m_minimumPointsPerturbationThreshold = minimumPointsPerturbationThreshold;
	}
}
