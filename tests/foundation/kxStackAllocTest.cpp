#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/kxAlignedAllocator.h"
#include "foundation/kxStackAlloc.h"

namespace
{
TEST(kxStackAlloc, BlocksNestAndReleaseEverythingInside)
{
	kxStackAlloc stack(1024);
	EXPECT_EQ(stack.getTotalSize(), 1024u);
	EXPECT_EQ(stack.getUsedSize(), 0u);

	unsigned char* first = stack.allocate(10);
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16u, 0u);
	EXPECT_EQ(stack.getUsedSize(), 16u);  // rounded to 16

	const unsigned int usedBeforeOuter = stack.getUsedSize();
	kxBlock* outer = stack.beginBlock();
	ASSERT_NE(stack.allocate(100), nullptr);
	const unsigned int usedBeforeInner = stack.getUsedSize();
	kxBlock* inner = stack.beginBlock();
	unsigned char* b = stack.allocate(33);
	EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16u, 0u);
	EXPECT_EQ(usedBeforeInner, usedBeforeOuter + 16u + 112u);  // marker + 100 rounded up

	// Ending a block releases what was allocated in it and its marker.
	stack.endBlock(inner);
	EXPECT_EQ(stack.getUsedSize(), usedBeforeInner);
	EXPECT_EQ(stack.allocate(33), first + usedBeforeInner);

	stack.endBlock(outer);
	EXPECT_EQ(stack.getUsedSize(), usedBeforeOuter);
	EXPECT_EQ(stack.allocate(100), first + usedBeforeOuter);
}

TEST(kxStackAlloc, RefusesWhatDoesNotFit)
{
	kxStackAlloc stack(64);
	EXPECT_NE(stack.allocate(48), nullptr);
	EXPECT_EQ(stack.allocate(32), nullptr);
	EXPECT_EQ(stack.getAvailableMemory(), 16);
	EXPECT_NE(stack.allocate(16), nullptr);
	EXPECT_EQ(stack.getAvailableMemory(), 0);
}

TEST(kxStackAlloc, DestroyFreesOwnedStorageOnlyWhenEmpty)
{
	const int freesBefore = gNumAlignedFree;
	{
		kxStackAlloc stack(256);
		kxBlock* block = stack.beginBlock();
		stack.allocate(8);
		stack.destroy();  // in use: nothing happens
		EXPECT_EQ(gNumAlignedFree, freesBefore);
		EXPECT_NE(stack.allocate(8), nullptr);
		stack.endBlock(block);
		stack.destroy();  // empty now: frees at once
		EXPECT_EQ(gNumAlignedFree, freesBefore + 1);
		EXPECT_EQ(stack.allocate(8), nullptr);
	}
	EXPECT_EQ(gNumAlignedFree, freesBefore + 1);  // not freed twice
	{
		kxStackAlloc stack(64);
		stack.allocate(8);  // still in use when the stack goes away
	}
	EXPECT_EQ(gNumAlignedFree, freesBefore + 2);

	alignas(16) unsigned char buffer[128];
	{
		kxStackAlloc child(buffer, sizeof(buffer));
		EXPECT_EQ(child.allocate(20), buffer);
		child.endBlock(child.beginBlock());
	}
	EXPECT_EQ(gNumAlignedFree, freesBefore + 2);  // a caller's buffer is never freed
}
}  // namespace
