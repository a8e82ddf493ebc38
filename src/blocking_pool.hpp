// The pool that runs asynchronous commands and their blocking work (database, IMAP,
// SMTP, HTTP). It grows on demand: a task never waits for another to finish, so one
// slow server cannot stall other calls. Idle workers leave after a while.
#pragma once

#include <functional>
#include <memory>

namespace tarvion::app {

class BlockingPool {
 public:
  BlockingPool();
  // Runs `task` on a worker; a task that throws is the caller's to catch. false when
  // no worker thread could be started (the task is dropped unrun).
  bool submit(std::function<void()> task);

  struct State;

 private:
  // Shared with the detached workers, so a worker never outlives what it uses.
  std::shared_ptr<State> state_;
};

}  // namespace tarvion::app
