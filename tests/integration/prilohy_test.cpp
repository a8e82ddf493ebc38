// The attachment commands through the dispatch against a real Dovecot, with the Downloads
// folder named by a private XDG configuration: saving (twice, into sub-folders, never out
// of Downloads), the preview check, forwarding over one connection and one download,
// the 25 MiB bound, forwarded attachments sent on through the SMTP peer, and the filling of
// attachment names — every message staying unread on the server.
#include <gtest/gtest.h>
#include <glib.h>
#include <sys/xattr.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <thread>

#include "analysis/mime_message.hpp"
#include "app.hpp"
#include "base/base64.hpp"
#include "commands/commands.hpp"
#include "dispatch.hpp"
#include "mail/imap_attachments.hpp"
#include "mail/outgoing_json.hpp"
#include "shell/config.hpp"
#include "store/store_bodies.hpp"
#include "support/dispatch_peers.hpp"
#include "support/downloads_dir.hpp"
#include "support/peers.hpp"
#include "support/temp_dir.hpp"
#include "tarvion/imap/client.hpp"
#include "vault/vault_backend.hpp"

#include <gmime/gmime.h>

namespace tarvion::app {
namespace {

namespace fs = std::filesystem;

constexpr size_t kBound = 26214400;

// Repeatable bytes that span the full 0–255 range, NUL included. The i / 251 term shifts the run a
// little every 251 bytes, so the content does not simply repeat every 256 and a lost or swapped
// block shows up in a comparison. With seed 1 the bytes begin 17, 148, 23 (279 & 0xFF).
std::string pattern_bytes(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + static_cast<size_t>(seed) * 17 + i / 251) & 0xFF);
  return s;
}

// Cuts the encoded text into lines of at most 76 characters, each ended by a newline, the last one
// included, so the boundary that follows starts on a line of its own. 3000 bytes encode to 4000
// characters: 52 full lines and one of 48.
std::string base64_lines(std::string_view bytes) {
  std::string b = base64_encode(bytes), out;
  for (size_t i = 0; i < b.size(); i += 76) out += b.substr(i, 76) + "\n";
  return out;
}

// One attachment as the tests expect it back: `bytes` is the decoded content, which message_with
// encodes.
struct Part {
  std::string name;
  std::string mime;
  std::string bytes;
};

// The subject also becomes the Message-ID, so it has to be a single word, different for each
// seeded message. Names go between quotes unescaped. The HTML part comes first but takes no
// attachment index: index 0 is parts[0]. Base64 has no '-' character, so no encoded line can be
// mistaken for the "--b1" boundary.
std::string message_with(const std::string& subject, const std::vector<Part>& parts) {
  std::string m = "From: Jana Vzorova <jana@example.test>\nTo: tarvion@example.test\nSubject: " + subject +
                  "\nDate: Tue, 5 Mar 2024 10:20:30 +0100\nMessage-ID: <" + subject +
                  "@example.test>\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b1\"\n\n"
                  "--b1\nContent-Type: text/html; charset=utf-8\n\n<p>V prilohe.</p><script>zle()</script>\n";
  for (const Part& p : parts)
    m += "--b1\nContent-Type: " + p.mime + "; name=\"" + p.name + "\"\nContent-Disposition: attachment; filename=\"" +
         p.name + "\"\nContent-Transfer-Encoding: base64\n\n" + base64_lines(p.bytes);
  return m + "--b1--\n";
}

using testing::downloads_dir;

// The position in this list is the attachment index the commands take: 0 is x.pdf, 2 is obr.png.
// The sizes differ widely, from 5 bytes to 70000, and each part has its own seed, so mixed-up
// attachments cannot compare equal.
const std::vector<Part>& three_parts() {
  static const std::vector<Part> parts = {{"x.pdf", "application/pdf", pattern_bytes(3000, 1)},
                                          {"tabulka.xlsx", "application/octet-stream", pattern_bytes(70000, 2)},
                                          {"obr.png", "image/png", pattern_bytes(5, 3)}};
  return parts;
}

