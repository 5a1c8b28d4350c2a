// The worker pool: every worker runs the task once per run, and a barrier
// inside a task holds every worker until all have reached it.

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "dynamics/kxWorkerPool.h"

TEST(kxWorkerPoolTest, EveryWorkerRunsTheTaskAndMeetsAtBarriers)
{
	for (int numWorkers : {1, 2, 5})
	{
		kxWorkerPool pool(numWorkers);
		ASSERT_EQ(pool.getNumWorkers(), numWorkers);
		const int rounds = 50;
		// Round r: each worker writes its slot, then (after the barrier) checks
		// that every slot holds round r; a second barrier keeps the next
		// round's writes from overtaking a slow reader.
		std::vector<std::atomic<int>> slots(static_cast<size_t>(numWorkers));
		std::atomic<int> runs(0), misses(0);
		auto task = [&](int worker)
		{
			runs++;
			for (int r = 1; r <= rounds; r++)
			{
				slots[size_t(worker)].store(r, std::memory_order_relaxed);
				pool.barrier();
				for (const std::atomic<int>& slot : slots)
					misses += slot.load(std::memory_order_relaxed) != r;
				pool.barrier();
			}
		};
		for (int run = 0; run < 3; run++)
			pool.run(task);
		EXPECT_EQ(runs.load(), 3 * numWorkers) << numWorkers;
		EXPECT_EQ(misses.load(), 0) << numWorkers;
	}
}
