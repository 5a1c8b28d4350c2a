#ifndef KX_HF_FLUID_WORKER_POOL_H
#define KX_HF_FLUID_WORKER_POOL_H

// A small pool of threads that runs one job over the rows of a grid, split
// into contiguous blocks, one block per worker. The calling thread is worker
// 0 and takes the first block; run() returns when every block is done, so
// whatever a block wrote is visible to the caller and to the next run.
//
// A job must give the same results however the rows are split: each row's
// writes may depend only on values no other row of the same run writes.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class kxHfFluidWorkerPool
{
public:
	// job(worker, firstRow, endRow) handles rows firstRow ... endRow - 1.
	typedef std::function<void(int worker, int firstRow, int endRow)> Job;

	// workers >= 1: workers - 1 threads are started.
	explicit kxHfFluidWorkerPool(int workers);
	~kxHfFluidWorkerPool();
	kxHfFluidWorkerPool(const kxHfFluidWorkerPool&) = delete;
	kxHfFluidWorkerPool& operator=(const kxHfFluidWorkerPool&) = delete;

	int getWorkerCount() const { return m_workers; }

	// Runs job over rows 0 ... rows - 1 and waits for all blocks. Worker w
	// gets rows [rows * w / n, rows * (w + 1) / n) of n workers; a block may
	// be empty.
	void run(int rows, const Job& job);

private:
	void serve(int worker);
	void runBlock(int worker);

	const int m_workers;
	std::vector<std::thread> m_threads;
	std::mutex m_mutex;
	std::condition_variable m_start;
	std::condition_variable m_done;
	// Bumped for every run; a thread runs its block once per value.
	unsigned long m_generation;
	int m_pending;  // blocks of the current run not yet done
	bool m_stopping;
	const Job* m_job;
	int m_rows;
};

#endif
