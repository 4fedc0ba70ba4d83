#pragma once
// A small pool of threads for blocking host work (mod imports). Tasks run in
// the order submitted, several at once; the pool never blocks its caller.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrum::host {

class BlockingPool {
 public:
  explicit BlockingPool(unsigned threads = 4);
  ~BlockingPool();
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  // False when the task could not be queued (the pool is stopping or no
  // worker could be started).
  bool submit(std::function<void()> task);

 private:
  void workerLoop();
  bool ensureWorkerLocked();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  std::vector<std::thread> workers_;
  unsigned maxThreads_;
  unsigned idle_ = 0;
  bool stopping_ = false;
};

}  // namespace kestrum::host
