#include <gtest/gtest.h>

#include "dynamics/kxUnionFind.h"

#include <utility>
#include <vector>

TEST(kxUnionFindTest, UniteHangsTheFirstSetUnderTheSecond)
{
	kxUnionFind uf;
	uf.reset(4);
	uf.unite(0, 1);
	EXPECT_EQ(uf.find(0), 1);
	EXPECT_EQ(uf.getElement(1).m_sz, 2);
	// No union by size: the larger set {0, 1} goes under the singleton {2}.
	uf.unite(1, 2);
	EXPECT_EQ(uf.find(0), 2);
	EXPECT_EQ(uf.getElement(2).m_sz, 3);
	uf.unite(2, 2);
	EXPECT_EQ(uf.getElement(2).m_sz, 3);
}

TEST(kxUnionFindTest, FindHalvesThePath)
{
	// The chain 0 -> 1 -> 2 -> 3: a find from 0 makes every visited element
	// skip to its grandparent, so 0 ends on 2 (not on the root 3) and 2 on 3.
	kxUnionFind uf;
	uf.reset(4);
	uf.unite(0, 1);
	uf.getElement(1).m_id = 2;
	uf.getElement(2).m_id = 3;
	EXPECT_EQ(uf.find(0), 3);
	EXPECT_EQ(uf.getElement(0).m_id, 2);
	EXPECT_EQ(uf.getElement(1).m_id, 2);
	EXPECT_EQ(uf.getElement(2).m_id, 3);
}

TEST(kxUnionFindTest, SortIslandsGroupsEachSetIntoOneRun)
{
	kxUnionFind uf;
	uf.reset(6);
	uf.unite(4, 0);
	uf.unite(5, 2);
	uf.unite(2, 0);  // {0, 2, 4, 5} under 0, {1}, {3}
	for (int i = 0; i < uf.getNumElements(); i++)
		uf.getElement(i).m_sz = 10 + i;  // stands for the object index
	uf.sortIslands();
	const int expectedIds[] = {0, 0, 0, 0, 1, 3};
	int objectSum = 0;
	for (int i = 0; i < 6; i++)
	{
		EXPECT_EQ(uf.getElement(i).m_id, expectedIds[i]) << i;
		if (i < 4)
			objectSum += uf.getElement(i).m_sz;
	}
	EXPECT_EQ(objectSum, 10 + 12 + 14 + 15);
}

TEST(kxUnionFindTest, UnionsThroughAnyMembersJoinWholeSets)
{
	// Each case: unions in order, then the sets they must leave, as a label
	// per element. Membership is checked against the labels for every pair of
	// elements, and each root must count its whole set.
	struct Case
	{
		const char* name;
		std::vector<std::pair<int, int>> unions;
		std::vector<int> labels;
	};
	const Case cases[] = {
		{"first member not a root", {{0, 1}, {0, 2}}, {0, 0, 0}},
		{"second member not a root", {{0, 1}, {2, 0}}, {0, 0, 0}},
		{"neither member a root", {{0, 1}, {2, 3}, {0, 2}}, {0, 0, 0, 0}},
		{"star through one member", {{0, 1}, {0, 2}, {0, 3}, {0, 4}}, {0, 0, 0, 0, 0}},
		{"chain from the top", {{3, 2}, {2, 1}, {1, 0}}, {0, 0, 0, 0}},
		{"the same union again", {{0, 1}, {1, 0}, {0, 1}}, {0, 0, 1}},
		{"two sets stay apart", {{0, 2}, {1, 3}, {2, 4}, {3, 5}, {4, 0}}, {0, 1, 0, 1, 0, 1}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		const int n = int(c.labels.size());
		kxUnionFind uf;
		uf.reset(n);
		for (const std::pair<int, int>& u : c.unions)
			uf.unite(u.first, u.second);
		for (int a = 0; a < n; a++)
		{
			int setSize = 0;
			for (int b = 0; b < n; b++)
			{
				EXPECT_EQ(uf.find(a) == uf.find(b), c.labels[a] == c.labels[b]) << a << " and " << b;
				setSize += c.labels[a] == c.labels[b];
			}
			EXPECT_EQ(uf.getElement(uf.find(a)).m_sz, setSize) << "set of " << a;
		}
	}
}
