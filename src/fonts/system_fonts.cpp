/*
 * Keeps the set of font files this process added in step with the desktop's font system. A Batch
 * holds the registration lock from its making to its destructor, which lets go and then announces
 * whatever changed. The generation and the refusing flag are written under the same lock, so they
 * stand still while a Batch works.
 */
#include "fonts/system_fonts.h"

#include <algorithm>

namespace gx::fonts {

namespace {

/// A path the font system cannot be given: it holds a NUL.
bool has_no_system_form(const std::filesystem::path& path)
{
    return path.native().find('\0') != std::string::npos;
}

// Compares whole components, so /a/bc is not inside /a/b, and a folder is not inside itself.
// `folder` must come without a trailing separator, which would add an empty last component.
bool lies_inside(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    auto [folder_end, path_at] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return folder_end == folder.end() && path_at != path.end();
}

} // namespace

SystemFonts::Batch::~Batch()
{
    // Unlocked by hand: the member would release the lock only after this body, and the
    // announcement would then run under it.
    lock_.unlock();
    if (changed_)
        owner_.font_system_.announce_change();
}

std::expected<void, std::string> SystemFonts::Batch::register_paths(const std::vector<std::filesystem::path>& paths)
{
    std::size_t failed = 0;
    auto& font_system = owner_.font_system_;
    for (const auto& path : paths) {
        if (owner_.registered_.contains(path))
            continue;
        // The order matters: when refusing, or for a path with a NUL, the font system is not
        // called at all. A failed path does not undo the others, which stay registered.
        if (owner_.refusing_ || has_no_system_form(path) || font_system.add_file(path) <= 0) {
            ++failed;
            continue;
        }
        owner_.registered_.insert(path);
        changed_ = true;
    }
    if (failed > 0)
        return std::unexpected("เปิดใช้ฟอนต์ไม่สำเร็จ: " + std::string(font_system.name()) +
                               " ไม่รับไฟล์ฟอนต์นี้ — ไฟล์อาจเสียหรือถูกโปรแกรมอื่นถืออยู่ (" +
                               std::to_string(paths.size()) + " ไฟล์ · ล้ม " + std::to_string(failed) + ")");
    return {};
}

std::expected<void, std::string> SystemFonts::Batch::unregister_paths(const std::vector<std::filesystem::path>& paths)
{
    if (paths.empty())
        return {};
    std::size_t failed = 0;
    auto& font_system = owner_.font_system_;
    for (const auto& path : paths) {
        if (has_no_system_form(path)) {
            ++failed;
            continue;
        }
        // A file added several times, by this run or one before, goes as often.
        for (int call = 0; call < max_removals && font_system.remove_file(path); ++call)
            changed_ = true;
        // Forgotten even when no removal succeeded, so a later `register_paths` adds the file
        // afresh.
        owner_.registered_.erase(path);
    }
    if (failed > 0)
        return std::unexpected("ปิดฟอนต์ไม่สำเร็จ: ที่อยู่ของไฟล์ฟอนต์ใช้กับระบบฟอนต์ของ " +
                               std::string(font_system.name()) + " ไม่ได้ (" + std::to_string(paths.size()) +
                               " ไฟล์ · ล้ม " + std::to_string(failed) + ")");
    return {};
}

std::uint64_t SystemFonts::Batch::switch_offs(const std::string& font_id) const
{
    auto found = owner_.switch_offs_.find(font_id);
    return found == owner_.switch_offs_.end() ? 0 : found->second;
}

void SystemFonts::end_moment()
{
    std::scoped_lock lock(mutex_);
    ++generation_;
}

void SystemFonts::refuse_from_now()
{
    std::scoped_lock lock(mutex_);
    refusing_ = true;
    ++generation_;
}

std::vector<std::filesystem::path> SystemFonts::registered_inside(const std::filesystem::path& folder) const
{
    std::scoped_lock lock(mutex_);
    std::vector<std::filesystem::path> inside;
    for (const auto& path : registered_)
        if (lies_inside(path, folder))
            inside.push_back(path);
    return inside;
}

std::set<std::filesystem::path> SystemFonts::registered_paths() const
{
    std::scoped_lock lock(mutex_);
    return registered_;
}

} // namespace gx::fonts
