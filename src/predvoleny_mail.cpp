/*
 * Writes the default-mail status as JSON and keeps pending links in a vector whose mutex push and
 * take_all share.
 */
#include "predvoleny_mail.hpp"

namespace tarvion::app {

nlohmann::ordered_json to_json(const DefaultMailStatus& s) {
  nlohmann::ordered_json j;
  j["podporovane"] = s.podporovane;
  j["je_tarvion"] = s.je_tarvion;
  j["aplikacia"] = s.aplikacia;
  j["cesta"] = s.cesta;
  j["tato_cesta"] = s.tato_cesta;
  return j;
}

DefaultMailStatus default_mail_status() { return {}; }

void MailtoFronta::push(std::string link) {
  std::lock_guard lock(mutex_);
  links_.push_back(std::move(link));
}

std::vector<std::string> MailtoFronta::take_all() {
  // Swapping under the lock puts each link in exactly one batch.
  std::lock_guard lock(mutex_);
  return std::exchange(links_, {});
}

}  // namespace tarvion::app
