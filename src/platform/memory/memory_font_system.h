#pragma once

#include "platform/font_system.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <map>
#include <mutex>
#include <set>

namespace gx::platform {

/// A font system that keeps its registrations in memory: for tests. Like the real
/// ones it refuses a file it cannot read as a font (here: a missing file, or one
/// marked with `refuse`), counts repeated registrations, and removes one per call.
class MemoryFontSystem final : public FontSystem {
public:
    int add_file(const std::filesystem::path& file) override
    {
        std::scoped_lock lock(mutex_);
        ++add_calls_;
        std::error_code error;
        if (refused_.contains(file) || !std::filesystem::is_regular_file(file, error))
            return 0;
        if (adds_to_refuse_ > 0) {
            --adds_to_refuse_;
            return 0;
        }
        ++registrations_[file];
        return 1;
    }
    bool remove_file(const std::filesystem::path& file) override
    {
        std::scoped_lock lock(mutex_);
        ++remove_calls_;
        auto found = registrations_.find(file);
        if (found == registrations_.end())
            return false;
        if (--found->second == 0)
            registrations_.erase(found);
        return true;
    }
    void announce_change() override
    {
        std::function<void()> hook;
        {
            std::scoped_lock lock(mutex_);
            ++announcements_;
            hook = std::exchange(after_next_announcement_, nullptr);
        }
        if (hook)
            hook();
    }

    std::string_view name() const override { return "fontconfig"; }

    /// From now on the file is not accepted as a font.
    void refuse(const std::filesystem::path& file)
    {
        std::scoped_lock lock(mutex_);
        refused_.insert(file);
    }
    /// The next `count` files offered are refused, whatever they are.
    void refuse_next_adds(int count)
    {
        std::scoped_lock lock(mutex_);
        adds_to_refuse_ = count;
    }
    /// Runs `hook` once, after the next announcement (a test acts between two batches).
    void after_next_announcement(std::function<void()> hook)
    {
        std::scoped_lock lock(mutex_);
        after_next_announcement_ = std::move(hook);
    }
    /// How many registrations of the file are in force.
    [[nodiscard]] int registrations(const std::filesystem::path& file) const
    {
        std::scoped_lock lock(mutex_);
        auto found = registrations_.find(file);
        return found == registrations_.end() ? 0 : found->second;
    }
    /// Every file with at least one registration.
    [[nodiscard]] std::set<std::filesystem::path> registered() const
    {
        std::scoped_lock lock(mutex_);
        std::set<std::filesystem::path> files;
        for (const auto& [file, count] : registrations_)
            files.insert(file);
        return files;
    }
    [[nodiscard]] std::uint64_t add_calls() const
    {
        std::scoped_lock lock(mutex_);
        return add_calls_;
    }
    [[nodiscard]] std::uint64_t remove_calls() const
    {
        std::scoped_lock lock(mutex_);
        return remove_calls_;
    }
    [[nodiscard]] std::uint64_t announcements() const
    {
        std::scoped_lock lock(mutex_);
        return announcements_;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::filesystem::path, int> registrations_;
    std::set<std::filesystem::path> refused_;
    std::uint64_t add_calls_ = 0;
    std::uint64_t remove_calls_ = 0;
    std::uint64_t announcements_ = 0;
    int adds_to_refuse_ = 0;
    std::function<void()> after_next_announcement_;
};

} // namespace gx::platform
