// One registration function per command family; register_all_commands calls each.
// A new family adds its function here and its file beside this one.
#pragma once

namespace tarvion::app {

class CommandTable;

void register_dispatch_commands(CommandTable& t);     // haptika, cached_all, ai_apple_info
void register_shell_commands(CommandTable& t);        // app_version, reload_fresh, stav_spustenia, …
void register_predvoleny_mail_commands(CommandTable& t);
void register_profile_commands(CommandTable& t);      // get_profile, set_profile
void register_send_commands(CommandTable& t);         // send_message
void register_account_commands(CommandTable& t);      // list_accounts, add_account, …, guess_servers
void register_folder_commands(CommandTable& t);       // list_folders, cached_*, sync_*, load_older, get_message, …
void register_spam_rules_commands(CommandTable& t);   // spam_uplatnit_teraz, rules_apply_now
void register_attachment_commands(CommandTable& t);   // save_attachment, nahlad_prilohy, forward_attachments, …
void register_security_commands(CommandTable& t);     // zabezpecenie_prehlad, posud_odkazu
void register_snooze_commands(CommandTable& t);       // snooze, snooze_wake
void register_outbox_commands(CommandTable& t);       // send_later, outbox_list, outbox_cancel, outbox_message, outbox_send_now
void register_ai_runtime_commands(CommandTable& t);   // ai_ollama_spustit, ai_ram_gb, ai_aktualizacie
void register_ai_task_commands(CommandTable& t);      // ai_run, ai_hladanie, ai_status
void register_ai_model_commands(CommandTable& t);     // ai_ollama_stiahnut
void register_message_commands(CommandTable& t);      // set_seen, set_flagged, move_message, bulk, empty_folder
void register_dav_commands(CommandTable& t);          // dav_add, dav_toggle, dav_remove, dav_sync_contacts, dav_events
void register_contact_commands(CommandTable& t);      // search_contacts, contacts_counts
void register_kabrix_pairing_commands(CommandTable& t);    // kabrix_sparovat, kabrix_odpojit, kabrix_pouzivam, kabrix_stav
void register_kabrix_device_commands(CommandTable& t);     // kabrix_zariadenia, kabrix_zariadenie_zrusit
void register_kabrix_signature_commands(CommandTable& t);  // kabrix_import_podpisy
void register_kabrix_account_commands(CommandTable& t);    // kabrix_import_ucty, kabrix_export_ucty, kabrix_ucty_prehlad
void register_kabrix_notification_commands(CommandTable& t);  // kabrix_notifikacie
void register_kabrix_calendar_commands(CommandTable& t);  // kabrix_kalendar, kabrix_polozka
void register_kabrix_mail_commands(CommandTable& t);  // kabrix_posta_ucty, kabrix_posta, kabrix_posta_vlakno, kabrix_posta_zapnut, kabrix_posta_ucty_set, kabrix_posta_odoslat, kabrix_priloha
void register_kabrix_contact_commands(CommandTable& t);  // kabrix_import_kontakty, kabrix_set_firmy, kabrix_google_kontakty_set, kabrix_uprav_kontakt, kabrix_novy_kontakt
void register_search_commands(CommandTable& t);       // hladaj_filtrom, hladaj_na_serveri
void register_sync_commands(CommandTable& t);         // sync_status, sync_setup, sync_now, sync_off, sync_delete

void register_all_commands(CommandTable& t);

}  // namespace tarvion::app
