// From the address-data of a CardDAV reply to local contact rows. Only the properties a
// contact row needs are read (UID, FN, N, EMAIL, TEL, ORG, TITLE, and the kind of card),
// also with a group prefix (ITEM1.EMAIL, as Apple writes them). Structured values (N,
// ORG) are cut at their unescaped semicolons and then unescaped; a tel: URI gives its
// number. A preferred e-mail or phone (a "pref" anywhere in the line's parameters) wins
// over the first one. Group cards (KIND:group, Apple's X-ADDRESSBOOKSERVER-KIND) are no
// contacts; an organisation's card (KIND:org, Apple's X-ABShowAs:COMPANY) is kept under its
// firm with no person's name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/store_contacts.hpp"

namespace tarvion {

// The query of every card of an address book, exactly as sent (133 bytes).
inline constexpr std::string_view kAddressbookQuery =
    R"(<c:addressbook-query xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:carddav"><d:prop><c:address-data/></d:prop></c:addressbook-query>)";

enum class CardKind { Person, Group, Organisation };

struct VCardFields {
  std::string href;  // where the server keeps the card, as its reply wrote it
  std::string uid;
  std::string name;
  std::string email;
  std::string phone;
  std::string company;
  std::string position;
  bool email_pref = false;  // the e-mail taken so far came from a preferred line
  CardKind kind = CardKind::Person;
};

// The cards of one address-data text that were closed and hold a name, a firm, an e-mail
// or a phone, groups left out, in order (the href left empty). An unclosed card, or one
// interrupted by another BEGIN, is dropped. Values written quoted-printable (vCard 2.1,
// with soft line breaks) or in another CHARSET are decoded before they are unescaped.
std::vector<VCardFields> read_vcards(std::string_view text);

// The id of a card of address book `book_href` of DAV account `account_id`:
// "dav:{account}:{book}:{uid}", or "dav:{account}:{book}:{href}" for a card without a
// UID; the same UID in two books is two cards.
std::string card_id(std::string_view account_id, std::string_view book_href, const VCardFields& card);
// The ids the same card had before the book was part of them ("dav:{account}:{uid}",
// "dav:{account}:{book}:{email}"), which its new row replaces.
std::vector<std::string> earlier_card_ids(std::string_view account_id, std::string_view book_href,
                                          const VCardFields& card);
ContactEntry contact_from_card(std::string_view account_id, std::string_view book_href, const VCardFields& card);

}  // namespace tarvion
