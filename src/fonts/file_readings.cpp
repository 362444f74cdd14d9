/*
 * Remembers readings by path and reuses one while the file's size and write time match. On a miss
 * the file is read outside the mutex, so two threads may read it at once and the later store wins.
 */
#include "fonts/file_readings.h"

namespace gx::fonts {

std::optional<platform::FontFileReading> FileReadings::read(platform::FontSystem& font_system,
                                                            const std::filesystem::path& file)
{
    std::error_code error;
    auto size = std::filesystem::file_size(file, error);
    if (error)
        return std::nullopt;
    auto time = std::filesystem::last_write_time(file, error);
    if (error)
        return std::nullopt;
    {
        std::scoped_lock lock(mutex_);
        auto found = entries_.find(file);
        if (found != entries_.end() && found->second.size == size && found->second.time == time)
            return found->second.reading;
    }
    // Read without the lock: another row's file need not wait for this one.
    auto reading = font_system.read_file(file);
    std::scoped_lock lock(mutex_);
    if (entries_.size() >= max_entries)
        entries_.clear();
    // Empty readings are kept too, so an unreadable file is not tried again until it changes.
    entries_[file] = {size, time, reading};
    return reading;
}

} // namespace gx::fonts
