#pragma once

#include "platform/font_system.h"

#include <expected>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace gx::fonts {

/// What this process registered with the desktop's font system and has not removed
/// since (`registered_paths`), with the two batch operations over it. One per process.
/// The lock is held for a whole batch, font system calls included, and released before
/// the announcement; no other lock of the program is held while it is held.
class SystemFonts {
public:
    explicit SystemFonts(platform::FontSystem& font_system) : font_system_(font_system) {}
    SystemFonts(const SystemFonts&) = delete;
    SystemFonts& operator=(const SystemFonts&) = delete;

    /// Registers each path not registered yet; the failure text counts the refused ones.
    [[nodiscard]] std::expected<void, std::string> register_paths(const std::vector<std::filesystem::path>& paths);
    /// Removes every registration of each path (at most 16 each) and forgets it.
    [[nodiscard]] std::expected<void, std::string> unregister_paths(const std::vector<std::filesystem::path>& paths);

    /// The registered paths inside `folder`, compared component by component.
    [[nodiscard]] std::vector<std::filesystem::path> registered_inside(const std::filesystem::path& folder) const;
    [[nodiscard]] std::set<std::filesystem::path> registered_paths() const;

    /// Most removals tried for one file in one batch.
    static constexpr int max_removals = 16;

private:
    platform::FontSystem& font_system_;
    mutable std::mutex mutex_;
    std::set<std::filesystem::path> registered_;
};

} // namespace gx::fonts
