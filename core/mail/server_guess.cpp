/*
 * Suggests IMAP and SMTP settings from an e-mail address. The part after the last "@" is looked up
 * in a fixed table of providers; a domain not found there gets host names built from it with the
 * usual TLS ports.
 */
#include "mail/server_guess.hpp"

#include <array>

#include "base/unicode_text.hpp"

namespace tarvion {

namespace {

// Short names that keep each table row on one line.
constexpr auto T = Security::ImplicitTls;
constexpr auto S = Security::Starttls;

// Proton Mail is reached through its bridge program on the user's own computer.
constexpr std::array kPresets{
    ProviderPreset{"gmail.com", "imap.gmail.com", "smtp.gmail.com", 993, 465, T, T},
    ProviderPreset{"googlemail.com", "imap.gmail.com", "smtp.gmail.com", 993, 465, T, T},
    ProviderPreset{"icloud.com", "imap.mail.me.com", "smtp.mail.me.com", 993, 587, T, S},
    ProviderPreset{"me.com", "imap.mail.me.com", "smtp.mail.me.com", 993, 587, T, S},
    ProviderPreset{"fastmail.com", "imap.fastmail.com", "smtp.fastmail.com", 993, 465, T, T},
    ProviderPreset{"proton.me", "127.0.0.1", "127.0.0.1", 1143, 1025, S, S},
    ProviderPreset{"websupport.sk", "imap.websupport.sk", "smtp.websupport.sk", 993, 465, T, T},
    ProviderPreset{"zoho.com", "imap.zoho.com", "smtp.zoho.com", 993, 465, T, T},
};

}  // namespace

// The span views a constant with static storage, so it stays valid for the whole run.
std::span<const ProviderPreset> provider_presets() { return kPresets; }

ServerGuess guess_servers(std::string_view email) {
  const auto at = email.rfind('@');
  // Text without "@" is taken as the domain itself. Lower-casing lets "Gmail.com" match its row.
  const std::string domain = lower_full(at == std::string_view::npos ? email : email.substr(at + 1));
  for (const auto& p : kPresets) {
    if (p.domain == domain) {
      return ServerGuess{std::string(p.imap_host), p.imap_port, p.imap_security,
                         std::string(p.smtp_host), p.smtp_port, p.smtp_security};
    }
  }
  return ServerGuess{"imap." + domain, 993, Security::ImplicitTls, "smtp." + domain, 465, Security::ImplicitTls};
}

}  // namespace tarvion
