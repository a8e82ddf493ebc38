// The floor of the IMAP benchmarks: commands written by hand over one TLS connection, each
// reply read to its tagged completion with no parsing, so what it costs is Dovecot, the
// network and TLS and nothing of ours.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench_util.hpp"
#include "tls/net_socket.hpp"
#include "tls/tls_config.hpp"
#include "tls/tls_stream.hpp"

namespace tarvion::bench {

class RawImap {
 public:
  // Connects and reads the greeting; exits the bench on failure. `config` is built by the
  // caller beforehand: building it is not part of any floor.
  RawImap(const std::string& host, uint16_t port, const TlsConfig& config) {
    auto t = Clock::now();
    auto sock = tcp_connect(host, port);
    if (!sock) std::fprintf(stderr, "raw connect: %s\n", sock.error().text.c_str()), std::exit(1);
    connect_ms = ms_since(t);
    t = Clock::now();
    auto tls = TlsStream::connect(std::move(*sock), config, host);
    if (!tls) std::fprintf(stderr, "raw TLS: %s\n", tls.error().text.c_str()), std::exit(1);
    tls_.emplace(std::move(*tls));
    until("\r\n");
    tls_ms = ms_since(t);
  }

  // Sends "TAG COMMAND" and reads up to the end of the tagged line; answers the
  // milliseconds and leaves the reply in reply().
  double command(std::string_view tag, std::string_view text) {
    auto t = Clock::now();
    (void)tls_->write_all(std::string(tag) + " " + std::string(text) + "\r\n");
    // The CR LF in front lets a tagged line that comes first be found like any other.
    acc_ = "\r\n";
    start_ = t;
    reads_.clear();
    const std::string tagged = "\r\n" + std::string(tag) + " ";
    std::size_t at = std::string::npos, from = 0;
    for (;;) {
      if (at == std::string::npos) {
        at = acc_.find(tagged, from);
        from = acc_.size() > tagged.size() ? acc_.size() - tagged.size() : 0;
      }
      if (at != std::string::npos && acc_.find("\r\n", at + 2) != std::string::npos) break;
      if (!read_more()) break;
    }
    tagged_at_ = at;
    return ms_since(t);
  }
  const std::string& reply() const { return acc_; }

  // Milliseconds from the last command's start until its first bytes came, and the reads it took.
  double first_read_ms() const { return reads_.empty() ? 0 : reads_.front().second; }
  std::size_t read_count() const { return reads_.size(); }

  // Milliseconds from the last command's start until every byte before its tagged line had
  // come: for a FETCH of one message, when its literal was complete.
  double before_tagged_ms() const {
    for (const auto& [size, ms] : reads_)
      if (tagged_at_ != std::string::npos && size >= tagged_at_) return ms;
    return reads_.empty() ? 0 : reads_.back().second;
  }

  double connect_ms = 0, tls_ms = 0;

 private:
  bool read_more() {
    auto n = tls_->read(buf_);
    if (!n || *n == 0) return false;
    acc_.append(reinterpret_cast<char*>(buf_), *n);
    reads_.emplace_back(acc_.size(), ms_since(start_));
    return true;
  }
  void until(const std::string& tail) {
    while (acc_.find(tail) == std::string::npos)
      if (!read_more()) return;
  }

  std::optional<TlsStream> tls_;
  std::string acc_;
  Clock::time_point start_;
  std::vector<std::pair<std::size_t, double>> reads_;  // the reply's size after each read, and when
  std::size_t tagged_at_ = std::string::npos;
  uint8_t buf_[65536];
};

}  // namespace tarvion::bench
