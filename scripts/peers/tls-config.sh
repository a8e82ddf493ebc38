# Sourced by the peers that serve TLS: they run under the suite's own OpenSSL configuration,
# whatever the machine's policy or the environment of the test that starts them says.
OPENSSL_CONF=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../tests/tls" && pwd)/peers.cnf
export OPENSSL_CONF
