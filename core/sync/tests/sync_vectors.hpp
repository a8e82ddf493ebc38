// The known answers of the key derivation and the sealing (data/sync_vectors.json, made
// with Python's hashlib and the cryptography package by data/make_sync_vectors.py).
#pragma once

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace tarvion::testing {

inline nlohmann::json sync_vectors() {
  std::ifstream in(std::string(TARVION_SOURCE_DIR) + "/core/sync/tests/data/sync_vectors.json");
  std::stringstream text;
  text << in.rdbuf();
  return nlohmann::json::parse(text.str());
}

inline std::string hex_of(const unsigned char* p, size_t n) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += kHex[p[i] >> 4];
    out += kHex[p[i] & 15];
  }
  return out;
}

inline std::string bytes_of_hex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

}  // namespace tarvion::testing
