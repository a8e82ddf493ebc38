/*
 * Turns a model name into a repository and tag, requests that manifest, and reduces its bytes to a
 * digest and a total size. check_registry_model runs the steps in order: registry_name first, so
 * that a name it rejects costs no request, then the HTTP call, then registry_build_of on the body.
 * Failures come back as a CoreError inside the Result.
 */
#include "ai/model_registry.hpp"

#include <chrono>

#include "ai/runtime_agent.hpp"
#include "base/json_read.hpp"
#include "base/sha256.hpp"
#include "http/http_client.hpp"
#include "tls/tls_config.hpp"

namespace tarvion {
namespace {

// A member "size" that is a non-negative whole number; anything else counts 0.
uint64_t size_of(const json::Value& v) {
  if (!v.is_object()) return 0;
  auto it = v.find("size");
  if (it == v.end()) return 0;
  if (it->is_number_unsigned()) return it->get<uint64_t>();
  // The sign is tested before the cast, since -1 would otherwise become 18446744073709551615 and
  // swamp the sum.
  if (it->is_number_integer() && it->get<int64_t>() >= 0) return static_cast<uint64_t>(it->get<int64_t>());
  return 0;
}

CoreError not_from_registry(const RuntimeUpdateSources& sources) {
  return filled_error(CoreErrorKind::Other, ErrorId::ModelNotFromRegistry, {sources.site_host});
}

}  // namespace

std::optional<RegistryName> registry_name(std::string_view model) {
  RegistryName n;
  size_t colon = model.rfind(':');
  // A colon with a slash after it belongs to a port, not a tag: "host.tld:5000/owner/name" stays
  // whole here, gets the tag "latest", and is turned down below for the dot in its first part.
  if (colon == std::string_view::npos || model.substr(colon + 1).find('/') != std::string_view::npos) {
    n.repository = model;
    n.tag = "latest";
  } else {
    n.repository = model.substr(0, colon);
    n.tag = model.substr(colon + 1);
  }
  // Tested before the prefix goes on, because ":4b" would otherwise pass as "library/".
  if (n.repository.empty()) return std::nullopt;
  size_t slash = n.repository.find('/');
  if (slash == std::string::npos) {
    n.repository = "library/" + n.repository;
  } else if (n.repository.substr(0, slash).find('.') != std::string::npos) {
    return std::nullopt;
  }
  return n;
}

Result<RegistryBuild> registry_build_of(std::string_view manifest) {
  auto doc = json::parse_value(manifest);
  if (!doc) return fail(filled_error(CoreErrorKind::Other, ErrorId::ManifestUnreadable, {json::error_text(doc.error())}));
  RegistryBuild b;
  // Hashes the bytes as received, not the parsed document: writing the JSON out again could change
  // spacing or member order and so the digest.
  b.digest = sha256_hex(manifest);
  if (doc->is_object()) {
    if (auto layers = doc->find("layers"); layers != doc->end() && layers->is_array())
      for (const auto& layer : *layers) b.size += size_of(layer);
    if (auto config = doc->find("config"); config != doc->end()) b.size += size_of(*config);
  }
  return b;
}

Result<RegistryBuild> check_registry_model(const RuntimeUpdateSources& sources, std::string_view model) {
  auto name = registry_name(model);
  if (!name) return fail(not_from_registry(sources));
  auto tls = shared_tls_client_config();
  http::Request rq;
  rq.url = runtime_api_url(sources.registry, "/v2/" + name->repository + "/manifests/" + name->tag);
  rq.headers.push_back({"Accept", "application/vnd.docker.distribution.manifest.v2+json"});
  // The request only points at the configuration, so the local tls has to outlive the send.
  if (tls) rq.tls = &*tls;
  rq.connect_timeout = std::chrono::seconds(5);
  rq.timeout = std::chrono::seconds(15);
  rq.max_redirects = 5;
  rq.reply_limit = kManifestLimit;
  rq.cut_at_limit = true;
  auto reply = http::send(std::move(rq));
  if (!reply) {
    const http::Failure& f = reply.error();
    // Once a good status line arrived, the failure is one of reading the body.
    std::string_view what = f.status > 0 && f.status < 400          ? "odpoveď servera neprišla celá"
                            : f.kind == http::FailureKind::TimedOut ? "server neodpovedal včas"
                                                                    : "server je nedostupný";
    return fail(filled_error(CoreErrorKind::Other, ErrorId::RegistryFailed, {what}, f.description));
  }
  // A 404 page stops here, before its body could be hashed as if it were a manifest.
  if (reply->status >= 400)
    return fail(filled_error(CoreErrorKind::Other, ErrorId::RegistryFailed, {http_status_description(reply->status)}));
  return registry_build_of(reply->body);
}

}  // namespace tarvion
