#include <gtest/gtest.h>

#include <set>
#include <string>

#include "shell/assets.hpp"
#include "shell/font_stacks.hpp"

namespace tarvion::shell {
namespace {

// Only these families are "installed" in the table below (ui-serif as a configured alias);
// Helvetica stands in by Nimbus Sans.
EngineFamily fake_lookup(std::string_view family) {
  static const std::set<std::string, std::less<>> kInstalled = {"Arial", "DejaVu Sans Mono", "Palatino", "ui-serif"};
  if (family == "Helvetica") return {true, "Nimbus Sans"};
  if (family == "Odd") return {true, "Od\"d;}\n"};  // a stand-in that cannot be written: the name stays
  return {kInstalled.contains(family), {}};
}

TEST(FontStacks, TakesOutOnlyTheFamiliesTheMachineLacks) {
  struct Row {
    const char* css;
    const char* fitted;
  };
  const Row rows[] = {
      // A custom property and font-family, quoted and bare names; generic families stay, the
      // system-ui and ui- ones only where the lookup draws them (the engine finds them by name).
      {":root{--font:system-ui, -apple-system, \"Segoe UI\", Roboto, Arial, sans-serif;--fs:14px}",
       ":root{--font:Arial, sans-serif;--fs:14px}"},
      {"x{--font:Roboto, serif;--mono:Menlo, monospace}", "x{--font:serif;--mono:monospace}"},
      {"code{font-family:ui-monospace,'SF Mono','DejaVu Sans Mono',Menlo,monospace}",
       "code{font-family:'DejaVu Sans Mono', monospace}"},
      {"x{--serif:ui-serif, Roboto, serif}", "x{--serif:ui-serif, serif}"},
      {"x{font-family:Roboto, system-ui}", "x{font-family:system-ui}"},  // the last one always stays
      {"a{--serif:'Iowan Old Style', Palatino, serif} b{--mono:Menlo, monospace}",
       "a{--serif:Palatino, serif} b{--mono:monospace}"},
      // Nothing to take out, or not a plain stack: left byte for byte.
      {"x{font-family:Roboto, 'Helvetica', Arial, sans-serif}", "x{font-family:\"Nimbus Sans\", Arial, sans-serif}"},
      {"x{font-family:Helvetica, \"Nimbus Sans\", Arial, Arial, serif}",
       "x{font-family:\"Nimbus Sans\", Arial, serif}"},
      {"x{font-family:Odd, Roboto, serif}", "x{font-family:Odd, serif}"},
      {"x{font-family:Arial, sans-serif}", "x{font-family:Arial, sans-serif}"},
      {"x{font-family:var(--mono,monospace)}", "x{font-family:var(--mono,monospace)}"},
      {"x{font:600 14px/1.4 Roboto, sans-serif}", "x{font:600 14px/1.4 Roboto, sans-serif}"},
      {"x{--stack:Roboto, Menlo}", "x{--stack:Roboto, Menlo}"},              // no generic at the end
      {"x{--stack:Roboto, \"serif\"}", "x{--stack:Roboto, \"serif\"}"},      // a quoted name is no generic
      {"x{--stack:Ro\\62oto, serif}", "x{--stack:Ro\\62oto, serif}"},        // escapes are left alone
      {"a:hover,.b--c:focus{color:red}", "a:hover,.b--c:focus{color:red}"},  // selectors are no properties
      {"x{myfont-family:Roboto, serif}", "x{myfont-family:Roboto, serif}"},
  };
  for (const auto& r : rows) EXPECT_EQ(fit_font_stacks(r.css, fake_lookup), r.fitted) << r.css;
}

// fontconfig answers for this machine: a generic family is always there, a made-up name never.
// This engine looks system-ui and the ui- families up as family names, which this machine's
// fontconfig lacks: a stack naming one is drawn with the next family, as if it were not there.
TEST(FontStacks, TheEngineFindsWhatFontconfigHas) {
  for (const char* generic : {"sans-serif", "monospace", "serif"}) {
    EXPECT_TRUE(engine_family(generic).drawn) << generic;
    EXPECT_EQ(engine_family(generic).stand_in, "") << generic;
  }
  for (const char* by_name : {"system-ui", "ui-monospace", "ui-serif"})
    EXPECT_FALSE(engine_family(by_name).drawn) << by_name;
  EXPECT_FALSE(engine_family("Tarvion Nonexistent Family 7").drawn);
}

// The program's own style sheets keep a plain stack in every place they name one.
TEST(FontStacks, TheProgramsStyleSheetsStayValid) {
  for (const auto& f : embedded_files()) {
    if (!std::string_view(f.path).ends_with(".css")) continue;
    auto body = decompress_asset(f);
    ASSERT_TRUE(body) << f.path;
    std::string fitted = fit_font_stacks(*body, [](std::string_view) { return EngineFamily{}; });
    EXPECT_LE(fitted.size(), body->size()) << f.path;
    EXPECT_EQ(fit_font_stacks(*body, [](std::string_view) { return EngineFamily{true, {}}; }), *body) << f.path;
    EXPECT_EQ(fitted.find("Segoe UI"), std::string::npos) << f.path;
  }
}

}  // namespace
}  // namespace tarvion::shell
