/*
 * Lets a test run one pair algorithm by hand and inspect what it did. A Body supplies the wrapper,
 * TestDispatcher picks and builds the algorithm for two wrappers and owns the manifolds it hands
 * out, and destroy ends the algorithm. TriangleListShape feeds triangles to a callback, while
 * ContactList records what a detector reports. The public counters and switches on the dispatcher
 * are shared state that tests read or set between calls.
 */
#ifndef NARROWPHASE_TEST_SUPPORT_H
#define NARROWPHASE_TEST_SUPPORT_H

// Small stand-ins for running pair algorithms without a collision world:
// a dispatcher that hands out manifolds and algorithm blocks from the aligned
// heap and counts them, a concave shape made of a fixed triangle list, and a
// collision object bundled with its wrapper.

#include <vector>

#include "foundation/kxAlignedAllocator.h"
#include "foundation/kxAlignedObjectArray.h"
#include "collision/dispatch/kxBoxBoxCollisionAlgorithm.h"
#include "collision/dispatch/kxCollisionAlgorithm.h"
#include "collision/dispatch/kxCollisionObject.h"
#include "collision/shapes/kxConcaveShape.h"
#include "collision/dispatch/kxConvexConvexAlgorithm.h"
#include "collision/dispatch/kxDispatcher.h"
#include "collision/narrowphase/kxGjkEpaPenetrationDepthSolver.h"
#include "collision/dispatch/kxManifoldResult.h"
#include "collision/narrowphase/kxPersistentManifold.h"
#include "collision/dispatch/kxSphereSphereCollisionAlgorithm.h"
#include "collision/dispatch/kxSphereTriangleCollisionAlgorithm.h"
#include "collision/shapes/kxTriangleCallback.h"
#include "collision/narrowphase/kxVoronoiSimplexSolver.h"

namespace kxtest
{
const kxScalar kBreakingThreshold = kxScalar(0.02);

// Chooses sphere-triangle (either order), box-box, sphere-sphere or
// convex-convex algorithms; counts what it hands out.
class TestDispatcher : public kxDispatcher
{
public:
	// The convex-convex create function receives the addresses of m_simplex and m_epa, so both are
	// declared before it: they are constructed earlier and destroyed later. The two
	// sphere-triangle create functions have the same type and differ just in m_swapped, which
	// marks the one used when the triangle comes first.
	TestDispatcher() : m_convexConvex(&m_simplex, &m_epa) { m_triangleSphere.m_swapped = true; }
	~TestDispatcher() override
	{
		// Frees the manifolds that were not released. Every releaseManifold call has to happen
		// before this point, since it reads and deletes the manifold it is given.
		for (int i = 0; i < m_manifolds.size(); ++i)
			delete m_manifolds[i];
	}

	kxCollisionAlgorithm* findAlgorithm(const kxCollisionObjectWrapper* body0Wrap,
										const kxCollisionObjectWrapper* body1Wrap,
										kxPersistentManifold* sharedManifold = nullptr) override
	{
		kxCollisionAlgorithmConstructionInfo ci(this, sharedManifold);
		const int type0 = body0Wrap->getCollisionShape()->getShapeType();
		const int type1 = body1Wrap->getCollisionShape()->getShapeType();
		// Convex-convex is the fallback for any pair without a branch below, for example a box
		// against a sphere. The sphere-triangle pair is tested in both orders because the order of
		// the bodies is passed on unchanged.
		kxCollisionAlgorithmCreateFunc* createFunc = &m_convexConvex;
		if (type0 == SHAPE_SPHERE && type1 == SHAPE_TRIANGLE)
			createFunc = &m_sphereTriangle;
		else if (type0 == SHAPE_TRIANGLE && type1 == SHAPE_SPHERE)
			createFunc = &m_triangleSphere;
		else if (type0 == SHAPE_SPHERE && type1 == SHAPE_SPHERE)
			createFunc = &m_sphereSphere;
		else if (type0 == SHAPE_BOX && type1 == SHAPE_BOX)
			createFunc = &m_boxBox;
		++m_algorithmsFound;
		return createFunc->CreateCollisionAlgorithm(ci, body0Wrap, body1Wrap);
	}