// Members are destroyed in reverse order, so the temporary directories declared first outlive the
// peers, the app and the store that work in them.
struct AttachmentsThroughDispatch : ::testing::Test {
  testing::TempDir data{"prilohy-data"};
  testing::TempDir seed{"prilohy-seed"};
  std::unique_ptr<testing::Peer> dovecot;
  std::unique_ptr<testing::Peer> smtp;
  App app{shell::build_app_config()};
  std::optional<Store> store;
  std::string id;
  Json input;  // the account as added

  // The order matters: the seed files must be written before the Dovecot peer is given their
  // directory, and both peers must run before the account input can name their ports. A failed
  // ASSERT here skips the test body, but TearDown still runs and copes with peers that were never
  // created.
  void SetUp() override {
    const fs::path& dl = downloads_dir();
    // The Downloads folder is shared by the tests of this program. A leftover x.pdf would turn the
    // first save into "x (2).pdf".
    fs::remove_all(dl);
    vault_use_backend(std::make_shared<MemoryCredentials>());
    // The stream is a temporary, so the file is flushed and closed at the end of the statement.
    // The tests address 01.eml as UID 1 and 02.eml as UID 2.
    std::ofstream(seed / "01.eml", std::ios::binary) << message_with("Tri", three_parts());
    std::ofstream(seed / "02.eml", std::ios::binary)
        << message_with("Velka", {{"velka.bin", "application/octet-stream", pattern_bytes(kBound, 4)},
                                  {"bajt.bin", "application/octet-stream", "!"}});
    dovecot = std::make_unique<testing::Peer>("dovecot", "'" + seed.path().string() + "'");
    ASSERT_TRUE(dovecot->ok());
    // The account has one username and password for both servers, so the SMTP peer is started with
    // the ones Dovecot reported.
    smtp = std::make_unique<testing::Peer>("smtp", "--user=" + dovecot->get("USER") + " --password=" +
                                                       dovecot->get("PASSWORD"));
    ASSERT_TRUE(smtp->ok());
    // One trust file for both peers' test CAs.
    std::ofstream(data / "ca.pem") << testing::read_text_file(dovecot->get("CA_FILE")) << testing::read_text_file(smtp->get("CA"));
    ::setenv("SSL_CERT_FILE", (data / "ca.pem").c_str(), 1);
    auto opened = open_store(data.path() / "tarvion.sqlite");
    ASSERT_TRUE(opened);
    // The test keeps a handle to the store that the commands use, so it can read directly what
    // they wrote.
    store = *opened;
    app.manage(AppState{*opened});
    register_all_commands(app.commands);
    // Kept in the fixture because update_account later sends the same input back unchanged.
    input = Json{{"name", "Tarvion"},
                 {"email", "tarvion@example.test"},
                 {"imap_host", "127.0.0.1"},
                 {"imap_port", dovecot->port("IMAPS_PORT")},
                 {"imap_security", "tls"},
                 {"smtp_host", "127.0.0.1"},
                 {"smtp_port", smtp->port("TLS_PORT")},
                 {"smtp_security", "tls"},
                 {"username", dovecot->get("USER")},
                 {"password", dovecot->get("PASSWORD")}};
    id = ok("add_account", Json{{"input", input}})["id"];
  }
  void TearDown() override {
    dovecot.reset();
    smtp.reset();
    ::unsetenv("SSL_CERT_FILE");
  }

  Answer call(const std::string& cmd, Json args) { return testing::call_command(app, cmd, std::move(args)); }
  Json ok(const std::string& cmd, Json args) { return testing::call_ok(app, cmd, std::move(args)); }
  Json message_args(uint32_t uid) const { return Json{{"accountId", id}, {"folder", "INBOX"}, {"uid", uid}}; }
  // Works on a copy of the arguments, so calls can be nested to add several keys and the original
  // stays as it was.
  Json with(Json args, const std::string& key, Json value) const {
    args[key] = std::move(value);
    return args;
  }

