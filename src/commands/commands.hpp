// One registration function per command family; register_all_commands calls each.
// A new family adds its function here and its file beside this one.
#pragma once

namespace tarvion::app {

class CommandTable;

void register_dispatch_commands(CommandTable& t);     // haptika, cached_all, ai_apple_info
void register_shell_commands(CommandTable& t);        // app_version, reload_fresh, …
void register_predvoleny_mail_commands(CommandTable& t);
void register_profile_commands(CommandTable& t);      // get_profile, set_profile
void register_send_commands(CommandTable& t);         // send_message
void register_account_commands(CommandTable& t);      // list_accounts, add_account, …, guess_servers
void register_folder_commands(CommandTable& t);       // list_folders, cached_headers, sync_*, get_message
void register_spam_rules_commands(CommandTable& t);   // spam_uplatnit_teraz, rules_apply_now
void register_search_commands(CommandTable& t);       // hladaj_filtrom, hladaj_na_serveri

void register_all_commands(CommandTable& t);

}  // namespace tarvion::app
