// What the headless shell writes, driven in-process.

#include "platform/headless/headless_shell.h"

#include <gtest/gtest.h>

#include <sstream>

namespace gx::platform {
namespace {

TEST(HeadlessOutput, TextThatIsNotUtf8IsReplacedNotThrown)
{
    std::istringstream in;
    std::ostringstream out;
    HeadlessShell shell(in, out);
    EXPECT_TRUE(shell.open_uri("https://web.example/\xe0").has_value());
    EXPECT_EQ(out.str(), "{\"open\":\"https://web.example/\xef\xbf\xbd\"}\n");
}

} // namespace
} // namespace gx::platform
