#ifndef KX_ALIGNED_ALLOCATOR_H
#define KX_ALIGNED_ALLOCATOR_H

// The engine's single heap entry point. Every engine object and array block
// is a 16-byte aligned block obtained here. Two pairs of replaceable hooks sit
// behind it: the raw hooks (malloc/free by default) used by the default
// aligned allocator, and the aligned hooks themselves. Hooks are set once,
// before any engine object exists; a block must be freed under the hooks it
// was allocated with. Nothing here is thread-safe.

#include <cstddef>

#include "foundation/kxScalar.h"

// Number of aligned allocations made and of non-null aligned frees. A program
// that has released everything it allocated has both counters equal.
extern int gNumAlignedAllocs;
extern int gNumAlignedFree;

typedef void*(kxAllocFunc)(size_t size);
typedef void(kxFreeFunc)(void* memblock);
typedef void*(kxAlignedAllocFunc)(size_t size, int alignment);
typedef void(kxAlignedFreeFunc)(void* memblock);

// Replaces the raw hooks; a null argument restores that hook's default.
void kxAlignedAllocSetCustom(kxAllocFunc* allocFunc, kxFreeFunc* freeFunc);
// Replaces the aligned hooks; a null argument restores that hook's default.
void kxAlignedAllocSetCustomAligned(kxAlignedAllocFunc* allocFunc, kxAlignedFreeFunc* freeFunc);

// kxAlignedAllocInternal(size, alignment) and kxAlignedFreeInternal(ptr) are
// declared in kxScalar.h (so that KX_DECLARE_ALIGNED_ALLOCATOR works anywhere).
// Alignment must be a power of two; the engine always passes 16. Freeing null
// is ignored and not counted.
inline void* kxAlignedAlloc(size_t size, int alignment) { return kxAlignedAllocInternal(size, alignment); }
inline void kxAlignedFree(void* ptr) { kxAlignedFreeInternal(ptr); }

// Typed element storage for the containers: n uninitialised slots of T.
template <typename T, unsigned Alignment>
class kxAlignedAllocator
{
public:
	typedef T value_type;

	// T may itself be a pointer type: sizeof(T) is the slot size either way.
	// NOLINTNEXTLINE(bugprone-sizeof-expression)
	T* allocate(int n) { return static_cast<T*>(kxAlignedAllocInternal(sizeof(T) * size_t(n), int(Alignment))); }
	void deallocate(T* ptr) { kxAlignedFreeInternal(ptr); }
};

#endif
