#pragma once

#include "platform/font_system.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

namespace gx::fonts {

/// What the font system read from stored font files, kept while a file stays the same
/// (its size and time), so rows asking on every change of the sample text read each
/// file once.
class FileReadings {
public:
    /// None when the file is missing or no font the font system can read.
    [[nodiscard]] std::optional<platform::FontFileReading> read(platform::FontSystem& font_system,
                                                                const std::filesystem::path& file);

private:
    struct Entry {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type time;
        std::optional<platform::FontFileReading> reading;
    };
    /// Bounds the memory; a library opened row by row stays well below it.
    static constexpr std::size_t max_entries = 512;

    std::mutex mutex_;
    std::map<std::filesystem::path, Entry> entries_;
};

} // namespace gx::fonts
