#include <gtest/gtest.h>

#include "dynamics/kxUnionFind.h"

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
