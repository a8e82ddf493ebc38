/*
 * Gathers the update report for the runtime and its models: how it was installed, its running and
 * newest versions, whether each installed model has a different build in the registry, and which
 * presets suit the machine's memory. runtime_update_info asks the sources one after another and
 * lets each fail by itself, so a report comes back even with no network or runtime. The installed
 * list is fetched once and serves both the model rows and the downloaded marks of the presets. The
 * to_json functions then fix the shape the report has as JSON.
 */
#include "ai/runtime_updates.hpp"

#include <array>
#include <chrono>
#include <filesystem>

#include "ai/runtime.hpp"
#include "ai/runtime_agent.hpp"
#include "base/ascii.hpp"
#include "base/json_read.hpp"
#include "http/http_client.hpp"
#include "tls/tls_config.hpp"
#include "tls/tls_failure.hpp"

namespace tarvion {

struct RuntimeVersion {
  std::string version;
};

}  // namespace tarvion

// This specialization has to stand before the first use of runtime_get with RuntimeVersion, which
// reads the reply through it.
template <>
struct tarvion::json::Record<tarvion::RuntimeVersion> {
  static constexpr std::string_view name = "V";
  static constexpr auto members = std::tuple{req("version", &tarvion::RuntimeVersion::version)};
};

namespace tarvion {
namespace {

struct Preset {
  std::string_view model;
  std::string_view popis;
  uint64_t min_ram_gb;
};
constexpr std::array<Preset, 4> kPresets = {{
    {"gemma3:4b", "Gemma 3 4B — rýchla, na bežné zhrnutia a odpovede", 8},
    {"gemma3:12b", "Gemma 3 12B — presnejšia slovenčina, dlhšie e-maily", 16},
    {"gemma3:27b", "Gemma 3 27B — najlepšia kvalita, potrebuje veľa pamäte", 48},
    {"qwen3:8b", "Qwen 3 8B — dobrá alternatíva, viac jazykov", 16},
}};

// GET of one runtime path, read as the record T.
template <class T>
Result<T> runtime_get(std::string_view base_url, std::string_view path) {
  auto reply = runtime_send("GET", runtime_api_url(base_url, path), std::nullopt);
  if (!reply) return fail(runtime_unreachable(reply.error()));
  // The status is tested before parsing, so an error page is reported by its status and not as
  // unreadable JSON.
  if (reply->status >= 400) return fail(filled_error(CoreErrorKind::Other, ErrorId::AiRuntimeStatus, {http_status_description(reply->status)}));
  auto read = json::from_text<T>(reply->body);
  if (!read) return fail(json::reply_read_error(read.error()));
  return std::move(*read);
}

std::string install_source() {
  auto exe = find_ollama_exe();
  if (!exe) return "";
  std::error_code ec;
  // Resolving links matters for the guess: "/usr/local/bin/ollama" says nothing about its origin,
  // while the Homebrew "Cellar" directory it may link to does. If resolving fails, the path as
  // found is used.
  std::filesystem::path resolved = std::filesystem::canonical(*exe, ec);
  return install_source_of(ec ? *exe : resolved.string());
}

}  // namespace

void to_json(nlohmann::ordered_json& j, const ModelAktualizacia& m) {
  j = nlohmann::ordered_json::object();
  j["nazov"] = m.nazov;
  j["lokalny_digest"] = m.lokalny_digest;
  j["vzdialeny_digest"] = m.vzdialeny_digest;
  j["velkost"] = m.velkost;
  j["velkost_nova"] = m.velkost_nova;
  j["novsia"] = m.novsia;
  j["chyba"] = m.chyba;
}

void to_json(nlohmann::ordered_json& j, const OdporucanyModel& m) {
  j = nlohmann::ordered_json::object();
  j["nazov"] = m.nazov;
  j["popis"] = m.popis;
  j["velkost"] = m.velkost;
  j["stiahnuty"] = m.stiahnuty;
  j["odporucany"] = m.odporucany;
}

void to_json(nlohmann::ordered_json& j, const RuntimeUpdateReport& r) {
  j = nlohmann::ordered_json::object();
  j["ollama_bezi"] = r.ollama_bezi;
  j["ollama_verzia"] = r.ollama_verzia;
  j["ollama_najnovsia"] = r.ollama_najnovsia;
  j["ollama_instalacia"] = r.ollama_instalacia;
  // Set to null first so that the key is present even without an error; ordered_json keeps the
  // order in which keys are first assigned.
  j["ollama_chyba"] = nullptr;
  if (r.ollama_chyba) {
    ShownError shown = shown_error(*r.ollama_chyba);
    j["ollama_chyba"] = {{"chyba", std::move(shown.text)},
                         {"kind", error_kind_name(error_kind_of(shown.id))},
                         {"text_id", error_kind_wire(shown.id)}};
  }
  j["modely"] = r.modely;
  j["odporucane"] = r.odporucane;
}

// The tests run from specific to general, and the first match wins: a path with both "homebrew"
// and "Ollama.app" counts as "app". Lower-casing comes first because the searched words are in
// lower case.
std::string install_source_of(std::string_view resolved_path) {
  std::string p = ascii_lower(resolved_path);
  if (p.find("ollama.app") != std::string::npos) return "app";
  for (std::string_view brew : {"cellar", "homebrew", "linuxbrew"})
    if (p.find(brew) != std::string::npos) return "brew";
  // The update advice follows the system the runtime was installed for: a Windows
  // executable is updated through its tray icon, anything else here by the install script.
  if (p.ends_with(".exe")) return "windows";
  return "linux";
}

// The limits are inclusive: 32 GB gives gemma3:12b, 31 GB still gemma3:4b, and 11 GB gemma3:1b.
std::string_view recommended_model(uint64_t ram_gb) {
  if (ram_gb >= 32) return "gemma3:12b";
  if (ram_gb >= 12) return "gemma3:4b";
  return "gemma3:1b";
}

std::vector<OdporucanyModel> presets_for(uint64_t ram_gb, const std::vector<InstalledModel>& installed) {
  std::string_view recommended = recommended_model(ram_gb);
  std::vector<OdporucanyModel> out;
  for (const Preset& p : kPresets) {
    // A preset needs its minimum memory unless it is the recommended one, which stays listed
    // regardless. With 16 GB the list holds gemma3:4b, marked as recommended, gemma3:12b and
    // qwen3:8b, while gemma3:27b with its 48 GB is left out.
    if (ram_gb < p.min_ram_gb && p.model != recommended) continue;
    OdporucanyModel m;
    m.nazov = p.model;
    m.popis = p.popis;
    for (const InstalledModel& i : installed) m.stiahnuty = m.stiahnuty || i.name == p.model;
    m.odporucany = p.model == recommended;
    out.push_back(std::move(m));
  }
  return out;
}

Result<std::string> latest_runtime_release(const RuntimeUpdateSources& sources) {
  auto tls = shared_tls_client_config();
  http::Request rq;
  rq.url = runtime_api_url(sources.release_feed, "/repos/ollama/ollama/releases/latest");
  // The GitHub API turns away requests that have no User-Agent.
  rq.headers.push_back({"User-Agent", "Tarvion"});
  rq.headers.push_back({"Accept", "application/vnd.github+json"});
  if (tls) rq.tls = &*tls;
  rq.connect_timeout = std::chrono::seconds(5);
  rq.timeout = std::chrono::seconds(10);
  rq.max_redirects = 5;
  auto reply = http::send(std::move(rq));
  if (!reply) return fail(kinded_error(CoreErrorKind::Other, ErrorId::ReleaseFeedFailed, reply.error().description));
  if (reply->status >= 400)
    return fail(kinded_error(CoreErrorKind::Other, ErrorId::ReleaseFeedFailed, http_status_words(reply->status)));
  auto doc = json::parse_value(reply->body);
  if (!doc) return fail(json::reply_read_error(doc.error()));
  std::string tag;
  if (doc->is_object())
    if (auto it = doc->find("tag_name"); it != doc->end() && it->is_string()) tag = it->get<std::string>();
  // Drops the leading "v", so "v1.2.3" becomes "1.2.3". A missing or non-string tag_name leaves
  // the tag empty, and the result is then a successful empty string, not an error.
  size_t digits = tag.find_first_not_of('v');
  return digits == std::string::npos ? std::string() : tag.substr(digits);
}

Result<std::vector<InstalledModel>> runtime_installed_models(std::string_view base_url) {
  auto tags = runtime_get<InstalledModels>(base_url, "/api/tags");
  if (!tags) return fail(std::move(tags.error()));
  return std::move(tags->models);
}

Result<std::string> runtime_version(std::string_view base_url) {
  auto v = runtime_get<RuntimeVersion>(base_url, "/api/version");
  if (!v) return fail(std::move(v.error()));
  return std::move(v->version);
}

RuntimeUpdateReport runtime_update_info(std::string_view base_url, uint64_t ram_gb,
                                        const RuntimeUpdateSources& sources) {
  RuntimeUpdateReport r;
  r.ollama_instalacia = install_source();
  // A failed release lookup leaves the field as it was and is not reported, unlike errors from the
  // runtime itself.
  if (auto release = latest_runtime_release(sources)) r.ollama_najnovsia = std::move(*release);
  std::vector<InstalledModel> installed;
  // This answer alone decides whether the runtime counts as running; the version request below
  // does not change that.
  if (auto models = runtime_installed_models(base_url)) {
    r.ollama_bezi = true;
    installed = std::move(*models);
  } else {
    r.ollama_chyba = std::move(models.error());
  }
  // An error of the version request is kept only if the model list gave none, so the report shows
  // the first failure.
  if (auto version = runtime_version(base_url))
    r.ollama_verzia = std::move(*version);
  else if (!r.ollama_chyba)
    r.ollama_chyba = std::move(version.error());
  for (const InstalledModel& m : installed) {
    ModelAktualizacia a;
    a.nazov = m.name;
    a.lokalny_digest = m.digest;
    a.velkost = m.size;
    if (auto build = check_registry_model(sources, m.name)) {
      a.vzdialeny_digest = std::move(build->digest);
      a.velkost_nova = build->size;
      // Compares with the copy in `a`, since the digest was moved out of `build` two lines
      // earlier. An empty local digest means there is nothing to compare, so the model is not
      // marked as newer.
      a.novsia = !m.digest.empty() && m.digest != a.vzdialeny_digest;
    } else {
      a.chyba = core_error_display(build.error());
    }
    r.modely.push_back(std::move(a));
  }
  r.odporucane = presets_for(ram_gb, installed);
  // Sizes come from one registry lookup per listed preset. A failed lookup is passed over and the
  // size keeps its initial value.
  for (OdporucanyModel& p : r.odporucane)
    if (auto build = check_registry_model(sources, p.nazov)) p.velkost = build->size;
  return r;
}

nlohmann::ordered_json apple_platform_info() {
  return nlohmann::ordered_json{
      {"jazyk", ""}, {"jazyk_podporovany", false}, {"podporovane", nlohmann::ordered_json::array()}, {"stav", "ina_platforma"}};
}

}  // namespace tarvion
