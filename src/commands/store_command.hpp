// The frame every command on the store shares: the store of the call (or, when setup has
// none, the text it answers instead), and a core result turned into the answer: the
// value written by its record's JSON writer, or the error's text with its kind beside it.
#pragma once

#include <expected>
#include <functional>
#include <string_view>
#include <utility>

#include "app.hpp"
#include "dispatch.hpp"
#include "base/core_error.hpp"
#include "base/json_write.hpp"
#include "profile/profile_store.hpp"
#include "store/store.hpp"

namespace tarvion::app {

using StoreHandler = std::function<Answer(Invocation&, const Store&)>;

// `work` with the call's store; without a store its failure is the answer.
inline Handler with_store(StoreHandler work) {
  return [work = std::move(work)](Invocation& inv) -> Answer {
    auto store = inv.app.store();
    if (!store) return std::unexpected(store.error());
    return work(inv, *store);
  };
}

// A core value as its JSON, or the error.
template <class T>
Answer value_answer(const Result<T>& r) {
  if (!r) return failed(r.error());
  return json::to_value(*r);
}
// A core operation that answers nothing: null, or the error.
inline Answer value_answer(const Status& r) {
  if (!r) return failed(r.error());
  return Json(nullptr);
}

// An argument read as Args::required reads it (the settings document's and the settings
// sync's commands).
template <class T>
std::expected<T, Failure> plain_arg(const Args& args, std::string_view key) {
  return args.required<T>(key);
}

}  // namespace tarvion::app
