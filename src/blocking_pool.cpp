#include "blocking_pool.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace tarvion::app {

struct BlockingPool::State {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> tasks;
  int idle = 0;
};

namespace {

constexpr auto kIdleLifetime = std::chrono::seconds(30);

void worker(std::shared_ptr<BlockingPool::State> st) {
  std::unique_lock lock(st->mutex);
  for (;;) {
    ++st->idle;
    bool got = st->wake.wait_for(lock, kIdleLifetime, [&] { return !st->tasks.empty(); });
    --st->idle;
    if (!got) return;
    auto task = std::move(st->tasks.front());
    st->tasks.pop_front();
    lock.unlock();
    task();
    lock.lock();
  }
}

}  // namespace

BlockingPool::BlockingPool() : state_(std::make_shared<State>()) {}

bool BlockingPool::submit(std::function<void()> task) {
  bool spawn;
  {
    std::lock_guard lock(state_->mutex);
    state_->tasks.push_back(std::move(task));
    spawn = static_cast<int>(state_->tasks.size()) > state_->idle;
  }
  if (!spawn) {
    state_->wake.notify_one();
    return true;
  }
  try {
    std::thread(worker, state_).detach();
    return true;
  } catch (const std::system_error&) {
    std::lock_guard lock(state_->mutex);
    if (state_->idle > 0) return true;  // a worker that came free will take it
    state_->tasks.pop_back();
    return false;
  }
}

}  // namespace tarvion::app
