/*
 * Checks how a request path becomes an answer: lookup in a table of Brotli-packed files, type
 * detection, percent decoding, then the headers and body both transports send. Most tests build
 * their own small Table, so the results do not depend on the front end built into the program; one
 * test looks into the embedded files instead. The last two pin the exact policy text and the
 * configured window and grants.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/assets.hpp"
#include "shell/config.hpp"
#include "shell/served_assets.hpp"

namespace tarvion::shell {
namespace {

// A small table built the way the build tool builds the real one.
struct Table {
  // Owns the packed bytes that the entries in files point into, so a Table must outlive whatever
  // reads its files, and a copied Table would still point into the original.
  std::vector<std::string> packed;
  std::vector<EmbeddedFile> files;
  explicit Table(std::vector<std::pair<const char*, std::string>> entries) {
    // Without this, growing the vector would move the strings, and a short one keeps its bytes
    // inside the string object, leaving earlier data pointers dangling.
    packed.reserve(entries.size());
    for (auto& [path, body] : entries) {
      size_t size = BrotliEncoderMaxCompressedSize(body.size()) + 16;
      std::string out(size, '\0');
      // On entry size is the room in out; on return it is the number of bytes written, which the
      // resize below cuts the string to.
      BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, body.size(),
                            reinterpret_cast<const uint8_t*>(body.data()), &size, reinterpret_cast<uint8_t*>(out.data()));
      out.resize(size);
      packed.push_back(std::move(out));
      // The pointer is taken from the element in packed, after the move, because out no longer
      // holds the bytes.
      files.push_back({path, reinterpret_cast<const unsigned char*>(packed.back().data()), packed.back().size()});
    }
  }
};

TEST(Assets, LookupOrder) {
  Table t({{"/index.html", "<!doctype html>root"},
           {"/assets/app-1a2b.js", "console.log(1)"},
           {"/nastavenia.html", "<!doctype html>settings"},
           {"/docs/index.html", "<!doctype html>docs"},
           {"/a b.txt", "space"}});
  struct Row {
    const char* request;
    const char* matched;
  };
  // An extensionless request finds either its .html file or the index page of its directory, with
  // or without a trailing slash. The last row differs from a stored path only in case and still
  // gets the entry page, so matching is case-sensitive.
  const Row rows[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/assets/app-1a2b.js", "/assets/app-1a2b.js"},
      {"/nastavenia", "/nastavenia.html"},
      {"/nastavenia/", "/nastavenia.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
      {"/a%20b.txt", "/a b.txt"},
      {"/nic/tu/nie", "/index.html"},  // unknown paths get the entry page
      {"/assets/APP-1a2b.js", "/index.html"},
  };
  for (const auto& r : rows) {
    auto a = lookup_asset(r.request, t.files);
    // Stops the test on a miss, so the dereferences here and after the loop are reached only when
    // every row matched.
    ASSERT_TRUE(a) << r.request;
    EXPECT_EQ(a->path, r.matched) << r.request;
  }
  auto js = lookup_asset("/assets/app-1a2b.js", t.files);
  EXPECT_EQ(js->body, "console.log(1)");
  EXPECT_EQ(js->mime, "text/javascript");
  EXPECT_FALSE(js->is_html);
  EXPECT_TRUE(lookup_asset("/", t.files)->is_html);
}

TEST(Assets, NothingMatchesWithoutAnEntryPage) {
  Table t({{"/assets/x.css", std::string("a{}")}, {"/assets/y.css", std::string("b{}")}});
  // The fallback for unknown paths is itself a table entry, so without /index.html the lookup
  // comes back empty.
  EXPECT_FALSE(lookup_asset("/missing", t.files));
}

TEST(Assets, MimeFromExtensionThenContent) {
  // The extension is compared without regard to case and decides even when the content is empty.
  EXPECT_EQ(mime_type("/x.CSS", ""), "text/css");
  EXPECT_EQ(mime_type("/icon.svg", ""), "image/svg+xml");
  EXPECT_EQ(mime_type("/favicon.ico", ""), "image/vnd.microsoft.icon");
  EXPECT_EQ(mime_type("/noext", "\x89PNG\r\n"), "image/png");
  // Leading spaces and an upper-case doctype do not hide the HTML.
  EXPECT_EQ(mime_type("/noext", "  <!DOCTYPE html><p>"), "text/html");
  // The dot belongs to the directory, so the name has no extension, and the content matches no
  // known type either.
  EXPECT_EQ(mime_type("/dir.v2/noext", "data"), "application/octet-stream");
}

TEST(Assets, PercentDecoding) {
  // Two escapes, C3 and A9, join into the one UTF-8 letter é, with hex digits in either case.
  EXPECT_EQ(percent_decode("%C3%A9t%c3%a9"), "été");
  EXPECT_EQ(percent_decode("100%"), "100%");
  // Escapes with non-hex digits or cut short stay in the text as they are, like the lone percent
  // sign above.
  EXPECT_EQ(percent_decode("%zz%4"), "%zz%4");
}

TEST(Assets, TheProgramCarriesAnEntryPage) {
  // Called without a table, the lookup searches the files built into the program.
  auto a = lookup_asset("/");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->path, "/index.html");
  EXPECT_TRUE(a->is_html);
}

std::string answer_header(const PageAnswer& a, std::string_view name) {
  for (const auto& [n, v] : a.headers)
    if (n == name) return v;
  // An absent header gets a visible value, so the rows below can expect absence with the same
  // comparison as a value.
  return "(none)";
}

// Both transports answer from this one function: the window (no negotiation) and the
// browser mode (its Accept-Encoding).
TEST(PageAnswer, ServesEveryPathTheSameWayForBothTransports) {
  Table t({{"/index.html", "<!doctype html>root"}, {"/assets/app.js", "console.log(1)"}});
  ServedAssets served(t.files);
  // The packed bytes as stored: the br row expects exactly these, which shows they are passed on
  // without being unpacked and packed again.
  std::string_view stored_js(reinterpret_cast<const char*>(t.files[1].data), t.files[1].size);
  struct Row {
    const char* path;
    // With nullopt nothing is negotiated and no Vary is sent; with "gzip" the body is still plain,
    // but Vary appears because another request could get br.
    std::optional<std::string_view> accept;
    int status;
    const char* type;
    std::string_view body;
    const char* policy_start;  // "(none)": no policy header
    const char* coding;
    const char* vary;
    const char* cache;
  };
  // The build names every file under /assets/ by its content: a browser keeps it, and the
  // code compiled from it, for good. The entry page names those files, so it is asked again.
  const char* kept = "public, max-age=31536000, immutable";
  // The unknown path answers 200 with the entry page, and the mail view stays uncoded though the
  // request accepts br.
  const Row rows[] = {
      {"/", std::nullopt, 200, "text/html", "<!doctype html>root", "default-src 'self'", "(none)", "(none)", "no-cache"},
      {"/assets/app.js", std::nullopt, 200, "text/javascript", "console.log(1)", "(none)", "(none)", "(none)", kept},
      {"/assets/app.js", "gzip", 200, "text/javascript", "console.log(1)", "(none)", "(none)", "Accept-Encoding", kept},
      {"/assets/app.js", "gzip, br", 200, "text/javascript", stored_js, "(none)", "br", "Accept-Encoding", kept},
      {"/nikde", std::nullopt, 200, "text/html", "<!doctype html>root", "default-src 'self'", "(none)", "(none)", "no-cache"},
      {"/mail-view/none", "br", 200, "text/html; charset=utf-8", "", "default-src 'none'", "(none)", "(none)", "no-store"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.path) + " " + std::string(r.accept.value_or("-")));
    PageAnswer a = answer_page(served, r.path, "http://127.0.0.1:9", r.accept);
    EXPECT_EQ(a.status, r.status);
    EXPECT_EQ(a.content_type, r.type);
    // An empty expected body means the body is not compared, as in the mail view row.
    if (!r.body.empty()) {
      EXPECT_EQ(a.body, r.body);
    }
    EXPECT_TRUE(answer_header(a, "Content-Security-Policy").starts_with(r.policy_start)) << answer_header(a, "Content-Security-Policy");
    EXPECT_EQ(answer_header(a, "Content-Encoding"), r.coding);
    EXPECT_EQ(answer_header(a, "Vary"), r.vary);
    EXPECT_EQ(answer_header(a, "Cache-Control"), r.cache);
    EXPECT_EQ(answer_header(a, "Referrer-Policy"), "no-referrer");
    EXPECT_EQ(answer_header(a, "X-Content-Type-Options"), "nosniff");
  }
  // The space after the origin pins its end: without it, port 90 would match as well as port 9.
  EXPECT_NE(answer_header(answer_page(served, "/", "http://127.0.0.1:9", std::nullopt), "Content-Security-Policy")
                .find("connect-src 'self' ipc: http://127.0.0.1:9 "),
            std::string::npos);
  // Decompressed once: a second request is answered from the same kept bytes.
  auto first = answer_page(served, "/assets/app.js", "x", std::nullopt).body;
  auto again = answer_page(served, "/assets/app.js", "x", std::nullopt).body;
  // Compares addresses, not text, so an equal but freshly unpacked body would fail. The window
  // hands these bytes to the engine without copying and needs them to stay in place.
  EXPECT_EQ(first.data(), again.data());
}

TEST(PageAnswer, NotFoundWithoutAnEntryPage) {
  Table t({{"/assets/x.css", std::string("a{}")}});
  ServedAssets served(t.files);
  PageAnswer a = answer_page(served, "/missing", "x", std::nullopt);
  // Only a table without an entry page gives a 404; its plain text answer carries no policy.
  EXPECT_EQ(a.status, 404);
  EXPECT_EQ(a.content_type, "text/plain; charset=utf-8");
  EXPECT_EQ(answer_header(a, "Content-Security-Policy"), "(none)");
}

TEST(Policy, DirectivesInOrder) {
  // The whole string is compared, so a change in order, spacing or sources fails here; the origin
  // passed in lands inside connect-src.
  EXPECT_EQ(content_security_policy("http://127.0.0.1:5000"),
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' data: cid:; font-src 'self' data:; media-src 'none'; "
            "object-src 'none'; frame-src 'self'; base-uri 'self'; form-action 'none'; "
            "connect-src 'self' ipc: http://127.0.0.1:5000 https://tarvion.sk");
}

TEST(Config, WindowAndIdentity) {
  auto c = build_app_config_on_startup_thread();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->product_name, "Tarvion");
  EXPECT_EQ(c->version, kTarvionVersion);
  EXPECT_EQ(c->window.label, "main");
  EXPECT_EQ(c->window.title, "Tarvion");
  EXPECT_EQ(c->window.width, 1280);
  EXPECT_EQ(c->window.height, 820);
  EXPECT_EQ(c->window.min_width, 800);
  EXPECT_EQ(c->window.min_height, 560);
  EXPECT_TRUE(find_grant(*c, "plugin:process|restart"));
  // Another command of the same plugin is granted above, so a grant covers a single command, not
  // its whole plugin.
  EXPECT_FALSE(find_grant(*c, "plugin:process|kill"));
}

}  // namespace
}  // namespace tarvion::shell
