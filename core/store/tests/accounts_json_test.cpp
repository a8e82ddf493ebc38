/*
 * Pins down how accounts, security modes and account inputs are read from JSON and how accounts
 * are written, down to the exact Slovak error texts. One sample account and its JSON text serve as
 * the reference: writing must give that text, reading must give back that account, and the refusal
 * cases for accounts are mostly the same text with one member changed. Case tables hold an input
 * and the expected outcome, so success and failure are compared as plain strings.
 */
#include "store/accounts_json.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarvion {
namespace {

// The name holds quotes and an accented letter so that escaping and UTF-8 are exercised too.
// authserv_id is left at its default, which the JSON text expects to be empty.
Account sample() {
  Account a;
  a.id = "5f0c3c2e-1a2b-4c3d-8e4f-0123456789ab";
  a.name = "Jana \"J\" Nová";
  a.email = "jana@firma.sk";
  a.imap_host = "imap.firma.sk";
  a.imap_port = 993;
  a.imap_security = Security::ImplicitTls;
  a.smtp_host = "smtp.firma.sk";
  a.smtp_port = 587;
  a.smtp_security = Security::Starttls;
  a.username = "jana";
  a.color = "#C4362C";
  a.created_at = "2024-03-01 08:00:00";
  a.auth = "heslo";
  return a;
}

// Must agree with sample() member by member and in this order, since the writer's output is
// compared byte for byte. The error columns below are counted in this text as well, so changing
// any length here moves them.
constexpr const char* kSample =
    R"({"id":"5f0c3c2e-1a2b-4c3d-8e4f-0123456789ab","name":"Jana \"J\" Nová","email":"jana@firma.sk",)"
    R"("imap_host":"imap.firma.sk","imap_port":993,"imap_security":"tls","smtp_host":"smtp.firma.sk",)"
    R"("smtp_port":587,"smtp_security":"starttls","username":"jana","color":"#C4362C",)"
    R"("created_at":"2024-03-01 08:00:00","auth":"heslo","authserv_id":""})";

// Gives "ok" or the full error text, so one string comparison covers accepted and refused inputs
// alike.
template <class T>
std::string outcome(const json::Read<T>& r) {
  return r ? "ok" : json::error_text(r.error());
}

// kSample with one member's value replaced (or the member dropped when `value` is empty).
std::string sample_with(const std::string& key, const std::string& value) {
  // `value` is itself parsed as JSON: a text needs its own quotes, as in "SSL" with them, and an
  // empty JSON text is a pair of quotes, not an empty argument. A new key goes in as an extra
  // member.
  auto j = json::Value::parse(kSample);
  if (value.empty()) {
    j.erase(key);
  } else {
    j[key] = json::Value::parse(value);
  }
  return j.dump();
}

TEST(AccountJson, WritesTheFourteenKeysInFieldOrder) {
  EXPECT_EQ(account_to_text(sample()), kSample);
  // Both sides pass through dump(), so this checks the members and values of the tree form, while
  // the line above checks the exact text.
  EXPECT_EQ(account_to_json(sample()).dump(), json::Value::parse(kSample).dump());
}

// Covers both entrances, the raw text and an already parsed value, which must yield the same
// account.
TEST(AccountJson, ReadsBackWhatItWrites) {
  auto text = std::string("[") + kSample + "]";
  auto list = account_from_json(text);
  ASSERT_TRUE(list) << outcome(list);
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0], sample());
  auto from_value = account_from_json_value(json::Value::parse(text));
  ASSERT_TRUE(from_value);
  EXPECT_EQ((*from_value)[0], sample());
}

