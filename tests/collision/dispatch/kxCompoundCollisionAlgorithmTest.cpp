#include <gtest/gtest.h>

#include <new>

#include "foundation/kxAlignedAllocator.h"
#include "foundation/kxPoolAllocator.h"
#include "foundation/kxRecordingDebugDraw.h"
#include "foundation/kxStackAlloc.h"
#include "collision/shapes/kxBoxShape.h"
#include "collision/dispatch/kxCollisionConfiguration.h"
#include "collision/dispatch/kxCollisionDispatcher.h"
#include "collision/dispatch/kxCollisionObject.h"
#include "collision/dispatch/kxCompoundCollisionAlgorithm.h"
#include "collision/shapes/kxCompoundShape.h"
#include "collision/dispatch/kxEmptyAlgorithm.h"
#include "collision/dispatch/kxManifoldResult.h"
#include "collision/narrowphase/kxPersistentManifold.h"
#include "collision/shapes/kxSphereShape.h"
#include "collision/narrowphase/kxVoronoiSimplexSolver.h"
#include "support/GeometryTestSupport.h"

namespace
{
int gProbesCreated = 0;
int gProbesDestroyed = 0;

// A convex pair algorithm whose answer is known in advance: one contact on
// body 0's origin with normal +y and depth -0.01, into a manifold of its own.
class ProbeAlgorithm : public kxCollisionAlgorithm
{
	kxPersistentManifold* m_manifold;

public:
	ProbeAlgorithm(const kxCollisionAlgorithmConstructionInfo& ci, const kxCollisionObjectWrapper* body0Wrap,
				   const kxCollisionObjectWrapper* body1Wrap)
		: kxCollisionAlgorithm(ci)
	{
		m_manifold = m_dispatcher->getNewManifold(body0Wrap->getCollisionObject(), body1Wrap->getCollisionObject());
		gProbesCreated++;
	}
	~ProbeAlgorithm() override
	{
		m_dispatcher->releaseManifold(m_manifold);
		gProbesDestroyed++;
	}

	void processCollision(const kxCollisionObjectWrapper* body0Wrap, const kxCollisionObjectWrapper*,
						  const kxDispatcherInfo&, kxManifoldResult* resultOut) override
	{
		resultOut->setPersistentManifold(m_manifold);
		resultOut->addContactPoint(kxVector3(0, 1, 0), body0Wrap->getWorldTransform().getOrigin(), -0.01f);
	}
	kxScalar calculateTimeOfImpact(kxCollisionObject* body0, kxCollisionObject*, const kxDispatcherInfo&,
								   kxManifoldResult*) override
	{
		// x / 100 of the pose it is asked about, so that tests see which child pose it got.
		return body0->getWorldTransform().getOrigin().x() / 100;
	}
	void getAllContactManifolds(kxManifoldArray& manifoldArray) override { manifoldArray.push_back(m_manifold); }

	struct CreateFunc : public kxCollisionAlgorithmCreateFunc
	{
		kxCollisionAlgorithm* CreateCollisionAlgorithm(kxCollisionAlgorithmConstructionInfo& ci,
													   const kxCollisionObjectWrapper* body0Wrap,
													   const kxCollisionObjectWrapper* body1Wrap) override
		{
			void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(ProbeAlgorithm));
			return new (mem) ProbeAlgorithm(ci, body0Wrap, body1Wrap);
		}
	};
};

// Compound algorithms on either side, the probe for convex pairs, nothing else.
class ProbeConfiguration : public kxCollisionConfiguration
{
	kxPoolAllocator m_manifoldPool{int(sizeof(kxPersistentManifold)), 16};
	kxPoolAllocator m_algorithmPool{int(sizeof(kxCompoundCollisionAlgorithm)), 16};
	kxStackAlloc m_stack{0};
	kxVoronoiSimplexSolver m_simplex;
	ProbeAlgorithm::CreateFunc m_probe;
	kxCompoundCollisionAlgorithm::CreateFunc m_compound;
	kxCompoundCollisionAlgorithm::SwappedCreateFunc m_swappedCompound;
	kxEmptyAlgorithm::CreateFunc m_empty;

public:
	kxPoolAllocator* getPersistentManifoldPool() override { return &m_manifoldPool; }
	kxPoolAllocator* getCollisionAlgorithmPool() override { return &m_algorithmPool; }
	kxStackAlloc* getStackAllocator() override { return &m_stack; }
	kxVoronoiSimplexSolver* getSimplexSolver() override { return &m_simplex; }
	kxCollisionAlgorithmCreateFunc* getCollisionAlgorithmCreateFunc(int t0, int t1) override
	{
		if (t0 == SHAPE_COMPOUND)
			return &m_compound;
		if (t1 == SHAPE_COMPOUND)
			return &m_swappedCompound;
		if (kxIsConvexType(t0) && kxIsConvexType(t1))
			return &m_probe;
		return &m_empty;
	}
};

