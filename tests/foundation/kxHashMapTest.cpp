#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/kxHashMap.h"

namespace
{
TEST(kxHashMap, KeyHashValues)
{
	EXPECT_EQ(kxHashInt(0).getHash(), 0u);
	EXPECT_EQ(kxHashInt(1).getHash(), 594824081u);
	EXPECT_EQ(kxHashPtr(nullptr).getHash(), 0u);
	EXPECT_EQ(kxHashString("").getHash(), 2166136261u);
	EXPECT_EQ(kxHashString("abc").getHash(), 440920331u);
}

TEST(kxHashMap, StringHashWidensBytesAsSignedChars)
{
	// 0xE9 as a signed char is -23, widened to 0xFFFFFFE9 before the XOR.
	const char text[] = {char(0xE9), 0};
	const uint32_t expected = (2166136261u ^ 0xFFFFFFE9u) * 16777619u;
	EXPECT_EQ(kxHashString(text).getHash(), expected);
}

TEST(kxHashMap, BucketsFollowTheValueCapacity)
{
	kxHashMap<kxHashInt, int> map;
	EXPECT_EQ(map.find(kxHashInt(0)), nullptr);  // empty map: every key absent
	map.insert(kxHashInt(0), 10);
	EXPECT_EQ(map.getBucketCount(), 1);
	map.insert(kxHashInt(1), 11);
	EXPECT_EQ(map.getBucketCount(), 2);
	// Both entries are found under the new mask.
	ASSERT_NE(map.find(kxHashInt(0)), nullptr);
	EXPECT_EQ(*map.find(kxHashInt(0)), 10);
	EXPECT_EQ(*map.find(kxHashInt(1)), 11);
	map.insert(kxHashInt(2), 12);
	EXPECT_EQ(map.getBucketCount(), 4);
}

TEST(kxHashMap, InsertingAnExistingKeyOverwrites)
{
	kxHashMap<kxHashString, int> map;
	map.insert(kxHashString("body"), 1);
	map.insert(kxHashString("shape"), 2);
	// Equal text under another pointer is the same key.
	std::string copy = "body";
	map.insert(kxHashString(copy.c_str()), 3);
	EXPECT_EQ(map.size(), 2);
	EXPECT_EQ(*map.find(kxHashString("body")), 3);
	EXPECT_EQ(map.findIndex(kxHashString("shape")), 1);
	EXPECT_EQ(map.findIndex(kxHashString("joint")), -1);
}

TEST(kxHashMap, ManyKeysSurviveRegrowsAndRemovals)
{
	kxHashMap<kxHashInt, int> map;
	const int kCount = 1000;
	for (int i = 0; i < kCount; i++)
		map.insert(kxHashInt(i * 7 - 300), i);
	EXPECT_EQ(map.size(), kCount);
	EXPECT_EQ(map.getBucketCount(), 1024);
	for (int i = 0; i < kCount; i++)
	{
		const int* v = map.find(kxHashInt(i * 7 - 300));
		ASSERT_NE(v, nullptr) << i;
		EXPECT_EQ(*v, i);
	}
	// Entries keep insertion order.
	EXPECT_EQ(*map.getAtIndex(500), 500);

	for (int i = 0; i < kCount; i += 2)
		map.remove(kxHashInt(i * 7 - 300));
	EXPECT_EQ(map.size(), kCount / 2);
	for (int i = 0; i < kCount; i++)
	{
		const int* v = map.find(kxHashInt(i * 7 - 300));
		if (i % 2 == 0)
			EXPECT_EQ(v, nullptr) << i;
		else
		{
			ASSERT_NE(v, nullptr) << i;
			EXPECT_EQ(*v, i);
		}
	}
	// Removed keys can come back.
	map.insert(kxHashInt(-300), -1);
	EXPECT_EQ(*map.find(kxHashInt(-300)), -1);
	EXPECT_EQ(map.size(), kCount / 2 + 1);
}

TEST(kxHashMap, PointerKeysCompareTheWholePointer)
{
	if (sizeof(void*) < 8)
		GTEST_SKIP() << "needs 64-bit pointers";
	// Two addresses with equal low 32 bits: same hash, different keys.
	const void* low = reinterpret_cast<const void*>(uintptr_t(0x0000000100001000ull));
	const void* high = reinterpret_cast<const void*>(uintptr_t(0x0000000200001000ull));
	EXPECT_EQ(kxHashPtr(low).getHash(), kxHashPtr(high).getHash());
	kxHashMap<kxHashPtr, int> map;
	map.insert(kxHashPtr(low), 1);
	map.insert(kxHashPtr(high), 2);
	map.insert(kxHashPtr(nullptr), 3);  // null is a key like any other
	EXPECT_EQ(map.size(), 3);
	EXPECT_EQ(*map.find(kxHashPtr(low)), 1);
	EXPECT_EQ(*map.find(kxHashPtr(high)), 2);
	EXPECT_EQ(*map.find(kxHashPtr(nullptr)), 3);
}
}  // namespace
