/*
 * Words one failed step for the user and folds a whole pass into one result, in which any total
 * above zero outweighs the failures.
 */
#include "guard/pass_failure.hpp"

#include "base/ascii.hpp"
#include "tls/tls_failure.hpp"

namespace tarvion {

std::string pass_failure_text(const PassFailure& f) {
  std::string out = shown_error(f.error).text;
  if (!f.where.empty()) out += " (" + f.where + ")";
  return out;
}

Result<uint64_t> total_or_errors(uint64_t total, const std::vector<PassFailure>& errors) {
  if (total > 0 || errors.empty()) return total;
  std::vector<std::string> texts;
  texts.reserve(errors.size());
  for (const PassFailure& f : errors) texts.push_back(pass_failure_text(f));
  CoreError first = errors.front().error;
  // The joined error carries the id shown_error gives, matching the first text.
  first.id = shown_error(first).id;
  return fail(joined_error(first, join_texts(texts, "; ")));
}

}  // namespace tarvion
