#pragma once

#include "platform/font_system.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace gx::fonts {

/// What this process registered with the desktop's font system and has not removed
/// since (`registered_paths`), and the registration lock around it. The lock is held for
/// a whole batch, font system calls included, and released before the announcement.
/// Under it the program also decides whether work that began earlier still belongs to
/// the present (the generation) and takes the effects that must not interleave with a
/// transition; it is taken before the database, library and state locks, never after.
class SystemFonts {
public:
    explicit SystemFonts(platform::FontSystem& font_system) : font_system_(font_system) {}
    SystemFonts(const SystemFonts&) = delete;
    SystemFonts& operator=(const SystemFonts&) = delete;

    /// The registration lock held for one batch; announces a change when it ends.
    class Batch {
    public:
        explicit Batch(SystemFonts& owner) : owner_(owner), lock_(owner.mutex_) {}
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        ~Batch();

        /// Registers each path not registered yet; the failure text counts the refused ones.
        [[nodiscard]] std::expected<void, std::string>
        register_paths(const std::vector<std::filesystem::path>& paths);
        /// Removes every registration of each path (at most 16 each) and forgets it.
        [[nodiscard]] std::expected<void, std::string>
        unregister_paths(const std::vector<std::filesystem::path>& paths);

        [[nodiscard]] std::uint64_t generation() const { return owner_.generation_; }
        /// Whether the program is ending: no moment holds any more, even one begun after.
        [[nodiscard]] bool refusing() const { return owner_.refusing_; }
        /// How often the font was switched off in this run.
        [[nodiscard]] std::uint64_t switch_offs(const std::string& font_id) const;
        void count_switch_off(const std::string& font_id) { ++owner_.switch_offs_[font_id]; }

    private:
        SystemFonts& owner_;
        std::unique_lock<std::mutex> lock_;
        bool changed_ = false;
    };

    [[nodiscard]] Batch batch() { return Batch(*this); }

    [[nodiscard]] std::expected<void, std::string> register_paths(const std::vector<std::filesystem::path>& paths)
    {
        return batch().register_paths(paths);
    }
    [[nodiscard]] std::expected<void, std::string> unregister_paths(const std::vector<std::filesystem::path>& paths)
    {
        return batch().unregister_paths(paths);
    }

    /// The present ends (sign-out, expiry, another member, the outdated screen): work
    /// that began before it finds its generation passed at its next step.
    void end_moment();
    /// Ends the moment for good: the program is ending, and a switch-on still under way
    /// must not add a font after the last clean-up took them all off.
    void refuse_from_now();

    /// The registered paths inside `folder`, compared component by component.
    [[nodiscard]] std::vector<std::filesystem::path> registered_inside(const std::filesystem::path& folder) const;
    [[nodiscard]] std::set<std::filesystem::path> registered_paths() const;

    /// Most removals tried for one file in one batch.
    static constexpr int max_removals = 16;

private:
    platform::FontSystem& font_system_;
    mutable std::mutex mutex_;
    std::set<std::filesystem::path> registered_;
    bool refusing_ = false;
    std::uint64_t generation_ = 0;
    std::map<std::string, std::uint64_t> switch_offs_;
};

} // namespace gx::fonts
