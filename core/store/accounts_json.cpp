/*
 * Reads the connection security from JSON and forwards the account conversions to the generic
 * codecs. Security has two readers, one over raw text and one over a parsed value, which accept
 * the same two shapes; both resolve an object's key through the string branch of the value reader.
 * The caller's `out` is written only once the whole input has been accepted.
 */
#include "store/accounts_json.hpp"

#include <optional>

namespace tarvion {
namespace json {
namespace {

Step pick(const std::string& name, Security& out) { return Codec<Security>::read(Value(name), out); }

}  // namespace

Step Codec<Security>::read(Text& in, Security& out) {
  int c = in.skip_ws();
  if (c < 0) return fault(in.peek_error(Reason::EndInValue));
  if (c == '"') {
    in.eat();
    std::string name;
    if (auto st = in.string(name); !st) return st;
    if (auto st = pick(name, out); !st) return fault(in.fix(st.error()));
    return {};
  }
  if (c != '{') return fault(in.wrong_kind(kText));
  if (auto st = open_text(in, '{', kText); !st) return st;
  Security got = Security::ImplicitTls;
  // A lambda, so that a fault inside the object still reaches close_text instead of leaving the
  // function directly.
  Step inner = [&]() -> Step {
    bool first = true;
    std::string key;
    size_t keys = 0;
    for (;;) {
      auto more = in.map_next_key(first, key);
      if (!more) return fault(more.error());
      if (!*more) break;
      ++keys;
      if (keys == 1) {
        // The first name is checked before the keys are counted: {"x":null,"tls":null} fails here
        // on x, while the value reader reports two keys.
        if (auto st = pick(key, got); !st) return st;
      }
      if (auto st = in.map_colon(); !st) return st;
      if (keys > 1) {
        if (auto st = in.skip_value(); !st) return st;  // read over, to count the keys
      } else if (in.skip_ws() == 'n') {
        in.eat();
        if (auto st = in.ident("ull"); !st) return st;
      } else {
        return fault(in.wrong_kind(kNull));
      }
    }
    // Also catches {}, where the loop ends with keys at 0; {"tls":null,"tls":null} counts as 2.
    if (keys != 1) return fault(not_one_key(keys));
    return {};
  }();
  if (auto st = close_text(in, '{', std::move(inner)); !st) return st;
  out = got;
  return {};
}

Step Codec<Security>::read(const Value& v, Security& out) {
  if (v.is_string()) {
    const auto& name = v.get_ref<const std::string&>();
    for (const auto& [text, value] : EnumNames<Security>::names) {
      if (text == name) {
        out = value;
        return {};
      }
    }
    return fault(unknown_variant(name, {"tls", "starttls"}));
  }
  if (!v.is_object()) return fault(wrong_kind(found_text(v), kText));
  // Must come before v.begin() is dereferenced below, since an empty object has no first entry.
  if (v.size() != 1) return fault(not_one_key(v.size()));
  // A named iterator: the proxy `items().begin()` yields dies with its full expression.
  const auto only = v.begin();
  const std::string& key = only.key();
  const Value& value = only.value();
  Security got = Security::ImplicitTls;
  if (auto st = pick(key, got); !st) return st;
  if (!value.is_null()) return fault(wrong_kind(found_text(value), kNull));
  out = got;
  return {};
}

}  // namespace json

json::Read<Security> read_security_json(const json::Value& v) { return json::from_value<Security>(v); }

json::Read<std::vector<Account>> account_from_json(std::string_view text) {
  return json::from_text<std::vector<Account>>(text);
}

json::Read<std::vector<Account>> account_from_json_value(const json::Value& v) {
  return json::from_value<std::vector<Account>>(v);
}

// Keys left out keep the struct's defaults: without smtp_security the result is Starttls, without
// imap_security it is ImplicitTls.
json::Read<AccountInput> read_account_input(const json::Value& v) { return json::from_value<AccountInput>(v); }

std::string account_to_text(const Account& a) { return json::to_text(a); }

json::Value account_to_json(const Account& a) { return json::to_value(a); }

}  // namespace tarvion
