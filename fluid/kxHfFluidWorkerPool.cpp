/*
 * Hands one job at a time to waiting threads and takes a share of the work itself. A run publishes
 * the job, the row count and the pending count under the mutex, wakes the threads, does block 0
 * and sleeps until the last thread reports. The job is only borrowed, which holds because run()
 * outlasts every block.
 */
#include "fluid/kxHfFluidWorkerPool.h"

#include "foundation/kxAssert.h"

kxHfFluidWorkerPool::kxHfFluidWorkerPool(int workers)
	: m_workers(workers), m_generation(0), m_pending(0), m_stopping(false), m_job(nullptr), m_rows(0)
{
	KX_ASSERT(workers >= 1);
	m_threads.reserve(size_t(workers - 1));
	for (int worker = 1; worker < workers; worker++)
		m_threads.emplace_back(&kxHfFluidWorkerPool::serve, this, worker);
}

kxHfFluidWorkerPool::~kxHfFluidWorkerPool()
{
	{
		std::lock_guard<std::mutex> lock(m_mutex);
		m_stopping = true;
	}
	m_start.notify_all();
	for (std::thread& thread : m_threads)
		thread.join();
}

void kxHfFluidWorkerPool::runBlock(int worker)
{
	// Widened so that rows * worker cannot overflow an int. 10 rows over 4 workers split at 2, 5
	// and 7.
	const long long rows = m_rows;
	const int first = int(rows * worker / m_workers);
	const int end = int(rows * (worker + 1) / m_workers);
	if (first < end)
		(*m_job)(worker, first, end);
}

void kxHfFluidWorkerPool::run(int rows, const Job& job)
{
	{
		std::lock_guard<std::mutex> lock(m_mutex);
		m_job = &job;
		m_rows = rows;
		m_pending = m_workers - 1;
		m_generation++;
	}
	m_start.notify_all();
	runBlock(0);
	std::unique_lock<std::mutex> lock(m_mutex);
	m_done.wait(lock, [this] { return m_pending == 0; });
	m_job = nullptr;
}

void kxHfFluidWorkerPool::serve(int worker)
{
	unsigned long served = 0;
	for (;;)
	{
		{
			std::unique_lock<std::mutex> lock(m_mutex);
			// Testing the generation lets a thread that was not yet waiting at the wake-up still
			// catch the run.
			m_start.wait(lock, [this, served] { return m_stopping || m_generation != served; });
			if (m_stopping)
				return;
			served = m_generation;
		}
		runBlock(worker);
		bool last;
		{
			std::lock_guard<std::mutex> lock(m_mutex);
			last = --m_pending == 0;
		}
		if (last)
			m_done.notify_one();
	}
}
