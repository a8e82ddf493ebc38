// Made with minisign 0.11: keys a and b, a package signed with key a in the hashed
// (default) and the legacy format.
#pragma once

namespace tarvion::shell::fixtures {

constexpr const char* kKeyA =
    "untrusted comment: minisign public key DADC354D1AA95490\n"
    "RWSQVKkaTTXc2kE6W4+n7u9BnzezGLhuN+TU0J0fVOsYkdPmHDx9YM+V\n";
constexpr const char* kKeyB =
    "untrusted comment: minisign public key C215D05318F311F3\n"
    "RWTzEfMYU9AVwkbtzaEVPYN1WpG5DFQxu6AaHGoWre7VKDCSPqLw4WtP\n";
constexpr const char* kPackage = "novy program 0.21.0\n";
constexpr const char* kHashedSig =
    "untrusted comment: signature from minisign secret key\n"
    "RUSQVKkaTTXc2usTZSyqgdux/Cu4ZybCaBKoux9wL+MrqlLf438Lpv4O4h3MXY3ulFjKcKCO1sn/opWSiH5zbJOO3P7THGFaFA0=\n"
    "trusted comment: tarvion 0.21.0\n"
    "ORmAUzJ+psRDbpIpEsUNamndQ4MUtFD9Z8a80hUIXyZL0TlXgbUIJ3N7MOppmmZQRG5QMxbZoZHRgXPJqME0Dg==\n";
constexpr const char* kLegacySig =
    "untrusted comment: signature from minisign secret key\n"
    "RWSQVKkaTTXc2nnwI39iQe70Fq+w6uC88vHoDsDGcimHKiWF3+mFSIhoBYtFamF9vWm+BUnX0A/ooHar0e5xvtZkBU3f+YtZxws=\n"
    "trusted comment: tarvion 0.21.0 legacy\n"
    "CoZZM0nio14rrtvQhqWq14h+vGqNO0cXVj3RQb9tfPgLhh87nE14lBDHlWcoxBAGwfXTal/q7MkW7Y6XmxhzDQ==\n";

}  // namespace tarvion::shell::fixtures
