// What the page may load and what it is given, the same in both desktops' shells.

#include "platform/page_policy.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace gx::platform {
namespace {

// An empty key means the path is refused. That covers a path with a \"..\" part, a backslash or no
// leading slash, while an empty path and \"/\" both lead to the index page.
TEST(PageFileKey, AddressPathsMapToFilesAndWaysOutMapToNothing)
{
    struct Case {
        const char* path;
        const char* key;
    } cases[] = {
        {"", "/index.html"},
        {"/", "/index.html"},
        {"/app.js", "/app.js"},
        {"/fonts/plex-thai-looped-400-thai.woff2", "/fonts/plex-thai-looped-400-thai.woff2"},
        {"/../secret", ""},
        {"/fonts/..", ""},
        {"/fonts\\app.js", ""},
        {"app.js", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(page_file_key(c.path), c.key) << c.path;
}

// The last extension decides: \"/app.js.map\" contains \".js\" but ends in \".map\", so it gets
// the opaque type.
TEST(PageContentType, EachKindOfFileHasItsTypeAndTheRestIsOpaque)
{
    EXPECT_EQ(page_content_type("/index.html"), "text/html; charset=utf-8");
    EXPECT_EQ(page_content_type("/app.js"), "text/javascript; charset=utf-8");
    EXPECT_EQ(page_content_type("/app.css"), "text/css; charset=utf-8");
    EXPECT_EQ(page_content_type("/fonts/a.woff2"), "font/woff2");
    EXPECT_EQ(page_content_type("/app.js.map"), "application/octet-stream");
}

TEST(PageSettingsScript, TheAddressArrivesAsDataWhateverItHolds)
{
    // The address tries to close the string, the call and the script element.
    const std::string address = R"(https://glyphix.example/"); alert(1); ("</script>)";
    std::string script = page_settings_script(address);
    const std::string head = "window.gxSettings = Object.freeze(";
    ASSERT_TRUE(script.starts_with(head));
    ASSERT_TRUE(script.ends_with(");"));
    // Cuts off the head and the closing \");\" of two characters. What remains must parse as JSON
    // and give back exactly the same address, so none of it ended up as code.
    auto settings = nlohmann::json::parse(script.substr(head.size(), script.size() - head.size() - 2));
    EXPECT_EQ(settings, nlohmann::json({{"webUrl", address}}));
}

} // namespace
} // namespace gx::platform
