/*
 * Checks the pool allocator at its edges: a full pool, the two ends of its block, and elements
 * smaller than a pointer. The two helpers model a caller that tries the pool first and the heap
 * second, and that finds the way back from the address alone. Global allocation counters show
 * which of the two served a request.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "foundation/kxAlignedAllocator.h"
#include "foundation/kxPoolAllocator.h"

namespace
{
// The users' pattern: the pool while it has a free element, else the heap.
void* allocateFrom(kxPoolAllocator& pool, int size)
{
	if (pool.getFreeCount())
		return pool.allocate(size);
	return kxAlignedAllocInternal(size_t(size), 16);
}

// The address decides, not the free count: an overflow element may be released when the pool has
// room again, and it must still go to the heap.
void releaseTo(kxPoolAllocator& pool, void* ptr)
{
	if (pool.ownsAddress(ptr))
		pool.freeMemory(ptr);
	else
		kxAlignedFreeInternal(ptr);
}

TEST(kxPoolAllocator, OverflowGoesToTheHeapAndReturnsThere)
{
	const int kElements = 8;
	const int kSize = 40;
	kxPoolAllocator pool(kSize, kElements);
	// The counters are global and keep running, so the checks compare differences.
	const int allocsBefore = gNumAlignedAllocs;
	const int freesBefore = gNumAlignedFree;

	void* elements[kElements];
	std::set<uintptr_t> distinct;
	for (int i = 0; i < kElements; i++)
	{
		elements[i] = allocateFrom(pool, kSize);
		ASSERT_TRUE(pool.ownsAddress(elements[i]));
		EXPECT_EQ(reinterpret_cast<uintptr_t>(elements[i]) % 16u, 0u);
		distinct.insert(reinterpret_cast<uintptr_t>(elements[i]));
	}
	EXPECT_EQ(distinct.size(), size_t(kElements));
	EXPECT_EQ(gNumAlignedAllocs, allocsBefore);  // no heap traffic
	EXPECT_EQ(pool.getFreeCount(), 0);
	EXPECT_EQ(pool.allocate(kSize), nullptr);  // exhausted

	void* overflow = allocateFrom(pool, kSize);
	EXPECT_FALSE(pool.ownsAddress(overflow));
	EXPECT_EQ(gNumAlignedAllocs, allocsBefore + 1);
	releaseTo(pool, overflow);
	EXPECT_EQ(gNumAlignedFree, freesBefore + 1);
	EXPECT_EQ(pool.getFreeCount(), 0);

	for (int i = 0; i < kElements; i++)
		releaseTo(pool, elements[i]);
	EXPECT_EQ(pool.getFreeCount(), kElements);
	EXPECT_EQ(gNumAlignedFree, freesBefore + 1);
	// The most recently released element is handed out first.
	EXPECT_EQ(pool.allocate(kSize), elements[kElements - 1]);
}

TEST(kxPoolAllocator, OwnsExactlyItsBlock)
{
	kxPoolAllocator pool(24, 3);
	const unsigned char* begin = pool.getPoolAddress();
	// Uses the pool's own element size, because the pool may enlarge the requested 24 bytes.
	const int span = pool.getElementSize() * pool.getMaxCount();
	EXPECT_TRUE(pool.ownsAddress(begin));
	EXPECT_TRUE(pool.ownsAddress(begin + span - 1));
	EXPECT_FALSE(pool.ownsAddress(begin + span));
	EXPECT_FALSE(pool.ownsAddress(begin - 1));
	EXPECT_FALSE(pool.ownsAddress(nullptr));
}

TEST(kxPoolAllocator, TinyElementsStillHoldTheFreeListLink)
{
	kxPoolAllocator pool(1, 5);
	EXPECT_GE(pool.getElementSize(), int(sizeof(void*)));
	void* a = pool.allocate(1);
	void* b = pool.allocate(1);
	EXPECT_NE(a, b);
	EXPECT_EQ(pool.getUsedCount(), 2);
	// Both elements return to the list ahead of the three still unused, so the loop below has to
	// cross from relinked elements to untouched ones.
	pool.freeMemory(a);
	pool.freeMemory(b);
	// The whole chain is intact: all five come back out, distinct.
	std::set<void*> seen;
	for (int i = 0; i < 5; i++)
		seen.insert(pool.allocate(1));
	EXPECT_EQ(seen.size(), 5u);
	EXPECT_EQ(seen.count(nullptr), 0u);
}
}  // namespace
