/*
 * Checks that the empty algorithm can be created, queried and torn down without reporting a
 * contact, using a dispatcher that counts live blocks. The algorithm is built in memory from that
 * dispatcher, so teardown takes two steps in order: run the destructor, then hand the block back.
 */
#include "collision/dispatch/kxEmptyAlgorithm.h"
#include "collision/dispatch/kxDispatcher.h"
#include "foundation/kxAlignedAllocator.h"
#include "collision/DispatcherTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Hands out algorithm memory from the aligned heap, or none at all.
class MemoryOnlyDispatcher : public InertDispatcher
{
public:
	bool exhausted = false;
	int live = 0;

	void* allocateCollisionAlgorithm(int size) override
	{
		// A refused request returns before the count changes, so live stays equal to the blocks
		// handed out and not yet freed.
		if (exhausted)
			return nullptr;
		live++;
		return kxAlignedAllocInternal(size, 16);
	}
	void freeCollisionAlgorithm(void* ptr) override
	{
		live--;
		kxAlignedFreeInternal(ptr);
	}
};
}  // namespace

TEST(kxEmptyAlgorithm, ReportsNothingAndNeverTouches)
{
	MemoryOnlyDispatcher dispatcher;
	kxCollisionAlgorithmConstructionInfo ci(&dispatcher, nullptr);
	kxEmptyAlgorithm::CreateFunc create;
	kxCollisionAlgorithm* algorithm = create.CreateCollisionAlgorithm(ci, nullptr, nullptr);
	ASSERT_NE(algorithm, nullptr);
	EXPECT_EQ(dispatcher.live, 1);

	kxDispatcherInfo info;
	EXPECT_EQ(algorithm->calculateTimeOfImpact(nullptr, nullptr, info, nullptr), 1);
	kxManifoldArray manifolds;
	algorithm->getAllContactManifolds(manifolds);
	EXPECT_EQ(manifolds.size(), 0);

	algorithm->~kxCollisionAlgorithm();
	dispatcher.freeCollisionAlgorithm(algorithm);
	EXPECT_EQ(dispatcher.live, 0);

	// No memory: no algorithm, and nothing is constructed.
	dispatcher.exhausted = true;
	EXPECT_EQ(create.CreateCollisionAlgorithm(ci, nullptr, nullptr), nullptr);
}
