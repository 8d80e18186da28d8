#include "lib/store_release.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

namespace nc::napi {
namespace {

// Below this a store frees in well under the time a handover costs the caller.
constexpr std::size_t hand_over_from = std::size_t{256} << 10;
// Below this even a store built on another thread is freed by the caller: the handover
// would cost as much.
constexpr std::size_t hand_over_small_from = std::size_t{16} << 10;
// Stores waiting beyond this are freed by the caller: the memory given back must not
// fall behind a loop that makes and drops large documents faster than one thread frees
// them.
constexpr std::size_t most_waiting = std::size_t{1} << 30;

struct ReleaseQueue {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<DocumentStore> stores;
  std::size_t waiting_bytes = 0;  // in the queue or being freed
  bool running = false;
  bool failed = false;  // the thread could not start: free at once

  void run() {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return !stores.empty(); });
      std::deque<DocumentStore> batch = std::exchange(stores, {});
      const std::size_t taken = waiting_bytes;
      lock.unlock();
      batch.clear();
      lock.lock();
      waiting_bytes -= taken;
    }
  }
};

// Never destroyed: the thread may still be freeing while the process exits, and a
// worker's exit must not wait for it.
ReleaseQueue& queue() {
  static ReleaseQueue* q = new ReleaseQueue;
  return *q;
}

}  // namespace

void release_store(DocumentStore& store, bool small) noexcept {
  const std::size_t bytes = store.memory_estimate();
  if (bytes >= (small ? hand_over_small_from : hand_over_from)) {
    ReleaseQueue& q = queue();
    std::unique_lock lock(q.mutex);
    if (!q.failed && q.waiting_bytes + bytes <= most_waiting) {
      try {
        if (!q.running) {
          std::thread([&q] { q.run(); }).detach();
          q.running = true;
        }
        const bool was_empty = q.stores.empty();
        q.stores.push_back(std::move(store));
        q.waiting_bytes += bytes;
        lock.unlock();
        if (was_empty) q.wake.notify_one();
        return;
      } catch (...) {
        // No thread or no room in the queue: freed here, as small stores are.
        if (!q.running) q.failed = true;
      }
    }
  }
  const DocumentStore freed = std::move(store);
}

}  // namespace nc::napi
