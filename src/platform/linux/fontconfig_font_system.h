#pragma once

#include "platform/font_system.h"

#include <filesystem>
#include <map>
#include <mutex>

namespace gx::platform {

/// Registration through fontconfig. A registered file gets a hard link (a copy where a
/// link cannot be made) in a folder of its own below a folder of the program's inside a
/// fonts folder that fontconfig scans, so every fontconfig client that starts afterwards
/// sees it, and so do sandboxed programs that see the user's fonts folder but not what a
/// symbolic link points to. Each file's folder gets its fontconfig cache when the file is
/// added, and the announcement after a batch rewrites the cache of the program's folder,
/// so a new process never reads a stale cache; running programs pick the change up at
/// their next rescan.
class FontconfigFontSystem final : public FontSystem {
public:
    /// `fonts_folder` is a folder fontconfig scans: normally the user's, $XDG_DATA_HOME/fonts.
    explicit FontconfigFontSystem(std::filesystem::path fonts_folder);

    int add_file(const std::filesystem::path& file) override;
    bool remove_file(const std::filesystem::path& file) override;
    void announce_change() override;
    std::string_view name() const override { return "fontconfig"; }

    // Answered from a configuration loaded afresh for each question, as a program
    // starting now loads it (fontconfig_questions.cpp).
    bool answers_questions() const override { return true; }
    std::optional<std::vector<std::vector<FontFace>>>
    offered_faces(const std::vector<std::filesystem::path>& files) override;
    std::optional<SameNamedFamily> same_named(std::string_view family) override;
    std::optional<FontFileReading> read_file(const std::filesystem::path& file) override;

    /// Where the registered files appear.
    [[nodiscard]] const std::filesystem::path& link_folder() const { return link_folder_; }

private:
    /// The folder of a registered file's link. The same file always gets the same folder,
    /// so a later run can take away what a run that crashed left behind.
    [[nodiscard]] std::filesystem::path file_folder(const std::filesystem::path& file) const;
    bool place_link(const std::filesystem::path& file, const std::filesystem::path& link);

    std::filesystem::path fonts_folder_;
    std::filesystem::path link_folder_;
    std::mutex mutex_;
    struct Registration {
        int count = 0;
        int fonts = 0;
    };
    std::map<std::filesystem::path, Registration> registrations_;
    /// Set when the link folder was created, so the fonts folder's own cache lists it.
    bool fonts_folder_changed_ = false;
    std::mutex cache_mutex_;
};

} // namespace gx::platform
