/*
 * Posts tasks to sleeping threads and waits for their completion. runTask stores the task under
 * m_mutex and raises m_generation; each workerLoop sees the new number, copies the task, runs it
 * unlocked and decrements m_numBusy, and the last one signals m_done. barrier uses two atomics
 * instead of the mutex.
 */
#include "dynamics/kxWorkerPool.h"

#include <new>

#include "foundation/kxAlignedAllocator.h"

namespace
{
// Spins before a waiting worker starts yielding its core: a barrier inside
// a solver iteration is usually passed within microseconds.
const int kSpinsBeforeYield = 2000;
}  // namespace

kxWorkerPool::kxWorkerPool(int numWorkers)
	: m_numWorkers(numWorkers < 1 ? 1 : numWorkers),
	  m_generation(0),
	  m_stopping(false),
	  m_function(nullptr),
	  m_task(nullptr),
	  m_numBusy(0),
	  m_barrierArrived(0),
	  m_barrierPhase(0)
{
	// The thread objects live in aligned blocks like every engine object.
	for (int worker = 1; worker < m_numWorkers; worker++)
		m_threads.push_back(new (kxAlignedAlloc(sizeof(std::thread), 16))
								std::thread(&kxWorkerPool::workerLoop, this, worker));
}

kxWorkerPool::~kxWorkerPool()
{
	{
		std::lock_guard<std::mutex> lock(m_mutex);
		m_stopping = true;
		// Sleeping workers test only the generation, so without this step they would not wake and
		// join would hang.
		m_generation++;
	}
	m_wake.notify_all();
	for (int i = 0; i < m_threads.size(); i++)
	{
		m_threads[i]->join();
		m_threads[i]->~thread();
		kxAlignedFree(m_threads[i]);
	}
}

void kxWorkerPool::runTask(TaskFunction function, void* task)
{
	if (m_numWorkers == 1)
	{
		function(task, 0);
		return;
	}
	{
		std::lock_guard<std::mutex> lock(m_mutex);
		m_function = function;
		m_task = task;
		m_numBusy = m_numWorkers - 1;
		m_generation++;
	}
	m_wake.notify_all();
	function(task, 0);
	std::unique_lock<std::mutex> lock(m_mutex);
	// The caller's task is held by pointer and must outlive every worker's use of it.
	m_done.wait(lock, [this] { return m_numBusy == 0; });
}

void kxWorkerPool::workerLoop(int worker)
{
	// Equals the initial m_generation, so a thread starting after the first post sees 1 != 0 and
	// still runs that task.
	unsigned seen = 0;
	for (;;)
	{
		TaskFunction function;
		void* task;
		{
			std::unique_lock<std::mutex> lock(m_mutex);
			m_wake.wait(lock, [this, seen] { return m_generation != seen; });
			seen = m_generation;
			if (m_stopping)
				return;
			function = m_function;
			task = m_task;
		}
		function(task, worker);
		bool last;
		{
			std::lock_guard<std::mutex> lock(m_mutex);
			last = --m_numBusy == 0;
		}
		if (last)
			m_done.notify_one();
	}
}

void kxWorkerPool::barrier()
{
	if (m_numWorkers == 1)
		return;
	const unsigned phase = m_barrierPhase.load(std::memory_order_acquire);
	if (m_barrierArrived.fetch_add(1, std::memory_order_acq_rel) == m_numWorkers - 1)
	{
		// Cleared before the phase is published, since a released worker may enter the next
		// barrier at once. With 4 workers, the one whose fetch_add returned 3 gets here.
		m_barrierArrived.store(0, std::memory_order_relaxed);
		m_barrierPhase.store(phase + 1, std::memory_order_release);
		return;
	}
	for (int spins = 0; m_barrierPhase.load(std::memory_order_acquire) == phase; spins++)
		if (spins >= kSpinsBeforeYield)
			std::this_thread::yield();
}
