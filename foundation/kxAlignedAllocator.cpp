/*
 * Hands out aligned memory through two replaceable layers: the entry points count calls and
 * forward to the current aligned pair, whose default carves blocks out of the current raw pair.
 * These hooks are process-wide. A block goes to whichever free function is installed at its
 * release, so hooks must be set before the first allocation.
 */
#include "foundation/kxAlignedAllocator.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/kxAssert.h"

int gNumAlignedAllocs = 0;
int gNumAlignedFree = 0;

namespace
{
void* kxDefaultRawAlloc(size_t size) { return malloc(size); }
void kxDefaultRawFree(void* ptr) { free(ptr); }

kxAllocFunc* sAllocFunc = kxDefaultRawAlloc;
kxFreeFunc* sFreeFunc = kxDefaultRawFree;

// The raw block address is kept, whole, in the pointer-sized slot just before
// the aligned result. Requesting sizeof(void*) + alignment - 1 extra bytes
// guarantees room for that slot whatever alignment the raw block has.
void* kxDefaultAlignedAlloc(size_t size, int alignment)
{
	const size_t headroom = sizeof(void*) + size_t(alignment) - 1;
	void* raw = sAllocFunc(size + headroom);
	if (!raw)
		return nullptr;
	const uintptr_t rawAddress = reinterpret_cast<uintptr_t>(raw);
	// With 8-byte pointers and alignment 16, headroom is 23: raw address 1000 gives 1023, masked
	// down to 1008, which leaves exactly 8 bytes for the slot.
	const uintptr_t aligned = (rawAddress + headroom) & ~uintptr_t(alignment - 1);
	char* result = reinterpret_cast<char*>(aligned);
	memcpy(result - sizeof(void*), &raw, sizeof(void*));
	return result;
}

void kxDefaultAlignedFree(void* ptr)
{
	if (!ptr)
		return;
	void* raw;
	memcpy(&raw, static_cast<char*>(ptr) - sizeof(void*), sizeof(void*));
	sFreeFunc(raw);
}

kxAlignedAllocFunc* sAlignedAllocFunc = kxDefaultAlignedAlloc;
kxAlignedFreeFunc* sAlignedFreeFunc = kxDefaultAlignedFree;
}  // namespace

void* kxAlignedAllocInternal(size_t size, int alignment)
{
	KX_ASSERT(alignment > 0 && (alignment & (alignment - 1)) == 0);
	// Counted before the call, so failed requests count too.
	gNumAlignedAllocs++;
	void* block = sAlignedAllocFunc(size, alignment);
	KX_ASSERT(reinterpret_cast<uintptr_t>(block) % uintptr_t(alignment) == 0);
	return block;
}

void kxAlignedFreeInternal(void* ptr)
{
	if (!ptr)
		return;
	gNumAlignedFree++;
	sAlignedFreeFunc(ptr);
}

void kxAlignedAllocSetCustom(kxAllocFunc* allocFunc, kxFreeFunc* freeFunc)
{
	sAllocFunc = allocFunc ? allocFunc : kxDefaultRawAlloc;
	sFreeFunc = freeFunc ? freeFunc : kxDefaultRawFree;
}

// A custom pair here bypasses the raw hooks, which only the default aligned pair calls.
void kxAlignedAllocSetCustomAligned(kxAlignedAllocFunc* allocFunc, kxAlignedFreeFunc* freeFunc)
{
	sAlignedAllocFunc = allocFunc ? allocFunc : kxDefaultAlignedAlloc;
	sAlignedFreeFunc = freeFunc ? freeFunc : kxDefaultAlignedFree;
}
