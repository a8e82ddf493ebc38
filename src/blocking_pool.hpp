// The pool that runs asynchronous commands and their blocking work (database, IMAP,
// SMTP, HTTP). It grows on demand: a task never waits for another to finish, so one
// slow server cannot stall other calls. Idle workers leave after a while.
//
// At the program's exit the pool is shut down before the store closes: what has not
// started is dropped, nothing new starts, and the running tasks are given a grace time
// to end. A task still running after it finds the store closed (its writes fail).
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace tarvion::app {

class BlockingPool {
 public:
  BlockingPool();
  // Runs `task` on a worker; a task that throws is the caller's to catch. false when
  // no worker thread could be started or the pool is shut down (the task is dropped
  // unrun).
  bool submit(std::function<void()> task);

  // Drops the tasks not yet started, refuses new ones and waits up to `grace` for the
  // running ones. true when every worker has ended.
  bool shutdown(std::chrono::milliseconds grace);

  struct State;

 private:
  // Shared with the detached workers, so a worker never outlives what it uses.
  std::shared_ptr<State> state_;
};

}  // namespace tarvion::app
