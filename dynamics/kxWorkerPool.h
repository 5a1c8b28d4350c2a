#ifndef KX_WORKER_POOL_H
#define KX_WORKER_POOL_H

// A fixed set of worker threads that run one task at a time together: run()
// hands the same task to every worker (the calling thread is worker 0) and
// returns when all of them have finished it; inside a task, barrier() holds
// each worker until all have reached it. With one worker there is no thread
// and run() calls the task directly. Between tasks the threads sleep. A pool
// is used by one thread at a time, and tasks must not allocate from the
// engine's allocator, which is not thread-safe.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "foundation/kxAlignedObjectArray.h"

class kxWorkerPool
{
public:
	KX_DECLARE_ALIGNED_ALLOCATOR()

	// numWorkers >= 1, the calling thread included.
	explicit kxWorkerPool(int numWorkers);
	~kxWorkerPool();
	kxWorkerPool(const kxWorkerPool&) = delete;
	kxWorkerPool& operator=(const kxWorkerPool&) = delete;

	int getNumWorkers() const { return m_numWorkers; }

	// task(worker) on every worker 0 .. getNumWorkers() - 1 at once.
	template <class Task>
	void run(Task& task)
	{
		runTask(&callTask<Task>, &task);
	}
	// Within a task: returns once every worker has called it.
	void barrier();

private:
	typedef void (*TaskFunction)(void* task, int worker);
	template <class Task>
	static void callTask(void* task, int worker)
	{
		(*static_cast<Task*>(task))(worker);
	}
	void runTask(TaskFunction function, void* task);
	void workerLoop(int worker);

	int m_numWorkers;
	kxAlignedObjectArray<std::thread*> m_threads;
	std::mutex m_mutex;
	std::condition_variable m_wake;
	std::condition_variable m_done;
	// Incremented for every task (and once more to stop); a sleeping worker
	// wakes when it changes.
	unsigned m_generation;
	bool m_stopping;
	TaskFunction m_function;
	void* m_task;
	int m_numBusy;
	// Sense-reversing barrier: the last worker to arrive flips the phase.
	std::atomic<int> m_barrierArrived;
	std::atomic<unsigned> m_barrierPhase;
};

#endif
