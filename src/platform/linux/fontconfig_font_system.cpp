#include "platform/linux/fontconfig_font_system.h"

#include "platform/folders.h"

#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>

namespace gx::platform {

namespace {

/// FNV-1a: stable across runs and builds, unlike std::hash.
std::uint64_t stable_hash(const std::string& text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

const FcChar8* fc_path(const std::filesystem::path& folder)
{
    return reinterpret_cast<const FcChar8*>(folder.c_str());
}

/// Scans the folder again and writes its cache, whatever the old cache says; the
/// number of fonts fontconfig found in it.
int rescan(const std::filesystem::path& folder)
{
    FcCache* cache = FcDirCacheRead(fc_path(folder), FcTrue, nullptr);
    if (!cache)
        return 0;
    int fonts = FcCacheNumFont(cache);
    FcDirCacheUnload(cache);
    return fonts;
}

/// Removes a registered file's folder and its cache, which nothing would use again.
void remove_file_folder(const std::filesystem::path& folder)
{
    FcDirCacheUnlink(fc_path(folder), nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

} // namespace

FontconfigFontSystem::FontconfigFontSystem(std::filesystem::path fonts_folder)
    : fonts_folder_(std::move(fonts_folder)), link_folder_(fonts_folder_ / app_identifier)
{
}

std::filesystem::path FontconfigFontSystem::file_folder(const std::filesystem::path& file) const
{
    std::error_code error;
    auto absolute = std::filesystem::absolute(file, error);
    char name[17];
    std::snprintf(name, sizeof name, "%016llx",
                  static_cast<unsigned long long>(stable_hash((error ? file : absolute).lexically_normal().string())));
    return link_folder_ / name;
}

bool FontconfigFontSystem::place_link(const std::filesystem::path& file, const std::filesystem::path& link)
{
    std::error_code error;
    if (!std::filesystem::is_directory(link_folder_, error)) {
        if (!std::filesystem::create_directories(link_folder_, error) && error)
            return false;
        fonts_folder_changed_ = true;
    }
    // A folder left by a run that ended without cleaning up is replaced.
    std::filesystem::remove_all(link.parent_path(), error);
    if (!std::filesystem::create_directory(link.parent_path(), error))
        return false;
    std::filesystem::create_hard_link(file, link, error);
    if (!error)
        return true;
    // Another file system: a copy serves as well, provided it appears whole.
    auto part = link.parent_path() / ".part";
    if (!std::filesystem::copy_file(file, part, std::filesystem::copy_options::overwrite_existing, error)) {
        std::filesystem::remove(part, error);
        return false;
    }
    std::filesystem::rename(part, link, error);
    return !error;
}

int FontconfigFontSystem::add_file(const std::filesystem::path& file)
{
    std::scoped_lock lock(mutex_);
    auto found = registrations_.find(file);
    if (found != registrations_.end()) {
        ++found->second.count;
        return found->second.fonts;
    }
    // Each file has a folder of its own, so scanning that folder is at once fontconfig's
    // verdict on the file and its up-to-date cache, and each file is read only once.
    auto folder = file_folder(file);
    if (!place_link(file, folder / file.filename())) {
        remove_file_folder(folder);
        return 0;
    }
    int fonts = rescan(folder);
    if (fonts <= 0) {
        remove_file_folder(folder);
        return 0;
    }
    registrations_[file] = {1, fonts};
    return fonts;
}

bool FontconfigFontSystem::remove_file(const std::filesystem::path& file)
{
    std::scoped_lock lock(mutex_);
    auto folder = file_folder(file);
    auto found = registrations_.find(file);
    if (found == registrations_.end()) {
        // Not registered by this process: what a previous run left counts as one registration.
        std::error_code error;
        if (!std::filesystem::exists(folder, error))
            return false;
        remove_file_folder(folder);
        return true;
    }
    if (--found->second.count == 0) {
        registrations_.erase(found);
        remove_file_folder(folder);
    }
    return true;
}

void FontconfigFontSystem::announce_change()
{
    bool fonts_folder_changed = false;
    {
        std::scoped_lock lock(mutex_);
        fonts_folder_changed = std::exchange(fonts_folder_changed_, false);
    }
    std::scoped_lock lock(cache_mutex_);
    std::error_code error;
    if (std::filesystem::is_directory(link_folder_, error))
        rescan(link_folder_);
    if (fonts_folder_changed)
        rescan(fonts_folder_);
}

} // namespace gx::platform
