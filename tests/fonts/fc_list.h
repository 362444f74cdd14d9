#pragma once

// What a separate fontconfig client sees: a fresh `fc-list` process with given XDG folders.

#include "support/command_output.h"

#include <filesystem>
#include <sstream>
#include <string>

namespace gx::testing {

/// The XDG folders of a desktop session made for one test, below `root`.
struct XdgFolders {
    std::filesystem::path data, cache, config, home;

    explicit XdgFolders(const std::filesystem::path& root)
        : data(root / "data"), cache(root / "cache"), config(root / "config"), home(root / "home")
    {
        for (const auto& folder : {data, cache, config, home})
            std::filesystem::create_directories(folder);
    }
    [[nodiscard]] std::filesystem::path fonts_folder() const { return data / "fonts"; }
};

/// "file: family" lines of every font a new fc-list of that session lists.
inline std::string fc_list(const XdgFolders& xdg)
{
    std::string command = "env -u FONTCONFIG_FILE -u FONTCONFIG_PATH XDG_DATA_HOME='" + xdg.data.string() +
                          "' XDG_CACHE_HOME='" + xdg.cache.string() + "' XDG_CONFIG_HOME='" + xdg.config.string() +
                          "' HOME='" + xdg.home.string() + "' fc-list : file family 2>/dev/null";
    return output_of(command);
}

/// The lines of `fc_list` that name files the program registered (its link folder).
inline std::string fc_list_of_program(const XdgFolders& xdg)
{
    const auto links = (xdg.fonts_folder() / "com.gx.mgr").string();
    std::istringstream all(fc_list(xdg));
    std::string lines, line;
    while (std::getline(all, line))
        if (line.starts_with(links))
            lines += line + "\n";
    return lines;
}

} // namespace gx::testing
