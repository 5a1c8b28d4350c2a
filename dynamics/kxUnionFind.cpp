/*
 * Sets up singleton sets and later flattens them into sorted runs.
 */
#include "dynamics/kxUnionFind.h"

void kxUnionFind::reset(int n)
{
	allocate(n);
	for (int i = 0; i < n; i++)
	{
		m_elements[i].m_id = i;
		m_elements[i].m_sz = 1;
	}
}

void kxUnionFind::sortIslands()
{
	const int numElements = m_elements.size();
	for (int i = 0; i < numElements; i++)
		m_elements[i].m_id = find(i);
	// Sorting breaks the index-to-element match find relies on.
	m_elements.quickSort([](const kxElement& lhs, const kxElement& rhs) { return lhs.m_id < rhs.m_id; });
}
