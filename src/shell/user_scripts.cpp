#include "shell/user_scripts.hpp"

#include "dispatch.hpp"

namespace tarvion::shell {

std::string foreign_page_answer() { return app::answer_text(std::unexpected(app::failure_from(ErrorId::ForeignPage))); }

std::string bridge_relay_script() {
  std::string script = kBridgeRelayTemplate;
  const std::string mark = kRefusalMark;
  // The answer as a JSON string is a JavaScript string literal too.
  script.replace(script.find(mark), mark.size(), json::Value(foreign_page_answer()).dump());
  return script;
}

}  // namespace tarvion::shell
