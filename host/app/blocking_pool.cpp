/*
 * Runs queued tasks on threads that are started on demand, up to a fixed maximum. One mutex guards
 * the queue, the idle count and the stop flag. Destruction refuses new tasks but waits until the
 * workers have emptied the queue.
 */
#include "host/app/blocking_pool.h"

#include <system_error>

namespace kestrum::host {

BlockingPool::BlockingPool(unsigned threads) : maxThreads_(threads == 0 ? 1 : threads) {}

BlockingPool::~BlockingPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& worker : workers_) worker.join();
}

bool BlockingPool::ensureWorkerLocked() {
  if (idle_ > tasks_.size() || workers_.size() >= maxThreads_) return !workers_.empty();
  try {
    workers_.emplace_back([this] { workerLoop(); });
  } catch (const std::system_error&) {
    return !workers_.empty();
  }
  return true;
}

bool BlockingPool::submit(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    tasks_.push_back(std::move(task));
    if (!ensureWorkerLocked()) {
      // Reached only when no worker exists; the lock is still held, so the last entry is this
      // task.
      tasks_.pop_back();
      return false;
    }
  }
  wake_.notify_one();
  return true;
}

void BlockingPool::workerLoop() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      ++idle_;
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      --idle_;
      if (tasks_.empty()) return;  // stopping
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // Runs unlocked, so other workers can take tasks meanwhile.
    task();
  }
}

}  // namespace kestrum::host
