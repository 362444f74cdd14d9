/*
 * Checks that load_settings picks each value from the environment, then the config file, then the
 * defaults, and that it fails on an unusable value instead of falling back. The environment is a
 * map behind a reader function and the file lies in a temporary folder, so the real environment
 * plays no part.
 */
#include "app/settings.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace gx::app {
namespace {

// The reader owns its copy of the map, so it can outlive the argument. A name that is present with
// an empty value returns an empty string and not nullopt, which lets the empty GLYPHIX_API_KEY row
// differ from an unset key.
EnvReader env_of(std::map<std::string, std::string> values)
{
    return [values = std::move(values)](const char* name) -> std::optional<std::string> {
        auto it = values.find(name);
        if (it == values.end())
            return std::nullopt;
        return it->second;
    };
}

class SettingsTest : public ::testing::Test {
protected:
    std::filesystem::path write_config(const std::string& text)
    {
        auto file = folder.path() / "config.json";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is returned.
        std::ofstream(file) << text;
        return file;
    }
    testing::TempDir folder;
};

TEST_F(SettingsTest, DefaultsPointAtTheLocalStandIn)
{
    auto settings = load_settings(env_of({}), folder.path() / "absent.json");
    ASSERT_TRUE(settings.has_value()) << settings.error();
    EXPECT_EQ(settings->service_url, "http://127.0.0.1:47800");
    EXPECT_EQ(settings->web_url, "http://127.0.0.1:47800");
    EXPECT_EQ(settings->api_key, default_settings().api_key);
    // Two dots mean the default key has three parts.
    EXPECT_EQ(std::count(settings->api_key.begin(), settings->api_key.end(), '.'), 2);
}

TEST_F(SettingsTest, EnvironmentBeatsFileBeatsDefault)
{
    auto file = write_config(R"({"service_url": "https://file.example", "api_key": "file-key"})");
    auto settings = load_settings(env_of({{"GLYPHIX_SERVICE_URL", "https://env.example/"}}), file);
    ASSERT_TRUE(settings.has_value()) << settings.error();
    // The slash at the end of the address is dropped on loading.
    EXPECT_EQ(settings->service_url, "https://env.example");
    EXPECT_EQ(settings->api_key, "file-key");
    // Each setting falls back by itself: neither source names web_url, so it keeps its default.
    EXPECT_EQ(settings->web_url, "http://127.0.0.1:47800");
}

TEST_F(SettingsTest, UnusableValuesStopStartUpNamingTheirSource)
{
    struct Case {
        std::map<std::string, std::string> env;
        std::string config;
        std::string message_part;
    };
    // The last two rows hold broken UTF-8: \xe0 opens a three-byte sequence that never continues,
    // and \xc0\xaf is an overlong form of "/", which UTF-8 forbids.
    const std::vector<Case> cases = {
        {{{"GLYPHIX_SERVICE_URL", "ftp://x"}}, "", "GLYPHIX_SERVICE_URL"},
        {{{"GLYPHIX_SERVICE_URL", "127.0.0.1:47800"}}, "", "not an http:// or https:// address"},
        {{{"GLYPHIX_WEB_URL", "https://"}}, "", "names no host"},
        {{{"GLYPHIX_WEB_URL", "https://a b"}}, "", "GLYPHIX_WEB_URL"},
        {{{"GLYPHIX_API_KEY", ""}}, "", "empty"},
        {{{"GLYPHIX_API_KEY", "key\r\nX-Injected: 1"}}, "", "GLYPHIX_API_KEY"},
        {{}, R"({"service_url": 5})", "must be a string"},
        {{}, R"({"web_url": "mailto:a@b"})", "\"web_url\" in"},
        {{}, R"([1, 2])", "not a JSON object"},
        {{}, R"({"service_url": )", "not a JSON object"},
        {{{"GLYPHIX_WEB_URL", "https://web.example/\xe0"}}, "", "GLYPHIX_WEB_URL is not valid UTF-8"},
        {{{"GLYPHIX_SERVICE_URL", "https://a.example/\xc0\xaf"}}, "", "not valid UTF-8"},
    };
    for (const auto& c : cases) {
        // An empty config text means no file at all, so those rows test the environment alone.
        auto file = c.config.empty() ? folder.path() / "absent.json" : write_config(c.config);
        auto settings = load_settings(env_of(c.env), file);
        ASSERT_FALSE(settings.has_value()) << c.config;
        EXPECT_NE(settings.error().find(c.message_part), std::string::npos) << settings.error();
        // Keeps a written file from reaching the next row; removing one that doesn't exist is no
        // error.
        std::filesystem::remove(folder.path() / "config.json");
    }
}

} // namespace
} // namespace gx::app
