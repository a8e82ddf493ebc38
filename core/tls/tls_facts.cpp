#include "tls/tls_facts.hpp"

#include <map>
#include <mutex>

namespace tarvion {

namespace {

struct FactsMap {
  std::mutex mutex;
  std::map<std::string, TlsFacts, std::less<>> entries;
};

// Created on first use and never cleared or written to disk.
FactsMap& facts_map() {
  static FactsMap* map = new FactsMap;  // outlives every thread that may still record
  return *map;
}

}  // namespace

void tls_facts_record(std::string_view key, TlsFacts facts) {
  auto& m = facts_map();
  std::lock_guard lock(m.mutex);
  m.entries.insert_or_assign(std::string(key), std::move(facts));
}

std::optional<TlsFacts> tls_facts_lookup(std::string_view key) {
  auto& m = facts_map();
  std::lock_guard lock(m.mutex);
  auto it = m.entries.find(key);
  if (it == m.entries.end()) return std::nullopt;
  return it->second;
}

std::string tls_facts_key(std::string_view protocol, std::string_view host, uint16_t port) {
  std::string key(protocol);
  key += ':';
  key += host;
  key += ':';
  key += std::to_string(port);
  return key;
}

}  // namespace tarvion
