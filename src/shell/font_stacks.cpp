#include "shell/font_stacks.hpp"

#include <fontconfig/fontconfig.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/ascii.hpp"

namespace tarvion::shell {

namespace {

struct PatternFree {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

bool same_name(const FcChar8* a, std::string_view b) {
  return ascii_lower(reinterpret_cast<const char*>(a)) == ascii_lower(b);
}

// Whether the substituted request binds `family` more than weakly: the family itself, or a
// stand-in the configuration puts beside it as acceptable.
bool bound_to(FcPattern* substituted, const FcChar8* family) {
  FcValue v;
  FcValueBinding binding;
  for (int i = 0; FcPatternGetWithBinding(substituted, FC_FAMILY, i, &v, &binding) == FcResultMatch; ++i)
    if (binding != FcValueBindingWeak && v.type == FcTypeString &&
        ascii_lower(reinterpret_cast<const char*>(v.u.s)) == ascii_lower(reinterpret_cast<const char*>(family)))
      return true;
  return false;
}

// The families the engine resolves itself.
constexpr std::array<std::string_view, 8> kGeneric = {"serif",   "sans-serif", "monospace", "cursive",
                                                      "fantasy", "math",       "emoji",     "fangsong"};
// The desktop's own families. WebKitGTK up to 2.50 looks them up as family names, as fontconfig
// knows them or not: where it lacks them the engine passes over them like any family the
// machine lacks (measured: "system-ui, Liberation Sans, sans-serif" draws Liberation Sans),
// after a match and an alias check for every weight and size. A later engine may resolve them
// to the desktop's fonts itself: there they stay as written.
constexpr std::array<std::string_view, 5> kDesktop = {"system-ui", "ui-serif", "ui-sans-serif", "ui-monospace",
                                                      "ui-rounded"};

bool in(std::string_view bare_word, std::span<const std::string_view> names) {
  std::string lower = ascii_lower(bare_word);
  return std::ranges::find(names, lower) != names.end();
}

bool is_desktop(std::string_view bare_word) { return in(bare_word, kDesktop); }
bool is_generic(std::string_view bare_word) { return in(bare_word, kGeneric) || is_desktop(bare_word); }

bool engine_finds_desktop_families_by_name() {
  return webkit_get_major_version() < 2 || (webkit_get_major_version() == 2 && webkit_get_minor_version() <= 50);
}

struct Item {
  std::string text;    // as written, trimmed
  std::string family;  // the name it asks for
  bool generic = false;
  bool desktop = false;  // generic, and one of the desktop's own families
};

bool bare_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == ' ';
}

// The items of a plain family list ending with a generic family; nullopt for any other value.
std::optional<std::vector<Item>> font_stack(std::string_view value) {
  std::vector<Item> items;
  for (std::string_view piece : split_on(value, ',')) {
    std::string_view t = trim_ascii(piece);
    if (t.empty()) return std::nullopt;
    Item item{std::string(t), {}, false};
    char q = t.front();
    if (q == '"' || q == '\'') {
      if (t.size() < 2 || t.back() != q || t.substr(1, t.size() - 2).find_first_of("\"'\\") != std::string_view::npos)
        return std::nullopt;
      item.family = std::string(t.substr(1, t.size() - 2));
    } else {
      for (char c : t)
        if (!bare_word_char(c)) return std::nullopt;
      item.family = std::string(t);
      item.generic = is_generic(t);
      item.desktop = is_desktop(t);
    }
    items.push_back(std::move(item));
  }
  if (items.empty() || !items.back().generic) return std::nullopt;
  return items;
}

// A name fontconfig gave that can go between double quotes as it is: no quote, no escape,
// no control character that would end the string early.
bool writable_in_quotes(std::string_view name) {
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f || c == '"' || c == '\\') return false;
  return true;
}

bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The property name that ends right before `colon`, when it is a whole word.
std::string_view property_before(std::string_view css, size_t colon) {
  size_t start = colon;
  while (start > 0 && name_char(css[start - 1])) --start;
  if (start > 0 && css[start - 1] != '{' && css[start - 1] != ';' && !is_ascii_space(css[start - 1])) return {};
  return css.substr(start, colon - start);
}

}  // namespace

EngineFamily engine_family(std::string_view family) {
  const EngineFamily itself{true, {}};
  if (in(family, kGeneric)) return itself;  // the engine resolves these itself
  if (is_desktop(family) && !engine_finds_desktop_families_by_name()) return itself;
  std::string name(family);
  Pattern request(FcPatternCreate());
  if (!request || !FcPatternAddString(request.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str())))
    return itself;  // unknown: left to the engine
  if (!FcConfigSubstitute(nullptr, request.get(), FcMatchPattern)) return itself;
  FcDefaultSubstitute(request.get());
  FcResult result;
  Pattern match(FcFontMatch(nullptr, request.get(), &result));
  if (!match) return {};
  FcChar8* got = nullptr;
  for (int i = 0; FcPatternGetString(match.get(), FC_FAMILY, i, &got) == FcResultMatch; ++i)
    if (same_name(got, family)) return itself;
  for (int i = 0; FcPatternGetString(match.get(), FC_FAMILY, i, &got) == FcResultMatch; ++i)
    if (bound_to(request.get(), got)) return {true, reinterpret_cast<const char*>(got)};
  return {};
}

std::string fit_font_stacks(std::string_view css, const std::function<EngineFamily(std::string_view)>& lookup) {
  std::string out;
  out.reserve(css.size());
  size_t copied = 0;
  for (size_t colon = css.find(':'); colon != std::string_view::npos; colon = css.find(':', colon + 1)) {
    std::string_view property = property_before(css, colon);
    if (property != "font-family" && !property.starts_with("--")) continue;
    size_t end = css.find_first_of(";}", colon + 1);
    if (end == std::string_view::npos) break;
    std::string_view value = css.substr(colon + 1, end - colon - 1);
    auto items = font_stack(value);
    if (!items) continue;
    std::vector<std::string> kept;
    bool changed = false;
    for (const auto& item : *items) {
      // A desktop family is looked up like a name, unless it ends the stack: the stack keeps
      // the family the engine falls back on.
      if (item.generic && (!item.desktop || &item == &items->back())) {
        kept.push_back(item.text);
        continue;
      }
      EngineFamily e = lookup(item.family);
      bool plain_name = writable_in_quotes(e.stand_in);
      std::string text = e.stand_in.empty() || !plain_name ? item.text : "\"" + e.stand_in + "\"";
      // A family the stack named before is not looked up again: it was passed over.
      bool again = std::find(kept.begin(), kept.end(), text) != kept.end();
      if (e.drawn && !again) kept.push_back(text);
      changed = changed || !e.drawn || again || text != item.text;
    }
    if (!changed) continue;
    out.append(css.substr(copied, colon + 1 - copied));
    out.append(join_texts(kept, ", "));
    copied = end;
    colon = end;
  }
  out.append(css.substr(copied));
  return out;
}

}  // namespace tarvion::shell