	kxPersistentManifold* getNewManifold(const kxCollisionObject* b0, const kxCollisionObject* b1) override
	{
		// Counted before the refusal check, so a refused request still shows up in
		// m_manifoldRequests.
		++m_manifoldRequests;
		if (m_refuseManifolds)
			return nullptr;
		kxPersistentManifold* manifold = new kxPersistentManifold(b0, b1, kBreakingThreshold, KX_LARGE_FLOAT);
		// m_index1a holds the manifold's position in m_manifolds. Taking the size before the push
		// gives the slot it will land in: 0 for the first, 1 for the second. releaseManifold
		// relies on it.
		manifold->m_index1a = m_manifolds.size();
		m_manifolds.push_back(manifold);
		return manifold;
	}
	void releaseManifold(kxPersistentManifold* manifold) override
	{
		++m_manifoldReleases;
		// Removes in constant time by swapping with the last entry. With three manifolds,
		// releasing index 0 moves the one from slot 2 to slot 0, rewrites its m_index1a to 0 and
		// then drops slot 2. Without the rewrite a later release of the moved manifold would
		// remove the wrong entry. When the released one is already last, it just rewrites its own
		// index.
		const int index = manifold->m_index1a;
		m_manifolds.swap(index, m_manifolds.size() - 1);
		m_manifolds[index]->m_index1a = index;
		m_manifolds.pop_back();
		delete manifold;
	}
	void clearManifold(kxPersistentManifold* manifold) override { manifold->clearManifold(); }

	bool needsCollision(const kxCollisionObject*, const kxCollisionObject*) override { return m_needsCollision; }
	bool needsResponse(const kxCollisionObject*, const kxCollisionObject*) override { return true; }
	void dispatchAllCollisionPairs(kxOverlappingPairCache*, const kxDispatcherInfo&, kxDispatcher*) override {}

	int getNumManifolds() const override { return m_manifolds.size(); }
	kxPersistentManifold* getManifoldByIndexInternal(int index) override { return m_manifolds[index]; }
	kxPersistentManifold** getInternalManifoldPointer() override
	{
		// An empty array has no element 0 to take the address of, hence the null.
		return m_manifolds.size() ? &m_manifolds[0] : nullptr;
	}
	kxPoolAllocator* getInternalManifoldPool() override { return nullptr; }
	const kxPoolAllocator* getInternalManifoldPool() const override { return nullptr; }

	void* allocateCollisionAlgorithm(int size) override
	{
		++m_algorithmBlocks;
		++m_algorithmAllocations;
		return kxAlignedAlloc(size_t(size), 16);
	}
	void freeCollisionAlgorithm(void* ptr) override
	{
		--m_algorithmBlocks;
		kxAlignedFree(ptr);
	}

	// Runs the destructor and returns the block, as a pair's owner does.
	void destroy(kxCollisionAlgorithm* algorithm)
	{
		// The virtual destructor has to run while the block is still allocated. The block must
		// come from allocateCollisionAlgorithm, or the m_algorithmBlocks count no longer balances.
		algorithm->~kxCollisionAlgorithm();
		freeCollisionAlgorithm(algorithm);
	}

	kxConvexConvexAlgorithm::CreateFunc& convexConvexCreateFunc() { return m_convexConvex; }
	kxVoronoiSimplexSolver* simplexSolver() { return &m_simplex; }
	kxConvexPenetrationDepthSolver* penetrationSolver() { return &m_epa; }

	bool m_refuseManifolds = false;
	bool m_needsCollision = true;
	int m_manifoldRequests = 0;
	int m_manifoldReleases = 0;
	int m_algorithmBlocks = 0;       // currently allocated
	int m_algorithmAllocations = 0;  // ever allocated
	int m_algorithmsFound = 0;

private:
	kxVoronoiSimplexSolver m_simplex;
	kxGjkEpaPenetrationDepthSolver m_epa;
	kxConvexConvexAlgorithm::CreateFunc m_convexConvex;
	kxSphereTriangleCollisionAlgorithm::CreateFunc m_sphereTriangle;
	kxSphereTriangleCollisionAlgorithm::CreateFunc m_triangleSphere;
	kxSphereSphereCollisionAlgorithm::CreateFunc m_sphereSphere;
	kxBoxBoxCollisionAlgorithm::CreateFunc m_boxBox;
	kxAlignedObjectArray<kxPersistentManifold*> m_manifolds;
};

// A concave shape holding a fixed list of triangles (part 0, index = list
// position); it reports those whose box overlaps the query box.
class TriangleListShape : public kxConcaveShape
{
public:
	TriangleListShape() : m_localScaling(1, 1, 1) { m_shapeType = SHAPE_TRIANGLE_MESH; }

