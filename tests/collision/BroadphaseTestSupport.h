#ifndef BROADPHASE_TEST_SUPPORT_H
#define BROADPHASE_TEST_SUPPORT_H

// Shared fixtures of the broadphase tests: a dispatcher that only hands out
// and takes back algorithm memory (counting both), an algorithm that counts
// its destructions, and a seeded random source.

#include <cstdint>
#include <new>

#include "foundation/kxAlignedAllocator.h"
#include "collision/dispatch/kxCollisionAlgorithm.h"
#include "collision/dispatch/kxDispatcher.h"
#include "collision/DispatcherTestSupport.h"

struct CountingAlgorithm : public kxCollisionAlgorithm
{
	int* m_destroyed;
	explicit CountingAlgorithm(int* destroyed) : m_destroyed(destroyed) {}
	~CountingAlgorithm() override { ++*m_destroyed; }
	void processCollision(const kxCollisionObjectWrapper*, const kxCollisionObjectWrapper*, const kxDispatcherInfo&,
						  kxManifoldResult*) override
	{
	}
	kxScalar calculateTimeOfImpact(kxCollisionObject*, kxCollisionObject*, const kxDispatcherInfo&,
								   kxManifoldResult*) override
	{
		return 1;
	}
	void getAllContactManifolds(kxManifoldArray&) override {}
};

class CountingDispatcher : public InertDispatcher
{
public:
	int m_allocated = 0;
	int m_freed = 0;
	int m_destroyed = 0;

	// An algorithm from this dispatcher's memory, as the real dispatcher would make.
	kxCollisionAlgorithm* newAlgorithm()
	{
		return new (allocateCollisionAlgorithm(sizeof(CountingAlgorithm))) CountingAlgorithm(&m_destroyed);
	}

	void* allocateCollisionAlgorithm(int size) override
	{
		m_allocated++;
		return kxAlignedAllocInternal(size_t(size), 16);
	}
	void freeCollisionAlgorithm(void* ptr) override
	{
		m_freed++;
		kxAlignedFreeInternal(ptr);
	}
};

// Small deterministic generator (xorshift32) so scenes repeat exactly.
class TestRandom
{
	uint32_t m_state;

public:
	explicit TestRandom(uint32_t seed) : m_state(seed ? seed : 1u) {}
	uint32_t next()
	{
		m_state ^= m_state << 13;
		m_state ^= m_state >> 17;
		m_state ^= m_state << 5;
		return m_state;
	}
	// Uniform in [lo, hi).
	float uniform(float lo, float hi) { return lo + (hi - lo) * float(next() >> 8) * (1.0f / 16777216.0f); }
	int below(int n) { return int(next() % uint32_t(n)); }
};

#endif
