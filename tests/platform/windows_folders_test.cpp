// The Windows data folder (run under Wine).

#include "platform/folders.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace gx::platform {
namespace {

TEST(WindowsFolders, DataAndSettingsLiveInTheProgramsFolderOfLocalAppData)
{
    const char* local = std::getenv("LOCALAPPDATA");
    ASSERT_TRUE(local && *local);
    auto data = data_folder();
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->is_absolute());
    EXPECT_EQ(*data, std::filesystem::path(local) / "com.gx.mgr");
    // Both calls must give the same folder. No user font folder is offered on Windows, so that
    // result is expected to be empty.
    EXPECT_EQ(config_folder(), data);
    EXPECT_FALSE(user_fonts_folder());
}

} // namespace
} // namespace gx::platform