TEST(AccountJson, SyncDocumentRules) {
  struct Case {
    std::string text;
    std::string want;
  };
  // Columns count bytes from 1 and point at the last byte read when the error is found. In the
  // repeated "id" case that is byte 15, the closing quote of the second key; with 70000 as the
  // port it is 141, its last digit, where the accented letter of the name has counted as two. A
  // missing member is noticed only at the closing brace, hence 318. An account may also be a bare
  // list in field order: 12 elements are enough because the last two of the fourteen fields, auth
  // and authserv_id, have defaults, and 11 fail at the inner bracket, byte 51.
  const Case cases[] = {
      {"[" + sample_with("auth", "") + "]", "ok"},
      {"[" + sample_with("color", "") + "]", "chýba pole „[0].color“ (riadok 1, stĺpec 318)"},
      {"[" + sample_with("imap_security", R"("SSL")") + "]",
       "pole „[0].imap_security“ má byť jedna z hodnôt „tls“, „starttls“, nie „SSL“ (riadok 1, stĺpec 161)"},
      {"[" + sample_with("imap_port", "70000") + "]",
       "pole „[0].imap_port“ má byť celé číslo od 0 do 65535, nie 70000 (riadok 1, stĺpec 141)"},
      {"[" + sample_with("extra", R"({"any":[1,2]})") + "]", "ok"},
      {R"([{"id":"a","id":"b"}])", "pole „[0].id“ je v objekte dvakrát (riadok 1, stĺpec 15)"},
      {"{}", "hodnota má byť zoznam, nie objekt (riadok 1, stĺpec 0)"},
      {R"([["i","n","e","h",1,"tls","s",2,"starttls","u","c","t"]])", "ok"},
      {R"([["i","n","e","h",1,"tls","s",2,"starttls","u","c"]])",
       "pole „[0]“: počet prvkov zoznamu je 11, treba aspoň 12 (riadok 1, stĺpec 51)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(outcome(account_from_json(c.text)), c.want);
  }
  auto no_auth = account_from_json("[" + sample_with("auth", "") + "]");
  ASSERT_TRUE(no_auth);
  // The key was dropped from the document, so this value can only come from the reader's default.
  EXPECT_EQ((*no_auth)[0].auth, "heslo");
  // A document written before the receiving server was kept means the default one.
  auto no_server = account_from_json("[" + sample_with("authserv_id", "") + "]");
  ASSERT_TRUE(no_server);
  EXPECT_EQ((*no_server)[0].authserv_id, "");
}

TEST(SecurityJson, Forms) {
  struct Case {
    const char* text;
    const char* want;  // "tls"/"starttls" for a value, else the error without position
  };
  // A mode is either a text or an object with exactly one key whose value is null. Names are
  // matched with their letter case, and the key count is checked before the name.
  const Case cases[] = {
      {R"("tls")", "tls"},
      {R"("starttls")", "starttls"},
      {R"({"starttls":null})", "starttls"},
      {R"({"tls":null})", "tls"},
      {R"("SSL")", "hodnota má byť jedna z hodnôt „tls“, „starttls“, nie „SSL“"},
      {R"("STARTTLS")", "hodnota má byť jedna z hodnôt „tls“, „starttls“, nie „STARTTLS“"},
      {R"({"SSL":null})", "hodnota má byť jedna z hodnôt „tls“, „starttls“, nie „SSL“"},
      {R"({})", "hodnota má mať práve jeden kľúč, nie 0"},
      {R"({"tls":null,"starttls":null})", "hodnota má mať práve jeden kľúč, nie 2"},
      {R"({"tls":1})", "hodnota má byť null, nie celé číslo"},
      {R"(5)", "hodnota má byť text, nie celé číslo"},
      {R"(null)", "hodnota má byť text, nie null"},
      {R"(["tls"])", "hodnota má byť text, nie zoznam"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto from_value = read_security_json(json::Value::parse(c.text));
    auto from_text = json::from_text<Security>(c.text);
    std::string got = from_value ? std::string(security_text(*from_value)) : json::error_text(from_value.error());
    EXPECT_EQ(got, c.want);
    // Must hold before the branches below, which read the value or the error of both results.
    ASSERT_EQ(bool(from_text), bool(from_value));
    if (from_text) {
      EXPECT_EQ(*from_text, *from_value);
    } else {
      // Reason and path are compared one by one because only the reading from text knows a
      // position; a parsed value has none, so whole messages would differ.
      EXPECT_EQ(from_text.error().reason, from_value.error().reason);
      EXPECT_EQ(from_text.error().path, from_value.error().path);
      EXPECT_EQ(from_text.error().line, 1u);
    }
  }
}

// Both security modes, color and auth are absent here and get defaults. An unknown key is passed
// over, and an empty password is accepted because the key is present.
TEST(AccountInputJson, DefaultsOfAbsentKeys) {
  auto in = read_account_input(json::Value::parse(
      R"({"name":"n","email":"e","imap_host":"i","imap_port":993,"smtp_host":"s","smtp_port":465,)"
      R"("username":"u","password":"","ignored":true})"));
  ASSERT_TRUE(in) << outcome(in);
  EXPECT_EQ(in->imap_security, Security::ImplicitTls);
  EXPECT_EQ(in->smtp_security, Security::Starttls);
  EXPECT_EQ(in->color, "#C4362C");
  EXPECT_EQ(in->auth, "heslo");
  EXPECT_EQ(in->password, "");
}

TEST(AccountInputJson, Refusals) {
  struct Case {
    const char* value;
    const char* want;
  };
  // Fields are read in order and the first problem is reported: with only a password given, the
  // name is missed first, and a port of -1 is refused although later fields are absent too. Null
  // does not stand for an absent color, and neither 1.5 nor the text "993" is converted to a port.
  // The list form takes 10 to 13 elements: ten up to the password, then color, auth and
  // authserv_id as optional ones.
  const Case cases[] = {
      {R"({"password":"p"})", "chýba pole „name“"},
      {R"({"name":"n","email":"e","imap_host":"i","imap_port":1,"smtp_host":"s","smtp_port":2,"username":"u"})",
       "chýba pole „password“"},
      {R"({"name":"n","email":"e","imap_host":"i","imap_port":1,"smtp_host":"s","smtp_port":2,"username":"u",)"
       R"("password":"p","color":null})",
       "pole „color“ má byť text, nie null"},
      {R"({"name":"n","email":"e","imap_host":"i","imap_port":-1})",
       "pole „imap_port“ má byť celé číslo od 0 do 65535, nie -1"},
      {R"({"name":"n","email":"e","imap_host":"i","imap_port":1.5})",
       "pole „imap_port“ má byť celé číslo, nie desatinné číslo"},
      {R"({"name":"n","email":"e","imap_host":"i","imap_port":"993"})", "pole „imap_port“ má byť celé číslo, nie text"},
      {R"(["n","e","i",1,"tls","s",2,"starttls","u","p"])", "ok"},
      {R"(["n","e","i",1,"tls","s",2,"starttls","u"])", "hodnota: počet prvkov zoznamu je 9, treba aspoň 10"},
      {R"(["n","e","i",1,"tls","s",2,"starttls","u","p","c","heslo","mx.firma.sk"])", "ok"},
      {R"(["n","e","i",1,"tls","s",2,"starttls","u","p","c","heslo","mx.firma.sk","x"])",
       "hodnota: počet prvkov zoznamu je 14, najviac môže byť 13"},
      {R"("x")", "hodnota má byť objekt, nie text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(outcome(read_account_input(json::Value::parse(c.value))), c.want);
  }
}

TEST(AccountInputJson, BadSecurityNamesTheArgument) {
  auto args = json::Value::parse(
      R"({"input":{"name":"n","email":"e","imap_host":"i","imap_port":993,"imap_security":"SSL",)"
      R"("smtp_host":"s","smtp_port":465,"username":"u","password":"p"}})");
  // The argument's name becomes the start of the error path, so a fault inside the object reads as
  // input.imap_security, and the message also names the command.
  auto in = json::arg<AccountInput>(args, "add_account", "input");
  ASSERT_FALSE(in);
  EXPECT_EQ(in.error(),
            "argument „input.imap_security“ príkazu „add_account“ má byť jedna z hodnôt „tls“, „starttls“, nie „SSL“");
}

}  // namespace
}  // namespace tarvion
