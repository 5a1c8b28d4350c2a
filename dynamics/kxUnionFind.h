#ifndef KX_UNION_FIND_H
#define KX_UNION_FIND_H

// Disjoint sets over the indices 0 .. n-1, used to group moving bodies into
// simulation islands. find halves paths as it walks (no recursion); unite
// always hangs the first set under the second.

#include "foundation/kxAlignedObjectArray.h"

struct kxElement
{
	int m_id;  // parent index; a root is its own parent
	// Size of the set while the element is a root; after the island manager
	// stores the islands, the index of the element's object in the world list.
	int m_sz;
};

class kxUnionFind
{
	kxAlignedObjectArray<kxElement> m_elements;

public:
	// n singleton sets.
	void reset(int n);
	void allocate(int n) { m_elements.resize(n); }
	void Free() { m_elements.clear(); }

	int getNumElements() const { return m_elements.size(); }
	bool isRoot(int x) const { return x == m_elements[x].m_id; }
	kxElement& getElement(int index) { return m_elements[index]; }
	const kxElement& getElement(int index) const { return m_elements[index]; }

	int find(int x)
	{
		while (x != m_elements[x].m_id)
		{
			// Path halving: every visited element skips to its grandparent.
			m_elements[x].m_id = m_elements[m_elements[x].m_id].m_id;
			x = m_elements[x].m_id;
		}
		return x;
	}

	void unite(int p, int q)
	{
		const int i = find(p);
		const int j = find(q);
		if (i == j)
			return;
		m_elements[i].m_id = j;
		m_elements[j].m_sz += m_elements[i].m_sz;
	}

	// Every element's m_id becomes its root, then the elements are sorted by
	// m_id so that each set is one run of consecutive elements.
	void sortIslands();
};

#endif
