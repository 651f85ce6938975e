// Work spread over a few threads: tasks pulled in order by the caller and by
// helper threads, all done before the call returns. A task is told which of
// the threads runs it (0 = the caller), so it can use that thread's own
// scratch state. The helpers are either started for the one call, or the
// workers of a TaskPool that a page keeps for its whole run, so that the
// threads a page uses stay within its thread count.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace vemra::platform {

// The most threads a job spreads its pages over.
inline constexpr int kMaxThreads = 8;

// The threads that runTasks and task pools have started, and the most of them
// that ran at once: every such thread starts through startThread, which
// counts it, so that a test can tell how many threads a page used.
struct ThreadCounts {
  std::atomic<long> started{0};
  std::atomic<long> running{0};
  std::atomic<long> most{0};
};
inline ThreadCounts& threadCounts() {
  static ThreadCounts counts;
  return counts;
}

// Starts a thread that runs f, counted in threadCounts() from before it starts
// until f returns.
template <typename F>
std::jthread startThread(F f) {
  ThreadCounts& counts = threadCounts();
  const long now = ++counts.running;
  for (long most = counts.most; now > most && !counts.most.compare_exchange_weak(most, now);) {
  }
  try {
    std::jthread thread([f = std::move(f), &counts]() mutable {
      f();
      --counts.running;
    });
    ++counts.started;
    return thread;
  } catch (...) {
    --counts.running;
    throw;
  }
}

// The threads a page is spread over: VEMRA_THREADS when it names 1 ..
// kMaxThreads, else the machine's hardware threads held to that range.
inline int defaultThreads() {
  if (const char* wanted = std::getenv("VEMRA_THREADS"); wanted != nullptr && *wanted != 0) {
    char* end = nullptr;
    const long n = std::strtol(wanted, &end, 10);
    if (*end == 0 && n >= 1 && n <= kMaxThreads) return static_cast<int>(n);
  }
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMaxThreads);
}

// Threads - 1 workers that run the tasks of every batch handed to the pool, in
// the order the batches came. The thread that hands in a batch takes its
// tasks too, and a thread that waits for a posted job runs queued tasks
// meanwhile, so no batch ever waits for a worker that is busy elsewhere and
// the pool never needs more threads than it has. Workers start on first use;
// one that cannot be started leaves the work to the others and the caller.
class TaskPool {
  // A run of tasks: the next index to hand out and the tasks not yet done.
  struct Batch {
    Batch(std::function<void(int, int)> c, int n) : call(std::move(c)), count(n), left(n) {}
    std::function<void(int, int)> call;
    int count = 0;
    int next = 0;
    int left = 0;
    std::exception_ptr failure;
    std::function<void()> own;  // a posted job
  };