  bool seen_on_server(uint32_t uid) { return testing::seen_on_dovecot(*dovecot, "INBOX", uid); }

  // Dovecot's log: logins and the bytes it sent in each finished session.
  std::string log() const { return testing::read_text_file(dovecot->get("LOG")); }
  // Stepping one character past each hit lets the search go on to the next line; without it the
  // loop would find the same login forever.
  static size_t logins(const std::string& text) {
    size_t n = 0;
    for (size_t at = 0; (at = text.find("Login: user=<", at)) != std::string::npos; ++at) ++n;
    return n;
  }
  // One entry for each session that ended with a logout, in log order: "Logged out in=812
  // out=5120" gives 5120. A session still open has no such line and is not counted.
  static std::vector<size_t> sent_bytes(const std::string& text) {
    std::vector<size_t> out;
    static const std::regex logged_out("Logged out in=\\d+ out=(\\d+)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), logged_out); it != std::sregex_iterator(); ++it)
      out.push_back(std::stoul((*it)[1]));
    return out;
  }
  // The log lines of sessions that ended after `from` (Dovecot writes them as it goes).
  std::string log_since(size_t from, size_t logouts) const {
    // Asks up to 100 times, 50 ms apart, so about five seconds. After that it returns whatever the
    // log holds, and the caller's own checks fail with that text. `from` must not lie beyond the
    // end of the log, or substr throws.
    for (int i = 0; i < 100; ++i) {
      std::string text = log().substr(from);
      if (sent_bytes(text).size() >= logouts) return text;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return log().substr(from);
  }
};

TEST_F(AttachmentsThroughDispatch, SaveTwicePreviewAndStayInsideDownloads) {
  const fs::path dl = downloads_dir();
  // A null sub-folder here and a missing one in the next call mean the same: straight into
  // Downloads.
  const Json first = ok("save_attachment", with(with(message_args(1), "index", 0), "podpriecinok", nullptr));
  const Json second = ok("save_attachment", with(message_args(1), "index", 0));
  ASSERT_TRUE(first.is_string() && second.is_string());
  EXPECT_EQ(first.get<std::string>(), (dl / "x.pdf").string());
  EXPECT_EQ(second.get<std::string>(), (dl / "x (2).pdf").string());
  EXPECT_EQ(testing::read_text_file(first.get<std::string>()), three_parts()[0].bytes);
  EXPECT_EQ(testing::read_text_file(second.get<std::string>()), three_parts()[0].bytes);
  EXPECT_FALSE(seen_on_server(1));

  // A sub-folder with ".." in it stays one level below Downloads.
  const Json sub = ok("save_attachment", with(with(message_args(1), "index", 2), "podpriecinok", "../von"));
  // The whole of "../von" comes out as one folder name, "_von", so neither the dots nor the slash
  // act as a path.
  EXPECT_EQ(sub.get<std::string>(), (dl / "_von" / "obr.png").string());
  EXPECT_FALSE(fs::exists(dl.parent_path() / "von"));
  // A link planted in Downloads that leads out is refused, and nothing is written there.
  testing::TempDir outside{"prilohy-von"};
  fs::create_symlink(outside.path(), dl / "odkaz");
  auto refused = call("save_attachment", with(with(message_args(1), "index", 0), "podpriecinok", "odkaz"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, error_kind_text(ErrorId::OutsideDownloads));
  EXPECT_TRUE(fs::is_empty(outside.path()));

  // The message has indexes 0 to 2. The missing attachment must be noticed before the sub-folder
  // is made, or an empty "nove" would be left behind.
  auto beyond = call("save_attachment", with(with(message_args(1), "index", 3), "podpriecinok", "nove"));
  EXPECT_EQ(beyond.error().text, "príloha sa v správe nenašla");
  EXPECT_FALSE(fs::exists(dl / "nove"));
  EXPECT_EQ(call("save_attachment", with(message_args(99), "index", 0)).error().text,
            "IMAP: " + error_kind_text(ErrorId::MessageNotFound));

  char marker[64];
  // The value comes back without a terminating NUL, so the string below is built from the returned
  // length.
  ssize_t n = getxattr(first.get<std::string>().c_str(), "user.Zone.Identifier", marker, sizeof marker);
  if (n < 0 && (errno == ENOTSUP || errno == EOPNOTSUPP)) {
    // A file system without user attributes counts as a failure, not a skip, because the marker
    // could not be checked. It is not fatal, so the preview checks below still run.
    ADD_FAILURE() << "no user extended attributes in " << dl;
  } else {
    EXPECT_EQ(std::string(marker, static_cast<size_t>(n)), "[ZoneTransfer]\r\nZoneId=3\r\n");
  }

  // The answer must not depend on voTarvioni: null, true and false go through the same four paths.
  // A file inside Downloads and the Downloads folder itself are both accepted and answer false.
  for (Json in_app : {Json(nullptr), Json(true), Json(false)}) {
    EXPECT_EQ(ok("nahlad_prilohy", Json{{"cesta", first}, {"voTarvioni", in_app}}), Json(false));
    EXPECT_EQ(ok("nahlad_prilohy", Json{{"cesta", dl.string()}, {"voTarvioni", in_app}}), Json(false));
    // This path begins with the Downloads folder as text but leads to its sibling, so comparing
    // prefixes alone would let it through.
    EXPECT_EQ(
        call("nahlad_prilohy", Json{{"cesta", (dl / ".." / "config").string()}, {"voTarvioni", in_app}}).error().text,
        error_kind_text(ErrorId::PreviewOutside));
    EXPECT_EQ(call("nahlad_prilohy", Json{{"cesta", (dl / "nie.pdf").string()}, {"voTarvioni", in_app}}).error().text,
              "príloha sa nenašla");
  }
  EXPECT_FALSE(seen_on_server(1));
}

TEST_F(AttachmentsThroughDispatch, ForwardOnceOverOneConnectionAndSendOn) {
  const Json got = ok("forward_attachments", with(message_args(1), "count", 3));
  ASSERT_TRUE(got.is_array());
  ASSERT_EQ(got.size(), 3u);
  std::vector<OutAttachment> records;
  for (size_t i = 0; i < 3; ++i) {
    records.push_back(OutAttachment{got[i]["name"], got[i]["mime"], got[i]["data"]});
    EXPECT_EQ(records[i].name, three_parts()[i].name);
    EXPECT_EQ(records[i].mime, three_parts()[i].mime);
    EXPECT_EQ(base64_decode_strict(records[i].data), three_parts()[i].bytes);
  }
  // Compares the serialized text, so key order and formatting have to match as well as the values.
  EXPECT_EQ(got.dump(), serialize_out_attachment(records));
  // The forward read over the account's kept session; saving the account ends it, and
  // Dovecot logs what it sent in it.
  ok("update_account", Json{{"id", id}, {"input", input}});
  // Reading from offset 0 makes the login count cover everything since the server started, adding
  // the account included.
  const std::string session = log_since(0, 1);
  EXPECT_EQ(logins(session), 1u) << session;
  const auto out = sent_bytes(session);
  ASSERT_EQ(out.size(), 1u) << session;
  const size_t message_size = fs::file_size(seed / "01.eml");
  // The bounds leave room for protocol replies and line endings but not for a second copy: for a
  // message of 100000 bytes the total must lie between 100001 and 149999, while two downloads
  // would send at least 200000.
  EXPECT_GT(out[0], message_size);
  EXPECT_LT(out[0], message_size * 3 / 2) << "the message went out more than once";
  EXPECT_FALSE(seen_on_server(1));

  // A negative number, a fraction and a string are each refused. rfind with position 0 returns 0
  // only when the text starts with the given prefix, so the ending may differ from case to case.
  for (Json bad : {Json(-1), Json(1.5), Json("3")})
    EXPECT_EQ(
        call("forward_attachments", with(message_args(1), "count", bad))
            .error()
            .text.rfind("okno poslalo príkaz s neplatnou hodnotou: argument „count“ príkazu „forward_attachments“ ", 0),
        0u)
        << bad.dump();
  EXPECT_EQ(ok("forward_attachments", with(message_args(1), "count", 0)), Json::array());
  // Asking for more than the three attachments is an error, not a shorter list.
  EXPECT_EQ(call("forward_attachments", with(message_args(1), "count", 4)).error().text, "príloha sa v správe nenašla");

  // The records go into a new message as they came and arrive with the same bytes.
  Json message{{"to", Json::array({"jana@example.test"})}, {"subject", "Fwd: Tri"}, {"html", "<p>Posielam.</p>"},
               {"attachments", got}};
  EXPECT_EQ(ok("send_message", Json{{"accountId", id}, {"message", message}, {"sentFolder", nullptr}}), Json(nullptr));
  const std::string delivered = testing::read_text_file(fs::path(smtp->get("MAIL_DIR")) / "0001.eml");
  ASSERT_FALSE(delivered.empty());
  MimeMessage parsed = parse_mime_message(delivered);
  ASSERT_TRUE(parsed);
  // The part returned by GMime belongs to the message, so `parsed` has to stay alive while the
  // attachments are extracted.
  auto sent = extract_attachments(g_mime_message_get_mime_part(parsed.get()), 10);
  ASSERT_EQ(sent.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(sent[i].name, three_parts()[i].name);
    EXPECT_EQ(sent[i].data, three_parts()[i].bytes);
  }
}

TEST_F(AttachmentsThroughDispatch, TwentyFiveMebibytesForwardOneByteMoreFails) {
  const Json exact = ok("forward_attachments", with(message_args(2), "count", 1));
  ASSERT_EQ(exact.size(), 1u);
  EXPECT_EQ(exact[0]["name"], "velka.bin");
  auto bytes = base64_decode_strict(exact[0]["data"].get<std::string>());
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), kBound);
  // EXPECT_TRUE on the comparison instead of EXPECT_EQ, so that a mismatch does not print 25 MiB
  // of bytes twice.
  EXPECT_TRUE(*bytes == pattern_bytes(kBound, 4));
  EXPECT_EQ(call("forward_attachments", with(message_args(2), "count", 2)).error().text,
            "prílohy spolu presahujú 25 MB — prepošli ich po častiach");
  EXPECT_FALSE(seen_on_server(2));
}

TEST_F(AttachmentsThroughDispatch, FillingNamesPeeksAndCachesCleanBodies) {
  // The sync comes first because it puts the two messages into the store, where the filling of
  // names finds its work.
  ASSERT_EQ(ok("sync_folder", Json{{"accountId", id}, {"folder", "INBOX"}}).size(), 2u);
  EXPECT_EQ(ok("doplnit_nazvy_priloh", Json{{"limit", nullptr}}), Json(2));
  auto body = body_get(*store, id, "INBOX", 1);
  // Two layers to check: the outer one says the read succeeded, the inner one that a body is
  // cached.
  ASSERT_TRUE(body && *body);
  ASSERT_TRUE((*body)->html);
  EXPECT_NE((*body)->html->find("V prilohe."), std::string::npos);
  EXPECT_EQ((*body)->html->find("script"), std::string::npos);
  EXPECT_TRUE(attachment_name_backlog(*store, 60)->empty());
  // Nothing is left after the first run, so the second fills none. Leaving `limit` out is accepted
  // just as null is.
  EXPECT_EQ(ok("doplnit_nazvy_priloh", Json::object()), Json(0));
  EXPECT_FALSE(seen_on_server(1));
  EXPECT_FALSE(seen_on_server(2));
}

}  // namespace
}  // namespace tarvion::app
