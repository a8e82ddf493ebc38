// The door of the browser mode's HTTP server: what happens to a connection before and
// between its requests.
//
// The server library gives every connection a worker thread from its first byte on, so a
// few dozen connections that send their head one byte at a time hold every worker and the
// page's own calls wait behind them. Here one gate thread watches every connection that is
// waiting for a request head (new ones, and kept-alive ones between requests):
//
//   - a head must be complete within kHeadDeadline of the connection starting to wait for
//     it, and at most kHeadLimit long (408 / 431, or a silent close when nothing came);
//   - a complete head is judged before any byte of its body is read; a refusal is answered
//     from the gate, the rest of the request is read over for a moment and the connection
//     closed, so neither a request without the token nor an oversized body costs memory;
//   - only a head that passed goes to a worker, which serves that one request through the
//     library and hands the connection back to the gate.
//
// Workers are thus held only by requests that passed the checks; waiting connections cost
// a file descriptor and a few bytes each. Beyond kGateMax waiting connections the one that
// has waited longest is closed.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include "shell/request_head.hpp"

namespace tarvion::shell {

inline constexpr auto kHeadDeadline = std::chrono::seconds(5);
inline constexpr auto kIoTimeout = std::chrono::seconds(5);
inline constexpr std::size_t kGateMax = 512;

class Door : public httplib::Server {
 public:
  // The verdict on a complete head; status 0 lets the request in.
  using Judge = std::function<Refusal(const RequestHead&)>;
  Door(Judge judge, std::size_t workers);
  ~Door() override;
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  // After a bind: the library listens with a backlog of 5, so a burst of connections
  // (other programs' included) would leave the page's next one waiting for the kernel's
  // SYN retry, a second or more. The listening socket takes the system's maximum instead.
  void widen_backlog();
  // After stop() and the end of listen_after_bind(): closes every waiting connection and
  // joins the gate and the workers.
  void close_door();

  struct Conn;
  struct State;

 private:
  // The library calls this for every accepted connection (on its accepting thread, as
  // our task queue runs each task at once): the connection goes to the gate.
  bool process_and_close_socket(socket_t sock) override;
  void serve(std::unique_ptr<Conn> conn);

  std::unique_ptr<State> state_;
};

}  // namespace tarvion::shell
