/*
 * Fills one command table by passing it to the registration function of each command family in
 * turn. A family declared in commands.hpp but not called here still compiles, yet its commands do
 * not reach the table through this function, so a new family needs its line in both places.
 */
#include "commands/commands.hpp"

namespace tarvion::app {

void register_all_commands(CommandTable& t) {
  register_dispatch_commands(t);
  register_shell_commands(t);
  register_predvoleny_mail_commands(t);
  register_profile_commands(t);
  register_send_commands(t);
  register_account_commands(t);
  register_folder_commands(t);
  register_spam_rules_commands(t);
  register_attachment_commands(t);
  register_security_commands(t);
  register_snooze_commands(t);
  register_outbox_commands(t);
  register_ai_runtime_commands(t);
  register_ai_task_commands(t);
  register_ai_model_commands(t);
  register_message_commands(t);
  register_dav_commands(t);
  register_contact_commands(t);
  register_kabrix_pairing_commands(t);
  register_kabrix_device_commands(t);
  register_kabrix_signature_commands(t);
  register_kabrix_account_commands(t);
  register_kabrix_notification_commands(t);
  register_kabrix_calendar_commands(t);
  register_kabrix_mail_commands(t);
  register_kabrix_contact_commands(t);
  register_search_commands(t);
  register_sync_commands(t);
}

}  // namespace tarvion::app