	void addTriangle(const kxVector3& a, const kxVector3& b, const kxVector3& c)
	{
		m_corners.push_back(a);
		m_corners.push_back(b);
		m_corners.push_back(c);
	}

	void processAllTriangles(kxTriangleCallback* callback, const kxVector3& aabbMin,
							 const kxVector3& aabbMax) const override
	{
		for (size_t t = 0; t * 3 < m_corners.size(); ++t)
		{
			// The corners are copied to a local array, so the callback may not keep the pointer
			// after it returns.
			kxVector3 tri[3] = {m_corners[t * 3], m_corners[t * 3 + 1], m_corners[t * 3 + 2]};
			kxVector3 lo = tri[0];
			kxVector3 hi = tri[0];
			for (int k = 1; k < 3; ++k)
			{
				lo.setMin(tri[k]);
				hi.setMax(tri[k]);
			}
			// The comparisons are strict, so touching counts as overlap: a triangle whose largest
			// x is 1 is reported for a query box starting at x = 1.
			if (lo.x() > aabbMax.x() || hi.x() < aabbMin.x() || lo.y() > aabbMax.y() || hi.y() < aabbMin.y() ||
				lo.z() > aabbMax.z() || hi.z() < aabbMin.z())
				continue;
			++m_trianglesReported;
			callback->processTriangle(tri, 0, int(t));
		}
	}

	void getAabb(const kxTransform& t, kxVector3& aabbMin, kxVector3& aabbMax) const override
	{
		// Starts from an inverted box so that the first corner sets both ends. With no triangles
		// the box stays inverted, minimum above maximum.
		aabbMin.setValue(KX_LARGE_FLOAT, KX_LARGE_FLOAT, KX_LARGE_FLOAT);
		aabbMax = -aabbMin;
		for (const kxVector3& c : m_corners)
		{
			aabbMin.setMin(t(c));
			aabbMax.setMax(t(c));
		}
	}
	void setLocalScaling(const kxVector3& scaling) override { m_localScaling = scaling; }
	const kxVector3& getLocalScaling() const override { return m_localScaling; }
	void calculateLocalInertia(kxScalar, kxVector3& inertia) const override { inertia.setZero(); }
	const char* getName() const override { return "TriangleList"; }

	// Mutable because processAllTriangles is const yet counts here. It adds up over all calls
	// until a test resets it.
	mutable int m_trianglesReported = 0;

private:
	std::vector<kxVector3> m_corners;
	kxVector3 m_localScaling;
};

// A collision object with its shape and pose, and the top-level wrapper that
// algorithms see for it.
struct Body
{
	// Must stay declared before wrap, whose initialiser takes this object's address and world
	// transform.
	kxCollisionObject object;
	kxCollisionObjectWrapper wrap;

	Body(kxCollisionShape* shape, const kxTransform& pose) : wrap(nullptr, shape, &object, object.getWorldTransform())
	{
		object.setCollisionShape(shape);
		object.setWorldTransform(pose);
		object.setInterpolationWorldTransform(pose);
	}
};

// Every point a detector reports, in order.
struct ContactList : public kxDiscreteCollisionDetectorInterface::Result
{
	struct Contact
	{
		kxVector3 normalOnB;
		kxVector3 pointOnB;
		kxScalar depth;
	};
	std::vector<Contact> contacts;

	void setShapeIdentifiersA(int, int) override {}
	void setShapeIdentifiersB(int, int) override {}
	void addContactPoint(const kxVector3& normalOnBInWorld, const kxVector3& pointInWorld, kxScalar depth) override
	{
		contacts.push_back({normalOnBInWorld, pointInWorld, depth});
	}
	// Index of the smallest (deepest) distance; -1 when empty.
	int deepest() const
	{
		// On equal depths the earlier contact wins, because the comparison is strict.
		int best = -1;
		for (size_t i = 0; i < contacts.size(); ++i)
			if (best < 0 || contacts[i].depth < contacts[size_t(best)].depth)
				best = int(i);
		return best;
	}
};

inline kxTransform pose(const kxVector3& origin, const kxQuaternion& rotation = kxQuaternion::getIdentity())
{
	return kxTransform(rotation, origin);
}
}  // namespace kxtest

#endif
