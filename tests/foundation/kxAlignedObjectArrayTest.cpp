/*
 * Drives the growable array through its public calls and checks both its contents and its use of
 * memory. Memory use is read from the global aligned-allocation counters: AllocationCounter takes
 * a snapshot when it is declared, and later differences tell how many blocks were taken or
 * released, whatever ran before. Element types fit what is being tested: strings that own heap
 * memory for copies across a regrow, tagged records for the order of equal keys, and nested arrays
 * for deep copies.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/kxAlignedObjectArray.h"

namespace
{
// Counts aligned allocations made during a scope.
struct AllocationCounter
{
	// The snapshot is taken where the counter is declared, so blocks obtained earlier in a test
	// are not counted.
	int allocsAtStart = gNumAlignedAllocs;
	int freesAtStart = gNumAlignedFree;
	int allocs() const { return gNumAlignedAllocs - allocsAtStart; }
	int frees() const { return gNumAlignedFree - freesAtStart; }
};

TEST(kxAlignedObjectArray, PushBackDoublesCapacityFromOne)
{
	kxAlignedObjectArray<int> a;
	EXPECT_EQ(a.capacity(), 0);
	AllocationCounter counter;
	const int expectedCapacity[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
	for (int i = 0; i < 9; i++)
	{
		a.push_back(i);
		EXPECT_EQ(a.capacity(), expectedCapacity[i]) << "after push " << i + 1;
	}
	EXPECT_EQ(counter.allocs(), 5);  // 1, 2, 4, 8, 16
	// Each regrow releases the block it replaces, so five allocations leave one block live, which
	// clear() then frees.
	EXPECT_EQ(counter.frees(), 4);
	for (int i = 0; i < 9; i++)
		EXPECT_EQ(a[i], i);
	a.clear();
	EXPECT_EQ(counter.frees(), 5);
	EXPECT_EQ(a.size(), 0);
	EXPECT_EQ(a.capacity(), 0);
}

TEST(kxAlignedObjectArray, ResizeAllocatesExactlyAndFills)
{
	kxAlignedObjectArray<int> a;
	for (int i = 0; i < 3; i++)
		a.push_back(i);
	ASSERT_EQ(a.capacity(), 4);
	AllocationCounter counter;
	a.resize(10, 7);
	// One allocation means resize goes straight to 10 and does not double from 4 through 8 to 16.
	EXPECT_EQ(counter.allocs(), 1);
	EXPECT_EQ(a.capacity(), 10);
	ASSERT_EQ(a.size(), 10);
	for (int i = 0; i < 3; i++)
		EXPECT_EQ(a[i], i);
	for (int i = 3; i < 10; i++)
		EXPECT_EQ(a[i], 7);
	// Shrinking keeps the storage.
	a.resize(2);
	EXPECT_EQ(a.size(), 2);
	EXPECT_EQ(a.capacity(), 10);
	a.reserve(5);
	EXPECT_EQ(a.capacity(), 10);
	EXPECT_EQ(counter.allocs(), 1);
}

TEST(kxAlignedObjectArray, PushBackOfOwnElementAcrossRegrow)
{
	// Strings own heap memory, so a copy from freed storage is caught.
	kxAlignedObjectArray<std::string> a;
	a.push_back("first element long enough to live on the heap");
	a.push_back("second element long enough to live on the heap");
	ASSERT_EQ(a.size(), a.capacity());  // next push regrows
	// a[0] lives in the block that this push replaces, so its value must be copied before that
	// block is released.
	a.push_back(a[0]);
	a.push_back(a[1]);  // capacity 4, no regrow: plain path
	ASSERT_EQ(a.size(), a.capacity());
	// a[3] is the copy of a[1] pushed just above, hence the comparison of a[4] with a[1].
	a.push_back(a[3]);
	EXPECT_EQ(a[2], a[0]);
	EXPECT_EQ(a[4], a[1]);

	// resize with a fill value taken from the array itself.
	a.resize(9, a[0]);
	// Capacity was 8, so growing to 9 took a new block while the fill value still sat in the old
	// one.
	for (int i = 5; i < 9; i++)
		EXPECT_EQ(a[i], a[0]);
}

TEST(kxAlignedObjectArray, RemoveSwapsTheLastElementIn)
{
	kxAlignedObjectArray<char> a;
	for (char c : {'a', 'b', 'c', 'd'})
		a.push_back(c);
	// The last element fills the gap, so a b c d becomes a d c and order is not kept.
	a.remove('b');
	ASSERT_EQ(a.size(), 3);
	EXPECT_EQ(a[0], 'a');
	EXPECT_EQ(a[1], 'd');
	EXPECT_EQ(a[2], 'c');
	a.remove('x');  // absent: unchanged
	EXPECT_EQ(a.size(), 3);
	a.removeAtIndex(0);
	ASSERT_EQ(a.size(), 2);
	EXPECT_EQ(a[0], 'c');
	EXPECT_EQ(a[1], 'd');
}

TEST(kxAlignedObjectArray, Searches)
{
	kxAlignedObjectArray<int> a;
	for (int v : {2, 3, 5, 7, 11, 13})
		a.push_back(v);
	EXPECT_EQ(a.findLinearSearch(7), 3);
	// A miss returns size(), here 6, and not -1.
	EXPECT_EQ(a.findLinearSearch(4), a.size());
	for (int i = 0; i < a.size(); i++)
		EXPECT_EQ(a.findBinarySearch(a[i]), i);
	for (int v : {0, 4, 12, 14})
		EXPECT_EQ(a.findBinarySearch(v), a.size()) << v;
}

struct Keyed
{
	int key;
	char tag;
};

TEST(kxAlignedObjectArray, QuickSortIsTheMiddlePivotHoareScheme)
{
	// Worked by hand: pivot a[1] = (0,b); swap a[0]/a[3]; then [2,3] swaps.
	// A stable sort would give b d a c.
	kxAlignedObjectArray<Keyed> a;
	for (Keyed k : {Keyed{1, 'a'}, Keyed{0, 'b'}, Keyed{1, 'c'}, Keyed{0, 'd'}})
		a.push_back(k);
	a.quickSort([](const Keyed& x, const Keyed& y) { return x.key < y.key; });
	std::string order;
	for (int i = 0; i < a.size(); i++)
		order += a[i].tag;
	EXPECT_EQ(order, "dbac");
}

TEST(kxAlignedObjectArray, QuickSortSortsManyDuplicates)
{
	kxAlignedObjectArray<int> a;
	std::vector<int> reference;
	unsigned int seed = 12345;
	for (int i = 0; i < 2000; i++)
	{
		// Unsigned overflow wraps, so each run sees the same sequence; 2000 draws from 50 values
		// guarantee many equal keys.
		seed = seed * 1103515245u + 12345u;
		const int v = int((seed >> 16) % 50);
		a.push_back(v);
		reference.push_back(v);
	}
	a.quickSort([](int x, int y) { return x < y; });
	std::sort(reference.begin(), reference.end());
	for (int i = 0; i < a.size(); i++)
		ASSERT_EQ(a[i], reference[size_t(i)]) << i;

	kxAlignedObjectArray<int> single;
	single.push_back(1);
	single.quickSort([](int x, int y) { return x < y; });  // fewer than two: no-op
	EXPECT_EQ(single[0], 1);
}

TEST(kxAlignedObjectArray, CopiesAreDeep)
{
	kxAlignedObjectArray<kxAlignedObjectArray<int>> nested;
	kxAlignedObjectArray<int> inner;
	inner.push_back(1);
	inner.push_back(2);
	nested.push_back(inner);
	nested.push_back(inner);  // regrow copies the inner arrays
	kxAlignedObjectArray<kxAlignedObjectArray<int>> copy(nested);
	copy[0][0] = 9;
	EXPECT_EQ(nested[0][0], 1);
	EXPECT_EQ(copy[1][1], 2);
	nested = copy;
	EXPECT_EQ(nested[0][0], 9);
	EXPECT_NE(&nested[0][0], &copy[0][0]);
}

TEST(kxAlignedObjectArray, ExternalBufferIsNeverFreed)
{
	int buffer[4] = {5, 6, 0, 0};
	AllocationCounter counter;
	{
		kxAlignedObjectArray<int> a;
		a.initializeFromBuffer(buffer, 2, 4);
		a.push_back(7);
		a.push_back(8);
		EXPECT_EQ(buffer[3], 8);
		EXPECT_EQ(counter.allocs(), 0);
		a.push_back(9);  // moves to owned storage; the buffer is left alone
		EXPECT_EQ(counter.allocs(), 1);
		EXPECT_EQ(counter.frees(), 0);
		EXPECT_EQ(a[0], 5);
		EXPECT_EQ(a[4], 9);
	}
	// The one free is the owned block released by the destructor; buffer never reaches the
	// allocator.
	EXPECT_EQ(counter.frees(), 1);
}

TEST(kxAlignedObjectArray, StorageIsSixteenByteAligned)
{
	kxAlignedObjectArray<char> a;
	for (int n = 1; n < 40; n++)
	{
		a.push_back('x');
		EXPECT_EQ(reinterpret_cast<uintptr_t>(&a[0]) % 16u, 0u);
	}
}
}  // namespace