// Two unit boxes at x = -2 and x = +2 in a compound, and a small sphere.
class CompoundPairTest : public ::testing::TestWithParam<bool>
{
protected:
	ProbeConfiguration m_config;
	kxCollisionDispatcher m_dispatcher{&m_config};
	kxBoxShape m_box{kxVector3(1, 1, 1)};
	kxSphereShape m_sphere{0.25f};
	kxCompoundShape m_compound{GetParam()};
	kxCollisionObject m_compoundObject;
	kxCollisionObject m_sphereObject;
	kxDispatcherInfo m_info;

	void SetUp() override
	{
		gProbesCreated = gProbesDestroyed = 0;
		m_compound.addChildShape(at(-2, 0, 0), &m_box);
		m_compound.addChildShape(at(2, 0, 0), &m_box);
		m_compoundObject.setCollisionShape(&m_compound);
		m_compoundObject.setWorldTransform(at(0, 5, 0));
		m_sphereObject.setCollisionShape(&m_sphere);
		// Touches child 1 only.
		m_sphereObject.setWorldTransform(at(2, 6.1f, 0));
	}

	void run(kxCollisionAlgorithm* algorithm, kxCollisionObject* a, kxCollisionObject* b)
	{
		kxCollisionObjectWrapper w0(nullptr, a->getCollisionShape(), a, a->getWorldTransform());
		kxCollisionObjectWrapper w1(nullptr, b->getCollisionShape(), b, b->getWorldTransform());
		kxManifoldResult result(&w0, &w1);
		algorithm->processCollision(&w0, &w1, m_info, &result);
	}

	kxCollisionAlgorithm* find(kxCollisionObject* a, kxCollisionObject* b)
	{
		kxCollisionObjectWrapper w0(nullptr, a->getCollisionShape(), a, a->getWorldTransform());
		kxCollisionObjectWrapper w1(nullptr, b->getCollisionShape(), b, b->getWorldTransform());
		return m_dispatcher.findAlgorithm(&w0, &w1);
	}

	void destroy(kxCollisionAlgorithm* algorithm)
	{
		algorithm->~kxCollisionAlgorithm();
		m_dispatcher.freeCollisionAlgorithm(algorithm);
	}
};

INSTANTIATE_TEST_SUITE_P(WithAndWithoutTree, CompoundPairTest, ::testing::Bool());

TEST_P(CompoundPairTest, ContactFromChildOneCarriesItsIndexOnTheCompoundSide)
{
	const bool swappedOrders[2] = {false, true};
	for (bool swapped : swappedOrders)
	{
		kxCollisionObject* a = swapped ? &m_sphereObject : &m_compoundObject;
		kxCollisionObject* b = swapped ? &m_compoundObject : &m_sphereObject;
		kxCollisionAlgorithm* algorithm = find(a, b);
		run(algorithm, a, b);

		ASSERT_EQ(m_dispatcher.getNumManifolds(), 1) << "swapped " << swapped;
		const kxPersistentManifold* manifold = m_dispatcher.getManifoldByIndexInternal(0);
		ASSERT_EQ(manifold->getNumContacts(), 1);
		// Child algorithms always see the child as their body 0.
		EXPECT_EQ(manifold->getBody0(), &m_compoundObject);
		const kxManifoldPoint& pt = manifold->getContactPoint(0);
		EXPECT_EQ(pt.m_partId0, -1);
		EXPECT_EQ(pt.m_index0, 1);
		// The point was reported at child 1's world origin, the compound's local (2, 0, 0).
		EXPECT_NEAR(pt.m_positionWorldOnB.x(), 2, 1e-6f);
		EXPECT_NEAR(pt.m_positionWorldOnB.y(), 5, 1e-6f);
		// Local points are in the owning objects' frames, not the child's.
		EXPECT_NEAR(pt.m_localPointA.x(), 2, 1e-6f);
		EXPECT_NEAR(pt.m_localPointA.y(), -0.01f, 1e-6f);
		destroy(algorithm);
	}
	EXPECT_EQ(gProbesCreated, gProbesDestroyed);
	EXPECT_EQ(m_dispatcher.getNumManifolds(), 0);
}

TEST_P(CompoundPairTest, ChildrenThatSeparateLoseTheirAlgorithmAndManifold)
{
	kxCompoundCollisionAlgorithm* algorithm =
		static_cast<kxCompoundCollisionAlgorithm*>(find(&m_compoundObject, &m_sphereObject));
	run(algorithm, &m_compoundObject, &m_sphereObject);
	EXPECT_EQ(algorithm->getChildAlgorithm(0), nullptr);
	EXPECT_NE(algorithm->getChildAlgorithm(1), nullptr);
	kxManifoldArray manifolds;
	algorithm->getAllContactManifolds(manifolds);
	EXPECT_EQ(manifolds.size(), 1);

	m_sphereObject.setWorldTransform(at(20, 6, 0));
	run(algorithm, &m_compoundObject, &m_sphereObject);
	EXPECT_EQ(algorithm->getChildAlgorithm(1), nullptr);
	EXPECT_EQ(m_dispatcher.getNumManifolds(), 0);
	EXPECT_EQ(gProbesCreated, gProbesDestroyed);
	destroy(algorithm);
}

