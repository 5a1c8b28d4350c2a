/*
 * Serves fixed-size elements from one aligned block in constant time by keeping the free ones on a
 * linked list. The constructor links them in address order; allocate pops the head and freeMemory
 * pushes onto it, so the element freed last is reused first. The free count moves in step with the
 * list.
 */
#include "foundation/kxPoolAllocator.h"

#include "foundation/kxAssert.h"

#include <cstdint>
#include <cstring>

namespace
{
const int kPoolElementAlignment = 16;

int roundedElementSize(int elemSize)
{
	const int linkSize = int(sizeof(void*));
	const int size = elemSize < linkSize ? linkSize : elemSize;
	// Adding 15 and clearing the low four bits rounds up: 16 stays 16, 20 becomes 35 and then 32.
	return (size + kPoolElementAlignment - 1) & ~(kPoolElementAlignment - 1);
}

// The free-list link lives in the element's first word; memcpy keeps the
// access independent of the element's declared type.
void* nextOf(void* element)
{
	void* next;
	memcpy(&next, element, sizeof(void*));
	return next;
}

void setNext(void* element, void* next) { memcpy(element, &next, sizeof(void*)); }
}  // namespace

kxPoolAllocator::kxPoolAllocator(int elemSize, int maxElements)
	: m_elemSize(roundedElementSize(elemSize)),
	  m_maxElements(maxElements),
	  m_freeCount(maxElements),
	  m_firstFree(nullptr),
	  m_pool(static_cast<unsigned char*>(
		  kxAlignedAllocInternal(size_t(m_elemSize) * size_t(maxElements), kPoolElementAlignment)))
{
	if (maxElements <= 0)
		return;
	unsigned char* p = m_pool;
	m_firstFree = p;
	// Links every element but the last to its successor; the last gets the null that ends the
	// list.
	for (int count = maxElements - 1; count > 0; count--)
	{
		setNext(p, p + m_elemSize);
		p += m_elemSize;
	}
	setNext(p, nullptr);
}

kxPoolAllocator::~kxPoolAllocator() { kxAlignedFreeInternal(m_pool); }

void* kxPoolAllocator::allocate(int size)
{
	KX_ASSERT(size <= m_elemSize);
	(void)size;
	if (!m_freeCount)
		return nullptr;
	void* result = m_firstFree;
	// Read the link before handing the element out, because the caller's data will overwrite it.
	m_firstFree = nextOf(result);
	m_freeCount--;
	return result;
}

bool kxPoolAllocator::ownsAddress(const void* ptr) const
{
	if (!ptr || !m_pool)
		return false;
	const uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
	const uintptr_t begin = reinterpret_cast<uintptr_t>(m_pool);
	const uintptr_t end = begin + uintptr_t(m_elemSize) * uintptr_t(m_maxElements);
	return address >= begin && address < end;
}

void kxPoolAllocator::freeMemory(void* ptr)
{
	KX_ASSERT(ownsAddress(ptr));
	// Rejects a pointer into the middle of an element.
	KX_ASSERT((reinterpret_cast<uintptr_t>(ptr) - reinterpret_cast<uintptr_t>(m_pool)) % uintptr_t(m_elemSize) == 0);
	KX_ASSERT(m_freeCount < m_maxElements);  // more frees than allocations
	setNext(ptr, m_firstFree);
	m_firstFree = ptr;
	m_freeCount++;
}
