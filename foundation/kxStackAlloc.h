#ifndef KX_STACK_ALLOC_H
#define KX_STACK_ALLOC_H

// Scratch stack over one 16-byte aligned block. Allocations are rounded up to
// 16 bytes and released together by ending the block they were made in.
// Block markers are themselves taken from the stack.

#include "foundation/kxScalar.h"

struct kxBlock
{
	kxBlock* previous;
	unsigned char* address;  // stack top when the block began
};

class kxStackAlloc
{
	unsigned char* m_data;
	unsigned int m_totalSize;
	unsigned int m_usedSize;
	kxBlock* m_current;
	// Set when the stack sits on a caller's buffer, which it must not free.
	bool m_isChild;

	void init();

public:
	KX_DECLARE_ALIGNED_ALLOCATOR()

	// Allocates a block of size bytes.
	explicit kxStackAlloc(unsigned int size);
	// Runs on a caller's buffer (16-byte aligned, size bytes), never freed here.
	kxStackAlloc(void* buffer, unsigned int size);
	// Frees owned storage even if allocations are still outstanding: nothing
	// can use them once the stack is gone.
	~kxStackAlloc();

	kxStackAlloc(const kxStackAlloc&) = delete;
	kxStackAlloc& operator=(const kxStackAlloc&) = delete;

	// Releases the storage, only when nothing is allocated (used size 0).
	void destroy();

	unsigned int getTotalSize() const { return m_totalSize; }
	unsigned int getUsedSize() const { return m_usedSize; }
	int getAvailableMemory() const { return int(m_totalSize - m_usedSize); }

	// size bytes from the top of the stack, or null when they do not fit.
	unsigned char* allocate(unsigned int size);

	// Marks the current top; endBlock of the returned marker releases
	// everything allocated since, the marker included. Blocks nest.
	kxBlock* beginBlock();
	void endBlock(kxBlock* block);
};

#endif