TEST_P(CompoundPairTest, AddingAChildRebuildsTheChildAlgorithmsOnce)
{
	kxCompoundCollisionAlgorithm* algorithm =
		static_cast<kxCompoundCollisionAlgorithm*>(find(&m_compoundObject, &m_sphereObject));
	const bool tree = GetParam();
	// Without a tree every child gets its algorithm up front (child 0's is
	// pruned after the step: it does not touch the sphere); with one, only
	// the touching child 1 gets one, during the step.
	EXPECT_EQ(gProbesCreated, tree ? 0 : 2);
	run(algorithm, &m_compoundObject, &m_sphereObject);
	EXPECT_EQ(gProbesCreated, tree ? 1 : 2);
	EXPECT_EQ(gProbesDestroyed, tree ? 0 : 1);

	// The new child at local (2, 2, 0) touches the sphere too. The rebuild
	// drops child 1's algorithm; then children 1 and 2 get new ones (and,
	// without a tree, child 0 again, pruned again).
	m_compound.addChildShape(at(2, 2, 0), &m_box);
	run(algorithm, &m_compoundObject, &m_sphereObject);
	EXPECT_EQ(algorithm->getNumChildAlgorithmSlots(), 3);
	EXPECT_EQ(gProbesCreated, tree ? 3 : 5);
	EXPECT_EQ(gProbesDestroyed, tree ? 1 : 3);

	run(algorithm, &m_compoundObject, &m_sphereObject);
	EXPECT_EQ(gProbesCreated, tree ? 3 : 5);
	EXPECT_EQ(m_dispatcher.getNumManifolds(), 2);
	destroy(algorithm);
	EXPECT_EQ(gProbesCreated, gProbesDestroyed);
}

TEST_P(CompoundPairTest, TimeOfImpactIsTheSmallestOverChildPoses)
{
	m_compoundObject.setWorldTransform(at(30, 5, 0));
	m_sphereObject.setWorldTransform(at(32, 6.1f, 0));
	m_compoundObject.setInterpolationWorldTransform(m_compoundObject.getWorldTransform());
	kxCompoundCollisionAlgorithm* algorithm =
		static_cast<kxCompoundCollisionAlgorithm*>(find(&m_compoundObject, &m_sphereObject));
	run(algorithm, &m_compoundObject, &m_sphereObject);
	// Only child 1 (at x = 32) still has an algorithm after the step; without
	// a tree child 0 (at x = 28) lost its own in the pruning too. The probe
	// answers x / 100 of the child pose it is handed.
	const float toi = algorithm->calculateTimeOfImpact(&m_compoundObject, &m_sphereObject, m_info, nullptr);
	EXPECT_NEAR(toi, 0.32f, 1e-5f);
	EXPECT_NEAR(m_compoundObject.getWorldTransform().getOrigin().x(), 30, 0);
	EXPECT_EQ(m_compoundObject.getCollisionShape(), &m_compound);
	destroy(algorithm);
}

TEST(kxCompoundCollisionAlgorithm, TreeVisitsDrawTheLeafAndChildBoxes)
{
	ProbeConfiguration config;
	kxCollisionDispatcher dispatcher(&config);
	kxBoxShape box(kxVector3(1, 1, 1));
	kxSphereShape sphere(0.25f);
	kxCompoundShape compound;
	compound.addChildShape(at(-2, 0, 0), &box);
	compound.addChildShape(at(2, 0, 0), &box);
	kxCollisionObject compoundObject, sphereObject;
	compoundObject.setCollisionShape(&compound);
	compoundObject.setWorldTransform(at(0, 5, 0));
	sphereObject.setCollisionShape(&sphere);
	sphereObject.setWorldTransform(at(2, 6.1f, 0));

	kxRecordingDebugDraw drawer(kxIDebugDraw::DRAW_AABB);
	kxDispatcherInfo info;
	info.m_debugDraw = &drawer;
	kxCollisionObjectWrapper w0(nullptr, &compound, &compoundObject, compoundObject.getWorldTransform());
	kxCollisionObjectWrapper w1(nullptr, &sphere, &sphereObject, sphereObject.getWorldTransform());
	kxCollisionAlgorithm* algorithm = dispatcher.findAlgorithm(&w0, &w1);
	kxManifoldResult result(&w0, &w1);
	algorithm->processCollision(&w0, &w1, info, &result);

	// One leaf found (red), then the child's and the sphere's boxes (white): 12 edges each.
	ASSERT_EQ(drawer.lineCount(), 36);
	for (int i = 0; i < 12; i++)
		EXPECT_EQ(drawer.lines()[i].color, kxVector3(1, 0, 0));
	for (int i = 12; i < 36; i++)
		EXPECT_EQ(drawer.lines()[i].color, kxVector3(1, 1, 1));
	// The leaf box in world space spans x 1..3, y 4..6.
	for (int i = 0; i < 12; i++)
	{
		const kxVector3& p = drawer.lines()[i].from;
		EXPECT_TRUE(p.x() == 1 || p.x() == 3) << p.x();
		EXPECT_TRUE(p.y() == 4 || p.y() == 6) << p.y();
	}
	algorithm->~kxCollisionAlgorithm();
	dispatcher.freeCollisionAlgorithm(algorithm);
}
}  // namespace
