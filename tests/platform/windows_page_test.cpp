// The page as glyphix.exe carries it, and what the window lets the page open (run under Wine).

#include "platform/windows/browser.h"
#include "platform/windows/page_files.h"

#include <gtest/gtest.h>

namespace gx::platform::windows {
namespace {

TEST(WindowsPageFiles, ThePageIsServedFromTheResourcesWithItsTypes)
{
    auto index = page_file("/");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->content_type, "text/html; charset=utf-8");
    EXPECT_TRUE(index->bytes.starts_with("<!doctype html")) << index->bytes.substr(0, 40);
    // The bare root and the explicit file name must lead to the same bytes.
    EXPECT_EQ(page_file("/index.html")->bytes, index->bytes);

    auto script = page_file("/app.js");
    ASSERT_TRUE(script);
    EXPECT_EQ(script->content_type, "text/javascript; charset=utf-8");
    // A rough lower bound: it catches an empty or stub script without tying the test to its exact
    // size.
    EXPECT_GT(script->bytes.size(), 1000u);
}

TEST(WindowsPageFiles, NothingOutsideThePageIsFound)
{
    // In turn: a name that is not there, a step up to the parent, the same step with a backslash,
    // and a real name without its leading slash.
    for (const char* path : {"/missing.js", "/../index.html", "/fonts/..\\index.html", "index.html"})
        EXPECT_FALSE(page_file(path)) << path;
}

TEST(WindowsPageFiles, TheBridgeSpeaksOverChromeWebview)
{
    EXPECT_NE(page_bridge_script().find("window.chrome && window.chrome.webview"), std::string_view::npos);
}

TEST(WindowsBrowser, OnlyWebAddressesWithAHostAreOpened)
{
    // The upper-case address shows that the scheme is compared without regard to case.
    for (const char* url : {"https://glyphix.example/fonts/1", "http://glyphix.example", "HTTPS://glyphix.example/a?b=c"})
        EXPECT_TRUE(is_web_address(url)) << url;
    // Refused are other schemes, an address with no host, a space or quote inside an otherwise
    // good address, empty text, and plain drive or network paths.
    for (const char* url : {"file:///C:/Windows/notepad.exe", "javascript:alert(1)", "ms-settings:display",
                            "https://", "https://glyphix.example/a b", "https://glyphix.example/\"x", "",
                            "C:\\Windows\\notepad.exe", "\\\\server\\share"})
        EXPECT_FALSE(is_web_address(url)) << url;
    // The opening function must refuse by itself, even when the caller has not asked
    // is_web_address first.
    EXPECT_FALSE(open_in_browser("file:///C:/Windows/notepad.exe"));
}

} // namespace
} // namespace gx::platform::windows
