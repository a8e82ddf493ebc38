// The default-mail-program status and the queue of mail links waiting for the front
// end. This desktop offers no way to check or change the mail-link handler, so the
// status always says "not supported" and nothing ever adds a link to the queue.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarvion::app {

struct DefaultMailStatus {
  bool podporovane = false;
  bool je_tarvion = false;
  std::string aplikacia;
  std::string cesta;
  std::string tato_cesta;
};

nlohmann::ordered_json to_json(const DefaultMailStatus& s);

DefaultMailStatus default_mail_status();

// "mailto:" links in the order they arrived.
class MailtoFronta {
 public:
  void push(std::string link);
  // Everything waiting; the queue is empty afterwards.
  std::vector<std::string> take_all();

 private:
  std::mutex mutex_;
  std::vector<std::string> links_;
};

}  // namespace tarvion::app
