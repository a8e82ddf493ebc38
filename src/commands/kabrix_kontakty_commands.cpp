// The contact commands of the companion platform: the import, the firm choice, the Google
// switch, and changing or creating one platform contact (the work is
// companion/contact_import's). Each reads the local contacts' search copy again after.
#include <string>

#include "app.hpp"
#include "base/json_write.hpp"
#include "commands/commands.hpp"
#include "commands/kontakty.hpp"
#include "commands/mailbox_answer.hpp"
#include "companion/contact_import.hpp"

namespace tarvion::app {
namespace {

// The member of the answered document that carries a note beside the saved choice; the
// document's reader passes over members it does not know.
constexpr std::string_view kNoteMember = "poznamka";

Answer firms_answer(const Result<FirmsChoice>& saved) {
  if (!saved) return failed(saved.error());
  Json answer = json::to_value(saved->profile);
  if (!saved->note.empty()) answer[std::string(kNoteMember)] = saved->note;
  return answer;
}

}  // namespace

void register_kabrix_contact_commands(CommandTable& t) {
  t.add("kabrix_import_kontakty", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    return refreshing_contacts(inv, store, value_answer(import_kabrix_contacts(store)));
  }));
  t.add("kabrix_set_firmy", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto firmy = inv.args.required<std::vector<int64_t>>("firmy");
    if (!firmy) return std::unexpected(firmy.error());
    return refreshing_contacts(inv, store, firms_answer(set_kabrix_firms(store, *firmy)));
  }));
  t.add("kabrix_google_kontakty_set", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto zapnut = inv.args.required<bool>("zapnut");
    if (!zapnut) return std::unexpected(zapnut.error());
    return refreshing_contacts(inv, store, value_answer(set_google_contacts(store, *zapnut)));
  }));
  t.add("kabrix_uprav_kontakt", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto uprava = inv.args.required<UpravaKontaktu>("uprava");
    if (!uprava) return std::unexpected(uprava.error());
    return refreshing_contacts(inv, store, value_answer(update_kabrix_contact(store, *uprava)));
  }));
  t.add("kabrix_novy_kontakt", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto kontakt = inv.args.required<NovyKontakt>("kontakt");
    if (!kontakt) return std::unexpected(kontakt.error());
    return refreshing_contacts(inv, store, value_answer(new_kabrix_contact(store, *kontakt)));
  }));
}

}  // namespace tarvion::app
