/*
 * Tests how the collision dispatcher chooses, creates, runs and frees algorithms and manifolds.
 * The configuration supplies a creation function for each ordered pair of shape types, and the
 * dispatcher calls the matching one when a pair needs an algorithm. Manifolds and algorithm
 * records come from pools, or from the heap when a pool cannot serve them, and go back through the
 * dispatcher. The last test follows the whole path from a pair cache through the near callback to
 * an algorithm that counts its runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "foundation/kxAlignedAllocator.h"
#include "foundation/kxPoolAllocator.h"
#include "collision/dispatch/kxBoxBoxCollisionAlgorithm.h"
#include "collision/shapes/kxBoxShape.h"
#include "collision/dispatch/kxCollisionDispatcher.h"
#include "collision/dispatch/kxCollisionObject.h"
#include "collision/dispatch/kxCollisionWorld.h"
#include "collision/dispatch/kxCompoundCollisionAlgorithm.h"
#include "collision/shapes/kxCompoundShape.h"
#include "collision/dispatch/kxConvexConcaveCollisionAlgorithm.h"
#include "collision/dispatch/kxConvexConvexAlgorithm.h"
#include "collision/shapes/kxCylinderShape.h"
#include "collision/dispatch/kxDefaultCollisionConfiguration.h"
#include "collision/dispatch/kxEmptyAlgorithm.h"
#include "collision/broadphase/kxHashedOverlappingPairCache.h"
#include "collision/narrowphase/kxPersistentManifold.h"
#include "collision/shapes/kxSphereShape.h"
#include "collision/dispatch/kxSphereSphereCollisionAlgorithm.h"
#include "collision/dispatch/kxSphereTriangleCollisionAlgorithm.h"
#include "collision/shapes/kxTriangleShape.h"

#include "collision/ConcaveSquareShape.h"
#include "support/GeometryTestSupport.h"

namespace
{
// Which rule of the creation-function table a type pair falls under.
enum Rule
{
	// These values index byRule and swappedRules in the table test, so a new rule needs its flag
	// there at the same position.
	SPHERE_SPHERE,
	SPHERE_TRIANGLE,
	TRIANGLE_SPHERE,
	BOX_BOX,
	CONVEX_PLANE,
	PLANE_CONVEX,
	CONVEX_CONVEX,
	CONVEX_CONCAVE,
	CONCAVE_CONVEX,
	COMPOUND,
	SWAPPED_COMPOUND,
	EMPTY,
	NUM_RULES
};

// The table's rules written out independently of the configuration: first match wins.
// clang-format off
Rule ruleOf(int t0, int t1)
{
	// Types below 20 are convex and 21 to 29 concave; 20 and 30 are neither.
	const bool convex0 = t0 < 20, convex1 = t1 < 20;
	const bool concave0 = t0 > 20 && t0 < 30, concave1 = t1 > 20 && t1 < 30;
	if (t0 == 8 && t1 == 8) return SPHERE_SPHERE;
	if (t0 == 8 && t1 == 1) return SPHERE_TRIANGLE;
	if (t0 == 1 && t1 == 8) return TRIANGLE_SPHERE;
	if (t0 == 0 && t1 == 0) return BOX_BOX;
	// 28 also lies in the concave range, so the plane rules must come before the general concave
	// ones: (8, 28) gives CONVEX_PLANE, (8, 21) gives CONVEX_CONCAVE. (28, 28) matches no rule and
	// ends as EMPTY.
	if (convex0 && t1 == 28) return CONVEX_PLANE;
	if (convex1 && t0 == 28) return PLANE_CONVEX;
	if (convex0 && convex1) return CONVEX_CONVEX;
	if (convex0 && concave1) return CONVEX_CONCAVE;
	if (convex1 && concave0) return CONCAVE_CONVEX;
	// The left side is tested first, so (31, 31) is COMPOUND and not SWAPPED_COMPOUND.
	if (t0 == 31) return COMPOUND;
	if (t1 == 31) return SWAPPED_COMPOUND;
	return EMPTY;
}
// clang-format on

class DispatcherTest : public ::testing::Test
{
protected:
	// Declared before the dispatcher, which is given its address, so that it is built first and
	// destroyed last.
	kxDefaultCollisionConfiguration m_config;
	kxCollisionDispatcher m_dispatcher{&m_config};

	// Gets an algorithm without a pair cache. The wrappers die on return, so callers here inspect
	// and destroy the algorithm but do not run it.
	kxCollisionAlgorithm* find(const kxCollisionObject& a, const kxCollisionObject& b)
	{
		kxCollisionObjectWrapper w0(nullptr, a.getCollisionShape(), &a, a.getWorldTransform());
		kxCollisionObjectWrapper w1(nullptr, b.getCollisionShape(), &b, b.getWorldTransform());
		return m_dispatcher.findAlgorithm(&w0, &w1);
	}
	// The record lives in memory owned by the dispatcher, so delete does not fit: the destructor
	// must run first, and then the dispatcher takes the memory back.
	void destroy(kxCollisionAlgorithm* algorithm)
	{
		algorithm->~kxCollisionAlgorithm();
		m_dispatcher.freeCollisionAlgorithm(algorithm);
	}
};

// An algorithm that counts its runs and answers a time of impact of its own choosing.
struct CountingAlgorithm : public kxCollisionAlgorithm
{
	// Points at the counter inside CreateFunc, which must therefore outlive the algorithms it
	// creates.
	int* m_runs;
	kxScalar m_toi;
	CountingAlgorithm(const kxCollisionAlgorithmConstructionInfo& ci, int* runs, kxScalar toi)
		: kxCollisionAlgorithm(ci), m_runs(runs), m_toi(toi)
	{
	}
	void processCollision(const kxCollisionObjectWrapper*, const kxCollisionObjectWrapper*, const kxDispatcherInfo&,
						  kxManifoldResult*) override
	{
		++*m_runs;
	}
	kxScalar calculateTimeOfImpact(kxCollisionObject*, kxCollisionObject*, const kxDispatcherInfo&,
								   kxManifoldResult*) override
	{
		return m_toi;
	}
	void getAllContactManifolds(kxManifoldArray&) override {}

	// The time of impact is body 0's friction, so that each pair answers its own.
	struct CreateFunc : public kxCollisionAlgorithmCreateFunc
	{
		int m_runs = 0;
		int m_created = 0;
		kxCollisionAlgorithm* CreateCollisionAlgorithm(kxCollisionAlgorithmConstructionInfo& ci,
													   const kxCollisionObjectWrapper* body0Wrap,
													   const kxCollisionObjectWrapper*) override
		{
			m_created++;
			// Taken from the dispatcher so that the memory can go back through
			// freeCollisionAlgorithm when the pair is removed.
			void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CountingAlgorithm));
			return new (mem) CountingAlgorithm(ci, &m_runs, body0Wrap->getCollisionObject()->getFriction());
		}
	};
};
}  // namespace

TEST_F(DispatcherTest, TableCellsFollowTheRuleOrder)
{
	// Every cell holds the configuration's answer, and cells under one rule share one function.
	kxCollisionAlgorithmCreateFunc* byRule[NUM_RULES] = {};
	for (int i = 0; i < SHAPE_NUM_TYPES; i++)
	{
		for (int j = 0; j < SHAPE_NUM_TYPES; j++)
		{
			kxCollisionAlgorithmCreateFunc* cell = m_dispatcher.getCollisionCreateFunc(i, j);
			ASSERT_EQ(cell, m_config.getCollisionAlgorithmCreateFunc(i, j));
			const Rule rule = ruleOf(i, j);
			// The first cell met under a rule becomes the reference for the rest. Comparing the
			// references with each other afterwards shows that no two rules share a function.
			if (!byRule[rule])
				byRule[rule] = cell;
			EXPECT_EQ(cell, byRule[rule]) << i << ", " << j;
		}
	}
	for (int a = 0; a < NUM_RULES; a++)
		for (int b = a + 1; b < NUM_RULES; b++)
			EXPECT_NE(byRule[a], byRule[b]) << a << " vs " << b;

	// Only TRIANGLE_SPHERE and PLANE_CONVEX, at 2 and 5, set the flag. CONCAVE_CONVEX and
	// SWAPPED_COMPOUND also have their shapes the other way round, but use separate creation
	// functions with m_swapped false.
	const bool swappedRules[] = {false, false, true, false, false, true, false, false, false, false, false, false};
	for (int r = 0; r < NUM_RULES; r++)
		EXPECT_EQ(byRule[r]->m_swapped, swappedRules[r]) << r;
}

TEST_F(DispatcherTest, EveryPairKindGetsItsAlgorithm)
{
	kxSphereShape sphere(0.5f);
	kxBoxShape box(kxVector3(1, 1, 1));
	kxCylinderShape cylinder(kxVector3(0.5f, 1, 0.5f));
	kxTriangleShape triangle(kxVector3(0, 0, 0), kxVector3(1, 0, 0), kxVector3(0, 0, 1));
	ConcaveSquareShape square;
	kxCompoundShape compound;
	compound.addChildShape(at(0, 0, 0), &box);

	kxCollisionObject objects[6];
	kxCollisionShape* shapes[6] = {&sphere, &box, &cylinder, &triangle, &square, &compound};
	for (int i = 0; i < 6; i++)
		objects[i].setCollisionShape(shapes[i]);
	enum
	{
		S,
		B,
		C,
		T,
		M,
		K
	};

	struct Case
	{
		int a, b;
		const char* expected;
	};
	// The triangle is a convex type, so with the box it falls to convex-convex, while with the
	// sphere the more specific rule matches first. Two concave shapes match no rule and get the
	// empty algorithm.
	const Case cases[] = {
		{S, S, "sphere-sphere"},  {S, B, "convex-convex"},   {B, S, "convex-convex"},   {B, B, "box-box"},
		{C, B, "convex-convex"},  {S, T, "sphere-triangle"}, {T, S, "sphere-triangle"}, {B, T, "convex-convex"},
		{B, M, "convex-concave"}, {M, S, "convex-concave"},  {K, B, "compound"},        {S, K, "compound"},
		{K, K, "compound"},       {K, M, "compound"},        {M, M, "empty"},
	};
	for (const Case& c : cases)
	{
		kxCollisionAlgorithm* algorithm = find(objects[c.a], objects[c.b]);
		ASSERT_NE(algorithm, nullptr);
		const char* kind = dynamic_cast<kxSphereSphereCollisionAlgorithm*>(algorithm)     ? "sphere-sphere"
						   : dynamic_cast<kxBoxBoxCollisionAlgorithm*>(algorithm)         ? "box-box"
						   : dynamic_cast<kxSphereTriangleCollisionAlgorithm*>(algorithm) ? "sphere-triangle"
						   : dynamic_cast<kxConvexConvexAlgorithm*>(algorithm)            ? "convex-convex"
						   : dynamic_cast<kxConvexConcaveCollisionAlgorithm*>(algorithm)  ? "convex-concave"
						   : dynamic_cast<kxCompoundCollisionAlgorithm*>(algorithm)       ? "compound"
						   : dynamic_cast<kxEmptyAlgorithm*>(algorithm)                   ? "empty"
																						  : "?";
		EXPECT_STREQ(kind, c.expected) << c.a << ", " << c.b;
		destroy(algorithm);
	}
	// Each algorithm was destroyed in its own pass, so a manifold one of them had taken must be
	// back by now.
	EXPECT_EQ(m_dispatcher.getNumManifolds(), 0);
}

TEST_F(DispatcherTest, PairFilters)
{
	struct Refusing : public kxCollisionObject
	{
		bool checkCollideWithOverride(const kxCollisionObject*) const override { return false; }
	};
	kxCollisionObject active, sleeping, disabled, dynamicA, dynamicB, kinematic, noResponse;
	sleeping.forceActivationState(ISLAND_SLEEPING);
	disabled.forceActivationState(DISABLE_SIMULATION);
	dynamicA.setCollisionFlags(0);
	dynamicB.setCollisionFlags(0);
	kinematic.setCollisionFlags(kxCollisionObject::KINEMATIC_OBJECT);
	noResponse.setCollisionFlags(kxCollisionObject::NO_CONTACT_RESPONSE);
	Refusing refusing;
	refusing.setCheckCollideWith(true);

	// A pair is refused when neither body is active; one active body on either side is enough.
	EXPECT_FALSE(m_dispatcher.needsCollision(&sleeping, &disabled));
	EXPECT_TRUE(m_dispatcher.needsCollision(&sleeping, &active));
	EXPECT_TRUE(m_dispatcher.needsCollision(&active, &sleeping));
	// Only body 0's filter is asked.
	EXPECT_FALSE(m_dispatcher.needsCollision(&refusing, &active));
	EXPECT_TRUE(m_dispatcher.needsCollision(&active, &refusing));

	// The default object is static.
	EXPECT_FALSE(m_dispatcher.needsResponse(&active, &sleeping));
	// A response needs at least one body that is neither static nor kinematic.
	EXPECT_FALSE(m_dispatcher.needsResponse(&active, &kinematic));
	EXPECT_TRUE(m_dispatcher.needsResponse(&active, &dynamicA));
	EXPECT_TRUE(m_dispatcher.needsResponse(&dynamicA, &dynamicB));
	// Setting the flags replaced the static default, so noResponse is refused for its own flag
	// alone, whichever side it is on.
	EXPECT_FALSE(m_dispatcher.needsResponse(&dynamicA, &noResponse));
	EXPECT_FALSE(m_dispatcher.needsResponse(&noResponse, &dynamicA));
}

TEST_F(DispatcherTest, ReleasingAManifoldMovesTheLastIntoItsSlot)
{
	kxSphereShape sphere(1);
	kxCollisionObject a, b;
	a.setCollisionShape(&sphere);
	b.setCollisionShape(&sphere);
	const int live = gNumManifold;
	kxPersistentManifold* m0 = m_dispatcher.getNewManifold(&a, &b);
	kxPersistentManifold* m1 = m_dispatcher.getNewManifold(&a, &b);
	kxPersistentManifold* m2 = m_dispatcher.getNewManifold(&a, &b);
	EXPECT_EQ(gNumManifold, live + 3);
	EXPECT_EQ(m2->m_index1a, 2);

	m0->addManifoldPoint(kxManifoldPoint(kxVector3(0, 0, 0), kxVector3(0, 0, 0), kxVector3(0, 1, 0), -0.01f));
	m_dispatcher.releaseManifold(m0);
	ASSERT_EQ(m_dispatcher.getNumManifolds(), 2);
	// m2 fills slot 0 and its stored index must follow; left at 2, it would name a slot past the
	// two that remain.
	EXPECT_EQ(m_dispatcher.getManifoldByIndexInternal(0), m2);
	EXPECT_EQ(m2->m_index1a, 0);
	EXPECT_EQ(m_dispatcher.getManifoldByIndexInternal(1), m1);
	EXPECT_EQ(m_dispatcher.getInternalManifoldPointer()[1], m1);

	m_dispatcher.releaseManifold(m1);
	m_dispatcher.releaseManifold(m2);
	EXPECT_EQ(m_dispatcher.getInternalManifoldPointer(), nullptr);
	EXPECT_EQ(gNumManifold, live);
}

TEST_F(DispatcherTest, BreakingThresholdFollowsTheSmallerShape)
{
	kxBoxShape box(kxVector3(1, 1, 1));
	kxSphereShape sphere(0.5f);
	kxCollisionObject a, b;
	a.setCollisionShape(&box);
	b.setCollisionShape(&sphere);
	a.setContactProcessingThreshold(3);
	b.setContactProcessingThreshold(2);

	// The sphere's motion disc is half the diagonal of its box: 0.5 sqrt(3).
	kxPersistentManifold* relative = m_dispatcher.getNewManifold(&a, &b);
	// About 0.0173. The box is the larger shape, so getting the sphere's value shows that the
	// smaller one decides.
	EXPECT_NEAR(relative->getContactBreakingThreshold(), 0.02f * 0.5f * sqrtf(3.0f), 1e-6f);
	EXPECT_EQ(relative->getContactProcessingThreshold(), 2.0f);
	EXPECT_EQ(relative->getBody0(), &a);

	// Clearing the flags turns off the shape-relative threshold, so the next manifold gets the
	// global value.
	m_dispatcher.setDispatcherFlags(0);
	kxPersistentManifold* fixed = m_dispatcher.getNewManifold(&a, &b);
	EXPECT_EQ(fixed->getContactBreakingThreshold(), gContactBreakingThreshold);
	m_dispatcher.releaseManifold(relative);
	m_dispatcher.releaseManifold(fixed);
}

TEST(kxCollisionDispatcher, PoolsHandOutTheirCapacityThenTheHeap)
{
	// Read before the configuration exists, so the comparison after the scope also covers the
	// memory of its pools.
	const int blocksBefore = gNumAlignedAllocs - gNumAlignedFree;
	const int live = gNumManifold;
	{
		kxDefaultCollisionConstructionInfo info;
		// With two elements per pool, the third request is the first to reach the heap.
		info.m_defaultMaxPersistentManifoldPoolSize = 2;
		info.m_defaultMaxCollisionAlgorithmPoolSize = 2;
		kxDefaultCollisionConfiguration config(info);
		kxCollisionDispatcher dispatcher(&config);
		kxPoolAllocator* manifoldPool = config.getPersistentManifoldPool();
		kxPoolAllocator* algorithmPool = config.getCollisionAlgorithmPool();
		EXPECT_EQ(dispatcher.getInternalManifoldPool(), manifoldPool);

		// The pool's elements hold every built-in algorithm record.
		EXPECT_GE(algorithmPool->getElementSize(), int(sizeof(kxConvexConvexAlgorithm)));
		EXPECT_GE(algorithmPool->getElementSize(), int(sizeof(kxConvexConcaveCollisionAlgorithm)));
		EXPECT_GE(algorithmPool->getElementSize(), int(sizeof(kxCompoundCollisionAlgorithm)));

		kxSphereShape sphere(1);
		kxCollisionObject a, b;
		a.setCollisionShape(&sphere);
		b.setCollisionShape(&sphere);
		kxPersistentManifold* m[3];
		for (int i = 0; i < 3; i++)
			m[i] = dispatcher.getNewManifold(&a, &b);
		EXPECT_TRUE(manifoldPool->ownsAddress(m[0]));
		EXPECT_TRUE(manifoldPool->ownsAddress(m[1]));
		EXPECT_FALSE(manifoldPool->ownsAddress(m[2]));
		EXPECT_EQ(uintptr_t(m[2]) % 16, 0u);

		// Refusing heap manifolds: null once the pool is empty, and the count still goes up.
		dispatcher.setDispatcherFlags(kxCollisionDispatcher::NO_DYNAMIC_MANIFOLD_ALLOCATION);
		EXPECT_EQ(dispatcher.getNewManifold(&a, &b), nullptr);
		EXPECT_EQ(gNumManifold, live + 4);
		// The refused request raised the count but left no manifold to release, so it is taken
		// back by hand; otherwise the final comparison with live would be off by one.
		gNumManifold--;
		for (int i = 0; i < 3; i++)
			dispatcher.releaseManifold(m[i]);
		// Only two of the three manifolds belong to the pool; the heap one must not enter its free
		// list.
		EXPECT_EQ(manifoldPool->getFreeCount(), 2);

		void* blocks[3];
		for (int i = 0; i < 3; i++)
			blocks[i] = dispatcher.allocateCollisionAlgorithm(64);
		EXPECT_TRUE(algorithmPool->ownsAddress(blocks[0]));
		EXPECT_TRUE(algorithmPool->ownsAddress(blocks[1]));
		EXPECT_FALSE(algorithmPool->ownsAddress(blocks[2]));
		for (int i = 0; i < 3; i++)
			dispatcher.freeCollisionAlgorithm(blocks[i]);
		EXPECT_EQ(algorithmPool->getFreeCount(), 2);

		// A record larger than an element goes to the heap even with elements free.
		void* large = dispatcher.allocateCollisionAlgorithm(algorithmPool->getElementSize() + 16);
		EXPECT_FALSE(algorithmPool->ownsAddress(large));
		EXPECT_EQ(algorithmPool->getFreeCount(), 2);
		dispatcher.freeCollisionAlgorithm(large);
	}
	// Allocations minus frees is the number of live blocks, so equality means that pools,
	// configuration and heap fallbacks returned what they took.
	EXPECT_EQ(gNumAlignedAllocs - gNumAlignedFree, blocksBefore);
	EXPECT_EQ(gNumManifold, live);
}

TEST(kxCollisionDispatcher, GivenPoolsAreUsedAndNotOwned)
{
	// Both pools outlive the inner scope. If the configuration destroyed pools it was merely
	// given, the allocation at the end would use dead memory.
	kxPoolAllocator manifolds(int(sizeof(kxPersistentManifold)), 3);
	kxPoolAllocator algorithms(256, 3);
	kxDefaultCollisionConstructionInfo info;
	info.m_persistentManifoldPool = &manifolds;
	info.m_collisionAlgorithmPool = &algorithms;
	{
		kxDefaultCollisionConfiguration config(info);
		EXPECT_EQ(config.getPersistentManifoldPool(), &manifolds);
		EXPECT_EQ(config.getCollisionAlgorithmPool(), &algorithms);
		EXPECT_NE(config.getStackAllocator(), nullptr);
	}
	// Still usable after the configuration is gone.
	void* element = algorithms.allocate(16);
	EXPECT_NE(element, nullptr);
	algorithms.freeMemory(element);
}

TEST_F(DispatcherTest, NearCallbackRunsPairsAndGathersTheEarliestImpact)
{
	CountingAlgorithm::CreateFunc counting;
	// Replaces one cell of this dispatcher's table. counting is a local and must stay alive while
	// pairs are dispatched or its algorithms exist.
	m_dispatcher.registerCollisionCreateFunc(SHAPE_SPHERE, SHAPE_SPHERE, &counting);

	kxSphereShape sphere(1);
	kxCollisionObject objects[3];
	kxBroadphaseProxy proxies[3];
	kxHashedOverlappingPairCache cache;
	const float frictions[3] = {0.7f, 0.3f, 0.9f};
	for (int i = 0; i < 3; i++)
	{
		objects[i].setCollisionShape(&sphere);
		objects[i].setFriction(frictions[i]);
		proxies[i] = kxBroadphaseProxy(kxVector3(0, 0, 0), kxVector3(1, 1, 1), &objects[i], 1, -1);
		// Set after the assignment, which overwrites the whole proxy. The cache puts the smaller
		// id first, so objects[0] and objects[1] are body 0 of the two pairs and the friction 0.9
		// is never answered.
		proxies[i].m_uniqueId = i + 1;
	}
	cache.addOverlappingPair(&proxies[0], &proxies[1]);
	cache.addOverlappingPair(&proxies[1], &proxies[2]);

	kxDispatcherInfo info;
	m_dispatcher.dispatchAllCollisionPairs(&cache, info, &m_dispatcher);
	// The first pass creates one algorithm per pair and the pair keeps it, so this count is still
	// 2 after the later passes.
	EXPECT_EQ(counting.m_created, 2);
	EXPECT_EQ(counting.m_runs, 2);
	EXPECT_EQ(cache.getNumOverlappingPairs(), 2);

	// Continuous mode: the pairs answer 0.7 and 0.3 (body 0's friction); the smallest stays.
	info.m_dispatchFunc = kxDispatcherInfo::DISPATCH_CONTINUOUS;
	m_dispatcher.dispatchAllCollisionPairs(&cache, info, &m_dispatcher);
	EXPECT_NEAR(info.m_timeOfImpact, 0.3f, 1e-7f);
	// Continuous mode calls calculateTimeOfImpact instead of processCollision, so the run count
	// does not move.
	EXPECT_EQ(counting.m_runs, 2);

	// Asleep on both sides: the algorithm is kept but not run.
	objects[0].forceActivationState(ISLAND_SLEEPING);
	objects[1].forceActivationState(ISLAND_SLEEPING);
	info.m_dispatchFunc = kxDispatcherInfo::DISPATCH_DISCRETE;
	m_dispatcher.dispatchAllCollisionPairs(&cache, info, &m_dispatcher);
	// Only the first pair has both bodies asleep. objects[2] is awake, so the second pair runs and
	// the count goes from 2 to 3.
	EXPECT_EQ(counting.m_runs, 3);
	EXPECT_EQ(counting.m_created, 2);
	EXPECT_NE(cache.findPair(&proxies[0], &proxies[1])->m_algorithm, nullptr);

	// A replaced near callback is the one that runs.
	static int customCalls;
	// Static so that the lambda can reach it without a capture; the reset keeps the count right if
	// the test is repeated in one process.
	customCalls = 0;
	m_dispatcher.setNearCallback([](kxBroadphasePair&, kxCollisionDispatcher&, const kxDispatcherInfo&)
								 { customCalls++; });
	m_dispatcher.dispatchAllCollisionPairs(&cache, info, &m_dispatcher);
	// The sleeping pair arrives too, so the activity check belongs to the default near callback
	// and a replacement has to make its own.
	EXPECT_EQ(customCalls, 2);
	EXPECT_EQ(counting.m_runs, 3);

	// Proxy 1 is in both pairs, so this empties the cache and hands both algorithms back while the
	// dispatcher and counting still exist.
	cache.removeOverlappingPairsContainingProxy(&proxies[1], &m_dispatcher);
	EXPECT_EQ(cache.getNumOverlappingPairs(), 0);
}
