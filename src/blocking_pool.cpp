#include "blocking_pool.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace tarvion::app {

struct BlockingPool::State {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable ended;  // a worker left
  std::deque<std::function<void()>> tasks;
  int idle = 0;
  int workers = 0;  // started and not yet left
  bool closed = false;
};

namespace {

constexpr auto kIdleLifetime = std::chrono::seconds(30);

void worker(std::shared_ptr<BlockingPool::State> st) {
  std::unique_lock lock(st->mutex);
  for (;;) {
    ++st->idle;
    bool got = st->wake.wait_for(lock, kIdleLifetime, [&] { return !st->tasks.empty() || st->closed; });
    --st->idle;
    if (!got || st->closed) break;
    auto task = std::move(st->tasks.front());
    st->tasks.pop_front();
    lock.unlock();
    task();
    task = nullptr;  // what the task holds goes before the pool counts this worker gone
    lock.lock();
  }
  --st->workers;
  st->ended.notify_all();
}

}  // namespace

BlockingPool::BlockingPool() : state_(std::make_shared<State>()) {}

bool BlockingPool::submit(std::function<void()> task) {
  bool spawn;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->closed) return false;
    state_->tasks.push_back(std::move(task));
    spawn = static_cast<int>(state_->tasks.size()) > state_->idle;
    if (spawn) ++state_->workers;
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
    --state_->workers;
    if (state_->idle > 0) return true;  // a worker that came free will take it
    if (!state_->tasks.empty()) state_->tasks.pop_back();  // unless shutdown dropped it
    return false;
  }
}

bool BlockingPool::shutdown(std::chrono::milliseconds grace) {
  std::deque<std::function<void()>> dropped;
  std::unique_lock lock(state_->mutex);
  state_->closed = true;
  dropped.swap(state_->tasks);
  state_->wake.notify_all();
  bool all = state_->ended.wait_for(lock, grace, [&] { return state_->workers == 0; });
  lock.unlock();
  return all;  // the dropped tasks go here, outside the lock
}

}  // namespace tarvion::app
