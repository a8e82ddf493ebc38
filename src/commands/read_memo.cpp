/*
 * Hashes a message's texts into a key and keeps results under it in a list ordered by last use. A
 * hit moves to the front and eviction takes from the back; both run under mutex_, which keeps the
 * list and bytes_ in step.
 */
#include "commands/read_memo.hpp"

#include <openssl/evp.h>

#include <memory>

namespace tarvion::app {

namespace {

size_t size_of(const ReadResult& r) { return r.html ? r.html->size() : 0; }

// The number hashed is 0 for an absent text, 1 for an empty one and 3 for "ab".
void add_part(EVP_MD_CTX* ctx, const std::string* text) {
  // A length before each part keeps "ab"+"c" apart from "a"+"bc", and absent from empty.
  uint64_t n = text ? text->size() + 1 : 0;
  EVP_DigestUpdate(ctx, &n, sizeof n);
  if (text) EVP_DigestUpdate(ctx, text->data(), text->size());
}

}  // namespace

ReadMemo::Key ReadMemo::key_of(const MessageDetail& received) {
  Key key{};
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  unsigned int len = 0;
  if (!ctx || !EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr)) return key;
  add_part(ctx.get(), received.html ? &*received.html : nullptr);
  add_part(ctx.get(), received.text ? &*received.text : nullptr);
  add_part(ctx.get(), &received.subject);
  EVP_DigestFinal_ex(ctx.get(), key.data(), &len);
  return key;
}

std::optional<ReadResult> ReadMemo::find(const Key& key) {
  std::lock_guard lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->key != key) continue;
    // splice relinks the node without copying the result.
    entries_.splice(entries_.begin(), entries_, it);
    return entries_.front().result;
  }
  return std::nullopt;
}

void ReadMemo::keep(const Key& key, ReadResult result) {
  // A result above the limit would push out every entry, itself included.
  if (size_of(result) > kMaxBytes) return;
  std::lock_guard lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->key != key) continue;
    bytes_ -= size_of(it->result);
    entries_.erase(it);
    break;
  }
  // The size is taken before the move below empties the result.
  bytes_ += size_of(result);
  entries_.push_front({key, std::move(result)});
  while (entries_.size() > kMaxEntries || bytes_ > kMaxBytes) {
    bytes_ -= size_of(entries_.back().result);
    entries_.pop_back();
  }
}

}  // namespace tarvion::app
