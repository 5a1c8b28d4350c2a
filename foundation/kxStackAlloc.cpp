/*
 * Serves allocations by raising a used-size mark through one buffer, and releases them by lowering
 * it again. beginBlock() stores a marker in the buffer itself, linked to the enclosing one through
 * m_current, and endBlock() returns to it.
 */
#include "foundation/kxStackAlloc.h"

#include <cstdint>

#include "foundation/kxAssert.h"

namespace
{
const unsigned int kStackAlignment = 16;

// Adds 15 and clears the low four bits: 1 becomes 16, 16 stays 16, 17 becomes 32.
unsigned int alignedSize(unsigned int size) { return (size + kStackAlignment - 1) & ~(kStackAlignment - 1); }
}  // namespace

void kxStackAlloc::init()
{
	m_data = nullptr;
	m_totalSize = 0;
	m_usedSize = 0;
	m_current = nullptr;
	m_isChild = false;
}

kxStackAlloc::kxStackAlloc(unsigned int size)
{
	init();
	m_data = static_cast<unsigned char*>(kxAlignedAllocInternal(size, int(kStackAlignment)));
	m_totalSize = size;
}

kxStackAlloc::kxStackAlloc(void* buffer, unsigned int size)
{
	KX_ASSERT(reinterpret_cast<uintptr_t>(buffer) % kStackAlignment == 0);
	init();
	m_data = static_cast<unsigned char*>(buffer);
	m_totalSize = size;
	m_isChild = true;
}

kxStackAlloc::~kxStackAlloc()
{
	if (!m_isChild)
		kxAlignedFreeInternal(m_data);
}

void kxStackAlloc::destroy()
{
	if (m_usedSize == 0)
	{
		if (!m_isChild)
			kxAlignedFreeInternal(m_data);
		m_data = nullptr;
		m_usedSize = 0;
		m_totalSize = 0;
	}
}

unsigned char* kxStackAlloc::allocate(unsigned int size)
{
	const unsigned int nus = m_usedSize + alignedSize(size);
	if (nus > m_totalSize)
		return nullptr;
	unsigned char* result = m_data + m_usedSize;
	m_usedSize = nus;
	return result;
}

kxBlock* kxStackAlloc::beginBlock()
{
	// Taken before the marker is allocated, so ending the block releases the marker too.
	unsigned char* top = m_data + m_usedSize;
	kxBlock* pb = reinterpret_cast<kxBlock*>(allocate(sizeof(kxBlock)));
	if (!pb)
		return nullptr;
	pb->previous = m_current;
	pb->address = top;
	m_current = pb;
	return pb;
}

void kxStackAlloc::endBlock(kxBlock* block)
{
	KX_ASSERT(block == m_current);  // blocks end innermost first
	m_usedSize = unsigned(block->address - m_data);
	// The marker now lies above the used mark, but nothing has overwritten it yet, so its link can
	// still be read.
	m_current = block->previous;
}
