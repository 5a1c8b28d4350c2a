#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/kxAlignedAllocator.h"

namespace
{
bool isAligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15u) == 0; }

TEST(kxAlignedAllocator, ThousandsOfMixedSizesAreAlignedAndCountersBalance)
{
	const int allocsBefore = gNumAlignedAllocs;
	const int freesBefore = gNumAlignedFree;
	const int kCount = 4000;
	void* blocks[kCount];
	for (int i = 0; i < kCount; i++)
	{
		const size_t size = size_t((i * 37) % 513);  // includes 0 and odd sizes
		blocks[i] = kxAlignedAlloc(size, 16);
		ASSERT_NE(blocks[i], nullptr);
		EXPECT_TRUE(isAligned16(blocks[i])) << i;
		memset(blocks[i], 0xAB, size);  // the whole block is writable
	}
	EXPECT_EQ(gNumAlignedAllocs - allocsBefore, kCount);
	// Free in an interleaved order so the heap sees holes.
	for (int i = 0; i < kCount; i += 2)
		kxAlignedFree(blocks[i]);
	for (int i = 1; i < kCount; i += 2)
		kxAlignedFree(blocks[i]);
	EXPECT_EQ(gNumAlignedFree - freesBefore, kCount);
}

TEST(kxAlignedAllocator, FreeingNullChangesNoCounter)
{
	const int allocsBefore = gNumAlignedAllocs;
	const int freesBefore = gNumAlignedFree;
	kxAlignedFreeInternal(nullptr);
	EXPECT_EQ(gNumAlignedAllocs, allocsBefore);
	EXPECT_EQ(gNumAlignedFree, freesBefore);
}

// A raw hook that hands out blocks at a chosen offset from a 16-aligned
// malloc block, so the aligned allocator sees raw blocks aligned to 4, 8 or 12
// only. It records the raw range so the test can check that the result and
// the stored raw pointer both lie inside it.
struct OffsetRawHeap
{
	static size_t offset;
	static char* lastRaw;
	static size_t lastRequest;
	static int frees;

	static void* alloc(size_t size)
	{
		char* base = static_cast<char*>(malloc(size + 16 + offset));
		// malloc on this platform returns 16-aligned blocks; skew by 'offset'.
		lastRaw = base + offset;
		lastRequest = size;
		return lastRaw;
	}
	static void release(void* ptr)
	{
		frees++;
		free(static_cast<char*>(ptr) - offset);
	}
};
size_t OffsetRawHeap::offset = 0;
char* OffsetRawHeap::lastRaw = nullptr;
size_t OffsetRawHeap::lastRequest = 0;
int OffsetRawHeap::frees = 0;

TEST(kxAlignedAllocator, DefaultAlignedAllocatorKeepsTheWholeRawPointerInsideTheRawBlock)
{
	kxAlignedAllocSetCustom(OffsetRawHeap::alloc, OffsetRawHeap::release);
	const size_t offsets[] = {0, 4, 8, 12};
	for (size_t offset : offsets)
	{
		OffsetRawHeap::offset = offset;
		OffsetRawHeap::frees = 0;
		const size_t size = 40;
		char* p = static_cast<char*>(kxAlignedAllocInternal(size, 16));
		ASSERT_NE(p, nullptr);
		EXPECT_TRUE(isAligned16(p));
		// The pointer slot in front of the result and the result itself are
		// inside the raw block.
		EXPECT_GE(p - sizeof(void*), OffsetRawHeap::lastRaw) << "offset " << offset;
		EXPECT_LE(p + size, OffsetRawHeap::lastRaw + OffsetRawHeap::lastRequest) << "offset " << offset;
		kxAlignedFreeInternal(p);
		EXPECT_EQ(OffsetRawHeap::frees, 1);  // the raw free hook got the raw block back
	}
	kxAlignedAllocSetCustom(nullptr, nullptr);
}

TEST(kxAlignedAllocator, FailedRawAllocationYieldsNull)
{
	struct FailingHeap
	{
		static void* alloc(size_t) { return nullptr; }
	};
	kxAlignedAllocSetCustom(FailingHeap::alloc, nullptr);
	void* p = kxAlignedAllocInternal(64, 16);
	kxAlignedAllocSetCustom(nullptr, nullptr);
	EXPECT_EQ(p, nullptr);
	// Defaults are back.
	void* q = kxAlignedAllocInternal(64, 16);
	EXPECT_NE(q, nullptr);
	kxAlignedFreeInternal(q);
}

struct AlignedHookLog
{
	static int allocs;
	static int frees;
	static void* alloc(size_t size, int alignment)
	{
		allocs++;
		return aligned_alloc(size_t(alignment), (size + size_t(alignment) - 1) & ~size_t(alignment - 1));
	}
	static void release(void* p)
	{
		frees++;
		free(p);
	}
};
int AlignedHookLog::allocs = 0;
int AlignedHookLog::frees = 0;

TEST(kxAlignedAllocator, CustomAlignedHooksReceiveEveryCallAndNullRestoresDefaults)
{
	kxAlignedAllocSetCustomAligned(AlignedHookLog::alloc, AlignedHookLog::release);
	void* p = kxAlignedAllocInternal(24, 16);
	kxAlignedFreeInternal(p);
	kxAlignedFreeInternal(nullptr);  // not forwarded
	kxAlignedAllocSetCustomAligned(nullptr, nullptr);
	EXPECT_EQ(AlignedHookLog::allocs, 1);
	EXPECT_EQ(AlignedHookLog::frees, 1);

	void* q = kxAlignedAllocInternal(24, 16);
	kxAlignedFreeInternal(q);
	EXPECT_EQ(AlignedHookLog::allocs, 1);
}

// Engine classes get their heap instances from the aligned allocator.
struct AlignedThing
{
	KX_DECLARE_ALIGNED_ALLOCATOR()
	char payload[3];
};

TEST(kxAlignedAllocator, DeclaredClassOperatorsUseTheAlignedAllocator)
{
	const int allocsBefore = gNumAlignedAllocs;
	const int freesBefore = gNumAlignedFree;
	AlignedThing* one = new AlignedThing;
	AlignedThing* many = new AlignedThing[5];
	EXPECT_TRUE(isAligned16(one));
	EXPECT_TRUE(isAligned16(many));  // trivially destructible: no array cookie
	delete one;
	delete[] many;
	EXPECT_EQ(gNumAlignedAllocs - allocsBefore, 2);
	EXPECT_EQ(gNumAlignedFree - freesBefore, 2);

	alignas(16) unsigned char buffer[sizeof(AlignedThing)];
	AlignedThing* placed = new (buffer) AlignedThing;
	EXPECT_EQ(static_cast<void*>(placed), static_cast<void*>(buffer));
	EXPECT_EQ(gNumAlignedAllocs - allocsBefore, 2);
}
}  // namespace
