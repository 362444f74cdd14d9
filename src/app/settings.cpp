/*
 * Works out the service address, the API key and the web address, and reports an error instead of
 * passing on an unusable one. load_settings takes each value from the environment, the config file
 * or the defaults and keeps its origin beside it, so an error can name the place to correct. The
 * values pass a UTF-8 check before their own format checks, and the first failure found is the one
 * returned.
 */
#include "app/settings.h"

#include "base/path_text.h"
#include "base/utf8.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace gx::app {

namespace {
constexpr const char* stand_in_url = "http://127.0.0.1:47800";
constexpr const char* stand_in_api_key =
    "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9."
    "eyJpc3MiOiJnbHlwaGl4LWRldnNlcnZpY2UiLCJyb2xlIjoiYW5vbiIsInJlZiI6ImxvY2FsIn0."
    "Z2x5cGhpeC1kZXZzZXJ2aWNlLXB1YmxpYy1hbm9uLWtleQ";

struct Source {
    std::string value;
    std::string origin;
};

/// An http(s) address with a host; a trailing "/" is dropped so paths join cleanly.
std::expected<std::string, std::string> web_address(const Source& source, const char* what)
{
    std::string value = source.value;
    auto bad = [&](const std::string& why) {
        return std::unexpected(what + std::string(" from ") + source.origin + " is not usable: " + why);
    };
    std::string_view rest;
    // The scheme is matched in lower case only; 8 and 7 are the lengths of the two prefixes.
    if (value.starts_with("https://"))
        rest = std::string_view(value).substr(8);
    else if (value.starts_with("http://"))
        rest = std::string_view(value).substr(7);
    else
        return bad("\"" + value + "\" is not an http:// or https:// address");
    if (rest.empty() || rest.front() == '/')
        return bad("\"" + value + "\" names no host");
    // The cast matters where char is signed: without it a UTF-8 byte such as 0xE0 would be
    // negative and count as a control character.
    for (char c : value)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f || c == '?' || c == '#')
            return bad("\"" + value + "\" contains a space, control character, query or fragment");
    // Removes every trailing slash, so "host//" ends as "host"; the host check above makes sure
    // the loop stops before the scheme.
    while (value.ends_with('/'))
        value.pop_back();
    return value;
}

/// The key goes into a request header: printable ASCII without spaces only.
std::expected<std::string, std::string> api_key(const Source& source)
{
    if (source.value.empty())
        return std::unexpected("the API key from " + source.origin + " is empty");
    // Bytes from 0x80 up are refused whether char is signed (negative, so below the space) or
    // unsigned (above 0x7f).
    for (char c : source.value)
        if (c <= ' ' || c >= 0x7f)
            return std::unexpected("the API key from " + source.origin +
                                   " contains a space or a character outside printable ASCII");
    return source.value;
}

std::expected<nlohmann::json, std::string> read_config(const std::filesystem::path& file)
{
    std::ifstream in(file);
    if (!in)
        return std::unexpected("cannot read the settings file " + base::path_text(file));
    std::stringstream text;
    text << in.rdbuf();
    auto json = nlohmann::json::parse(text.str(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::unexpected("the settings file " + base::path_text(file) + " is not a JSON object");
    return json;
}
} // namespace

Settings default_settings()
{
    return Settings{stand_in_url, stand_in_api_key, stand_in_url};
}

std::expected<Settings, std::string> load_settings(const EnvReader& env,
                                                   const std::optional<std::filesystem::path>& config_file)
{
    nlohmann::json config = nlohmann::json::object();
    // A file that does not exist is no error and leaves config an empty object; one that exists
    // but cannot be read or is not an object stops the load.
    if (config_file && std::filesystem::exists(*config_file)) {
        auto read = read_config(*config_file);
        if (!read)
            return std::unexpected(read.error());
        config = std::move(*read);
    }

    auto pick = [&](const char* variable, const char* key, const std::string& fallback)
        -> std::expected<Source, std::string> {
        // A variable that env reports as empty still wins over the file, and then fails its check
        // instead of falling back.
        if (auto value = env(variable))
            return Source{*value, "the environment variable " + std::string(variable)};
        // A key is found only when the file was read, so config_file holds a path wherever this
        // branch uses it.
        if (auto it = config.find(key); it != config.end()) {
            if (!it->is_string())
                return std::unexpected("\"" + std::string(key) + "\" in the settings file " + config_file->string() +
                                       " must be a string");
            return Source{it->get<std::string>(), "\"" + std::string(key) + "\" in " + config_file->string()};
        }
        return Source{fallback, "the built-in default"};
    };

    Settings defaults = default_settings();
    auto service = pick("GLYPHIX_SERVICE_URL", "service_url", defaults.service_url);
    auto key = pick("GLYPHIX_API_KEY", "api_key", defaults.api_key);
    auto web = pick("GLYPHIX_WEB_URL", "web_url", defaults.web_url);
    // An error in any of the three returns from this loop, which makes the plain * on service, key
    // and web below valid.
    for (const auto* source : {&service, &key, &web}) {
        if (!*source)
            return std::unexpected(source->error());
        // Settings reach request headers, JSON and the page; a stray byte must stop here.
        if (!base::is_valid_utf8((*source)->value))
            return std::unexpected("the setting from " + (*source)->origin + " is not valid UTF-8");
    }

    auto service_url = web_address(*service, "the service address");
    if (!service_url)
        return std::unexpected(service_url.error());
    auto checked_key = api_key(*key);
    if (!checked_key)
        return std::unexpected(checked_key.error());
    auto web_url = web_address(*web, "the web site address");
    if (!web_url)
        return std::unexpected(web_url.error());
    return Settings{*service_url, *checked_key, *web_url};
}

EnvReader process_environment()
{
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value)
            return std::nullopt;
        // Unset gives none while empty gives an empty string, a difference pick relies on; the
        // copy stays valid if the environment changes later.
        return std::string(value);
    };
}

} // namespace gx::app
