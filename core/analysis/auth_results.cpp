#include "analysis/auth_results.hpp"

#include "base/ascii.hpp"

namespace tarvion {

namespace {

enum class Kind { Word, Quoted, Equals, Slash, Semicolon };

struct Token {
  Kind kind;
  std::string text;
};

bool ends_word(char c) {
  return is_ascii_space(c) || c == '(' || c == ')' || c == '"' || c == ';' || c == '=' || c == '/';
}

// Tokens of the field's value. A comment is skipped whole, however deep it nests; an
// unclosed comment or quoted string runs to the end of the value, as the grammar reads it.
std::vector<Token> tokens_of(std::string_view v) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < v.size()) {
    const char c = v[i];
    if (is_ascii_space(c)) {
      ++i;
    } else if (c == '(') {
      int depth = 0;
      for (; i < v.size(); ++i) {
        if (v[i] == '\\') {
          ++i;
        } else if (v[i] == '(') {
          ++depth;
        } else if (v[i] == ')' && --depth == 0) {
          ++i;
          break;
        }
      }
    } else if (c == ')') {
      ++i;  // a stray closing parenthesis is no content
    } else if (c == '"') {
      std::string text;
      for (++i; i < v.size() && v[i] != '"'; ++i) {
        if (v[i] == '\\' && i + 1 < v.size()) ++i;
        text += v[i];
      }
      ++i;
      out.push_back({Kind::Quoted, std::move(text)});
    } else if (c == ';' || c == '=' || c == '/') {
      out.push_back({c == ';' ? Kind::Semicolon : c == '=' ? Kind::Equals : Kind::Slash, {}});
      ++i;
    } else {
      size_t end = i;
      while (end < v.size() && !ends_word(v[end])) ++end;
      out.push_back({Kind::Word, std::string(v.substr(i, end - i))});
      i = end;
    }
  }
  return out;
}

using Field = std::vector<Token>;

std::vector<Field> fields_of(std::vector<Token> tokens) {
  std::vector<Field> fields(1);
  for (auto& t : tokens) {
    if (t.kind == Kind::Semicolon)
      fields.emplace_back();
    else
      fields.back().push_back(std::move(t));
  }
  return fields;
}

bool is_word(const Field& f, size_t i) { return i < f.size() && f[i].kind == Kind::Word; }

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// "i = 1": the instance tag that opens the ARC form.
bool is_instance_tag(const Field& f) {
  return f.size() == 3 && is_word(f, 0) && ascii_lower(f[0].text) == "i" && f[1].kind == Kind::Equals &&
         is_word(f, 2) && all_digits(f[2].text);
}

bool has_equals(const Field& f) {
  for (const auto& t : f)
    if (t.kind == Kind::Equals) return true;
  return false;
}

// methodspec: method [ "/" version ] "=" result, each a keyword (a word, never a quoted string).
void read_result(const Field& f, std::vector<MethodResult>& out) {
  if (!is_word(f, 0)) return;
  size_t i = 1;
  if (i < f.size() && f[i].kind == Kind::Slash) {
    if (!is_word(f, i + 1)) return;
    i += 2;
  }
  if (i >= f.size() || f[i].kind != Kind::Equals || !is_word(f, i + 1)) return;
  MethodResult r{ascii_lower(f[0].text), ascii_lower(f[i + 1].text)};
  // reasonspec and propspecs: "name = value" pairs, the value a word or a quoted string.
  for (i += 2; i + 2 < f.size(); ++i) {
    if (!is_word(f, i) || f[i + 1].kind != Kind::Equals) continue;
    const Token& value = f[i + 2];
    if (value.kind != Kind::Word && value.kind != Kind::Quoted) continue;
    r.properties.push_back({ascii_lower(f[i].text), value.text});
    i += 2;
  }
  out.push_back(std::move(r));
}

}  // namespace

std::string_view result_property(const MethodResult& r, std::string_view name) {
  for (const auto& p : r.properties)
    if (p.name == name) return p.value;
  return {};
}

AuthResults read_auth_results(std::string_view value) {
  AuthResults out;
  std::vector<Field> fields = fields_of(tokens_of(value));
  size_t first = !fields.empty() && is_instance_tag(fields[0]) ? 1 : 0;
  for (size_t n = first; n < fields.size(); ++n) {
    const Field& f = fields[n];
    if (n == first && !has_equals(f)) {
      // authserv-id [version]: a word or a quoted string.
      if (!f.empty() && (f[0].kind == Kind::Word || f[0].kind == Kind::Quoted)) out.authserv_id = ascii_lower(f[0].text);
      continue;
    }
    read_result(f, out.results);
  }
  return out;
}

}  // namespace tarvion
