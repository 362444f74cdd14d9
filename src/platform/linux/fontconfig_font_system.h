#pragma once

#include "platform/font_system.h"

#include <filesystem>
#include <map>
#include <mutex>

namespace gx::platform {

/// Registration through fontconfig. A registered file gets a hard link (a copy where a
/// link cannot be made) in a folder of the program's own inside a fonts folder that
/// fontconfig scans, so every fontconfig client that starts afterwards sees it, and so
/// do sandboxed programs that see the user's fonts folder but not what a symbolic link
/// points to. The announcement after a batch brings that folder's fontconfig cache up
/// to date, so a new process never reads a stale cache; running programs pick the
/// change up at their next rescan.
class FontconfigFontSystem final : public FontSystem {
public:
    /// `fonts_folder` is a folder fontconfig scans: normally the user's, $XDG_DATA_HOME/fonts.
    explicit FontconfigFontSystem(std::filesystem::path fonts_folder);

    int add_file(const std::filesystem::path& file) override;
    bool remove_file(const std::filesystem::path& file) override;
    void announce_change() override;
    std::string_view name() const override { return "fontconfig"; }

    /// Where the registered files appear.
    [[nodiscard]] const std::filesystem::path& link_folder() const { return link_folder_; }

private:
    /// The same file always gets the same name, so a later run can take away what a
    /// run that crashed left behind.
    [[nodiscard]] std::filesystem::path link_path(const std::filesystem::path& file) const;
    bool place_link(const std::filesystem::path& file, const std::filesystem::path& link);

    std::filesystem::path fonts_folder_;
    std::filesystem::path link_folder_;
    std::mutex mutex_;
    std::map<std::filesystem::path, int> registrations_;
    /// Set when the link folder was created, so the fonts folder's own cache lists it.
    bool fonts_folder_changed_ = false;
    std::mutex cache_mutex_;
};

} // namespace gx::platform
