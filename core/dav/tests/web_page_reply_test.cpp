/*
 * Checks which reply bodies count as a web page and the exact Slovak message each one gives. A
 * table runs HTML, XML, empty and plain-text replies through one call and compares the whole text,
 * so a change of wording has to be made here too.
 */
#include "dav/web_page_reply.hpp"

#include <gtest/gtest.h>

namespace tarvion {
namespace {

TEST(WebPageReply, LoginAndOtherPagesSaidAsSuch) {
  // The rows append the page's own words to these texts: its title with runs of blanks collapsed,
  // or without a title its body text stripped of tags. The password-only page has neither, so its
  // message ends bare.
  const std::string login_cal =
      "server vrátil prihlasovaciu stránku, nie kalendár — adresa vedie na prihlásenie na webe, nie na CalDAV; "
      "zadaj adresu CalDAV servera (alebo sa najprv prihlás do siete v prehliadači)";
  const std::string login_book =
      "server vrátil prihlasovaciu stránku, nie adresár — adresa vedie na prihlásenie na webe, nie na CardDAV; "
      "zadaj adresu CardDAV servera (alebo sa najprv prihlás do siete v prehliadači)";
  const std::string page_cal = "server vrátil webovú stránku, nie kalendár — skontroluj adresu CalDAV servera";
  const std::string page_book = "server vrátil webovú stránku, nie adresár — skontroluj adresu CardDAV servera";
  struct Case {
    // A byte order mark, leading blanks and upper-case tags still make a page; a "Sign in" title
    // gives the login text without a password field.
    std::string_view reply;
    bool calendar;
    std::string want;  // empty: not a web page
  } cases[] = {
      {"<!DOCTYPE html>\n<html><head><title> Prihlásenie  do\n Firmy </title></head><body><form>"
       "<input name=p type=\"password\"></form></body></html>",
       true, login_cal + " („Prihlásenie do Firmy“)"},
      {"\xEF\xBB\xBF  <HTML><body><input TYPE='Password'></body></HTML>", false, login_book},
      {"<html><head><title>Sign in – Portal</title></head><body>...</body></html>", true,
       login_cal + " („Sign in – Portal“)"},
      {"<html><body>Údržba <b>servera</b> do 18:00</body></html>", false, page_book + " („Údržba servera do 18:00“)"},
      {"<!doctype html><title>Index of /dav</title>", true, page_cal + " („Index of /dav“)"},
      {"<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\"><d:response>", true, ""},
      {"", true, ""},
      {"Internal error", false, ""},
  };
  for (const auto& c : cases) {
    auto got = web_page_error(c.reply, c.calendar);
    // No result compares as "", so a missing error and an unexpected one both fail here.
    EXPECT_EQ(got ? got->text : "", c.want) << c.reply;
  }
}

}  // namespace
}  // namespace tarvion
