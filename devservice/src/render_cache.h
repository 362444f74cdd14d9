#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace devservice::detail {

/// Rendered previews kept in memory; rendering is deterministic, so a kept image is the same bytes.
class RenderCache {
public:
    [[nodiscard]] std::optional<std::string> find(const std::string& key) const {
        const std::scoped_lock lock(mutex_);
        const auto it = images_.find(key);
        if (it == images_.end()) return std::nullopt;
        return it->second;
    }

    void keep(const std::string& key, std::string png) {
        const std::scoped_lock lock(mutex_);
        // A crude bound: typed text makes new keys without end.
        if (images_.size() >= 256) images_.clear();
        images_.insert_or_assign(key, std::move(png));
    }

    [[nodiscard]] static std::string key_of(const std::filesystem::path& file, std::string_view text, int pixels) {
        return file.string() + '\0' + std::string(text) + '\0' + std::to_string(pixels);
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> images_;
};

}  // namespace devservice::detail
