#ifndef KX_POOL_ALLOCATOR_H
#define KX_POOL_ALLOCATOR_H

// Fixed pool of equal-size elements carved out of one aligned block. Free
// elements form a singly linked list through their first pointer-sized word.
//
// Users follow one pattern: allocate from the pool while getFreeCount() is
// non-zero (and the request fits getElementSize()), otherwise from
// kxAlignedAllocInternal(size, 16); on release, hand the memory back to the
// pool when ownsAddress() says so, otherwise to kxAlignedFreeInternal.

#include "foundation/kxScalar.h"

class kxPoolAllocator
{
	int m_elemSize;
	int m_maxElements;
	int m_freeCount;
	void* m_firstFree;
	unsigned char* m_pool;

public:
	KX_DECLARE_ALIGNED_ALLOCATOR()

	// Element size is raised to hold the free-list link and rounded up to a
	// multiple of 16 so that every element is 16-byte aligned.
	kxPoolAllocator(int elemSize, int maxElements);
	~kxPoolAllocator();

	kxPoolAllocator(const kxPoolAllocator&) = delete;
	kxPoolAllocator& operator=(const kxPoolAllocator&) = delete;

	int getFreeCount() const { return m_freeCount; }
	int getUsedCount() const { return m_maxElements - m_freeCount; }
	int getMaxCount() const { return m_maxElements; }
	int getElementSize() const { return m_elemSize; }
	const unsigned char* getPoolAddress() const { return m_pool; }

	// The head of the free list, or null when the pool is exhausted. 'size' is
	// the caller's request and must not exceed getElementSize().
	void* allocate(int size);

	// True when ptr lies inside the pool block.
	bool ownsAddress(const void* ptr) const;

	// Returns an element of this pool to the free list.
	void freeMemory(void* ptr);
};

#endif