 public:
  explicit TaskPool(int threads) : threads_(std::clamp(threads, 1, kMaxThreads)) {}
  ~TaskPool() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    workers_.clear();  // joins
  }
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // The threads the pool's work runs on: the caller and its workers.
  int threads() const { return threads_; }

  // Runs task(index, thread) for every index in [0, count); returns when all
  // have run, rethrowing the first exception a task threw. thread is 0 on the
  // thread that calls, 1 .. threads - 1 on the workers.
  template <typename Task>
  void run(int count, const Task& task) {
    if (count <= 0) return;
    if (threads_ <= 1 || count == 1) {
      for (int i = 0; i < count; ++i) task(i, threadIndex());
      return;
    }
    const auto call = [&task](int index, int thread) { task(index, thread); };
    Batch batch{call, count};
    enqueue(batch);
    // The caller takes this batch's tasks only, so that its own state stays
    // its own while others may be queued.
    for (;;) {
      std::unique_lock lock(mutex_);
      if (batch.next >= batch.count) {
        dequeue(batch);
        done_.wait(lock, [&] { return batch.left == 0; });
        break;
      }
      const int index = batch.next++;
      lock.unlock();
      runOne(batch, index, threadIndex());
    }
    if (batch.failure) std::rethrow_exception(batch.failure);
  }

  // A job started on a worker and waited for with wait() (its destructor
  // waits too); on a pool of one thread it runs at once on the caller.
  class Job {
   public:
    Job() = default;
    Job(Job&&) = default;
    Job& operator=(Job&& other) {
      finish();
      pool_ = other.pool_;
      batch_ = std::move(other.batch_);
      return *this;
    }
    ~Job() { finish(); }
    bool valid() const { return batch_ != nullptr; }

   private:
    friend class TaskPool;
    void finish() {
      if (!batch_) return;
      try {
        pool_->wait(*this);
      } catch (...) {  // nobody is left to hear of it
      }
    }
    TaskPool* pool_ = nullptr;
    std::unique_ptr<Batch> batch_;
  };
  Job post(std::function<void()> job) {
    Job posted;
    posted.pool_ = this;
    posted.batch_ = std::make_unique<Batch>(nullptr, 1);
    Batch& batch = *posted.batch_;
    batch.own = std::move(job);
    batch.call = [&batch](int, int) { batch.own(); };
    if (threads_ <= 1) {
      batch.next = 1;
      runOne(batch, 0, threadIndex());
      return posted;
    }
    enqueue(batch);
    return posted;
  }
  // Waits for a posted job, running queued tasks meanwhile; rethrows what the
  // job threw. The job is spent afterwards.
  void wait(Job& job) {
    if (!job.batch_) return;
    Batch& batch = *job.batch_;
    for (;;) {
      std::unique_lock lock(mutex_);
      if (batch.left == 0) break;
      Batch* other = claimable();
      if (other == nullptr) {
        done_.wait(lock, [&] { return batch.left == 0 || claimable() != nullptr; });
        continue;
      }
      const int index = other->next++;
      if (other->next >= other->count) dequeue(*other);
      lock.unlock();
      runOne(*other, index, threadIndex());
    }
    const std::exception_ptr failure = batch.failure;
    job.batch_.reset();
    if (failure) std::rethrow_exception(failure);
  }

 private:

  // This thread's index: 0 unless it is one of this pool's workers.
  int threadIndex() const {
    const WorkerOf& me = workerOf();
    return me.pool == this ? me.index : 0;
  }

  void enqueue(Batch& batch) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(&batch);
    }
    startWorkers();
    wake_.notify_all();
    done_.notify_all();  // a waiting caller may help with it
  }
  // Called with the lock held.
  void dequeue(Batch& batch) {
    const auto at = std::find(queue_.begin(), queue_.end(), &batch);
    if (at != queue_.end()) queue_.erase(at);
  }
  // The first queued batch with a task left; called with the lock held.
  Batch* claimable() {
    for (Batch* b : queue_) {
      if (b->next < b->count) return b;
    }
    return nullptr;
  }
  void runOne(Batch& batch, int index, int thread) {
    std::exception_ptr failure;
    try {
      batch.call(index, thread);
    } catch (...) {
      failure = std::current_exception();
    }
    std::lock_guard lock(mutex_);
    if (failure && !batch.failure) batch.failure = failure;
    if (--batch.left == 0) done_.notify_all();
  }
  void startWorkers() {
    std::lock_guard lock(startMutex_);
    if (started_) return;
    started_ = true;
    for (int t = 1; t < threads_; ++t) {
      try {
        workers_.push_back(startThread([this, t] { work(t); }));
      } catch (const std::system_error&) {
        break;  // the caller and the workers already there do the work
      }
    }
  }
  void work(int thread) {
    workerOf() = {this, thread};
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || claimable() != nullptr; });
      if (stopping_) return;
      Batch& batch = *claimable();
      const int index = batch.next++;
      if (batch.next >= batch.count) dequeue(batch);
      lock.unlock();
      runOne(batch, index, thread);
      lock.lock();
    }
  }
  struct WorkerOf {
    const TaskPool* pool = nullptr;
    int index = 0;
  };
  static WorkerOf& workerOf() {
    thread_local WorkerOf me;
    return me;
  }

  const int threads_;
  std::mutex mutex_;
  std::condition_variable wake_;  // workers: a batch came, or the pool stops
  std::condition_variable done_;  // callers: a task ended, or a batch came
  std::deque<Batch*> queue_;
  bool stopping_ = false;
  std::mutex startMutex_;
  bool started_ = false;
  std::vector<std::jthread> workers_;
};

// Where a run of tasks goes: a page's pool, or up to `threads` threads
// started for the one call (a caller without a pool).
struct TaskThreads {
  TaskThreads(int count) : threads(count) {}  // NOLINT: a thread count is a place to run
  TaskThreads(TaskPool& p) : pool(&p), threads(p.threads()) {}  // NOLINT
  TaskPool* pool = nullptr;
  int threads = 1;
};

// Runs task(index, thread) once for every index in [0, count) and returns
// when all have run. With one thread the caller runs them in index order.
template <typename Task>
void runTasks(TaskThreads where, int count, const Task& task) {
  if (where.pool != nullptr) {
    where.pool->run(count, task);
    return;
  }
  const int helpers = std::min(std::clamp(where.threads, 1, kMaxThreads), count) - 1;
  if (helpers <= 0) {
    for (int i = 0; i < count; ++i) task(i, 0);
    return;
  }
  std::atomic<int> next{0};
  const auto pull = [&](int thread) {
    for (int i = next.fetch_add(1, std::memory_order_relaxed); i < count;
         i = next.fetch_add(1, std::memory_order_relaxed)) {
      task(i, thread);
    }
  };
  std::vector<std::jthread> workers;
  workers.reserve(static_cast<std::size_t>(helpers));
  for (int t = 1; t <= helpers; ++t) workers.push_back(startThread([&pull, t] { pull(t); }));
  pull(0);
}

}  // namespace vemra::platform
