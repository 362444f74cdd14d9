#pragma once

// Real fontconfig in XDG folders of the test's own, and working copies of real Thai fonts.

#include "fonts/fc_list.h"
#include "fonts/font_store.h"
#include "fonts/system_fonts.h"
#include "platform/linux/fontconfig_font_system.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace gx::platform {

inline constexpr const char* garuda = "/usr/share/fonts/truetype/tlwg/Garuda.ttf";

class Fontconfig : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This process's own fontconfig caches stay in the test's folders as well.
        setenv("XDG_CACHE_HOME", xdg.cache.c_str(), 1);
        setenv("XDG_DATA_HOME", xdg.data.c_str(), 1);
    }

    /// A working copy of a real Thai font, as registration makes them.
    std::filesystem::path working_copy(const std::string& name, const char* source = garuda)
    {
        auto copy = folder.path() / "app" / ".staged" / "font" / name;
        auto bytes = fonts::read_whole_file(source);
        EXPECT_TRUE(bytes);
        EXPECT_TRUE(fonts::write_atomic(copy, *bytes));
        return copy;
    }
    bool listed() { return gx::testing::fc_list(xdg).find(system.link_folder().string()) != std::string::npos; }

    gx::testing::TempDir folder;
    gx::testing::XdgFolders xdg{folder.path()};
    FontconfigFontSystem system{xdg.fonts_folder()};
    fonts::SystemFonts fonts{system};
};

} // namespace gx::platform
