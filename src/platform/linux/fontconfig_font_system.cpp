#include "platform/linux/fontconfig_font_system.h"

#include "platform/folders.h"

#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>

namespace gx::platform {

namespace {

struct FontSetFree {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};

/// How many fonts fontconfig reads from the file; 0 when it is not a font it can use.
int fonts_in(const std::filesystem::path& file)
{
    std::unique_ptr<FcFontSet, FontSetFree> set(FcFontSetCreate());
    if (!set)
        return 0;
    int faces = 0;
    auto added = FcFreeTypeQueryAll(reinterpret_cast<const FcChar8*>(file.c_str()), static_cast<unsigned>(-1), nullptr,
                                    &faces, set.get());
    return static_cast<int>(added);
}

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

/// Scans the folder again and writes its cache, whatever the old cache says.
void rescan(const std::filesystem::path& folder)
{
    FcCache* cache = FcDirCacheRead(reinterpret_cast<const FcChar8*>(folder.c_str()), FcTrue, nullptr);
    if (cache)
        FcDirCacheUnload(cache);
}

} // namespace

FontconfigFontSystem::FontconfigFontSystem(std::filesystem::path fonts_folder)
    : fonts_folder_(std::move(fonts_folder)), link_folder_(fonts_folder_ / app_identifier)
{
}

std::filesystem::path FontconfigFontSystem::link_path(const std::filesystem::path& file) const
{
    std::error_code error;
    auto absolute = std::filesystem::absolute(file, error);
    char prefix[17];
    std::snprintf(prefix, sizeof prefix, "%016llx",
                  static_cast<unsigned long long>(stable_hash((error ? file : absolute).lexically_normal().string())));
    return link_folder_ / (std::string(prefix) + "-" + file.filename().string());
}

bool FontconfigFontSystem::place_link(const std::filesystem::path& file, const std::filesystem::path& link)
{
    std::error_code error;
    if (!std::filesystem::is_directory(link_folder_, error)) {
        if (!std::filesystem::create_directories(link_folder_, error) && error)
            return false;
        fonts_folder_changed_ = true;
    }
    // A link left by a run that ended without cleaning up is replaced.
    std::filesystem::remove(link, error);
    std::filesystem::create_hard_link(file, link, error);
    if (!error)
        return true;
    // Another file system: a copy serves as well, provided it appears whole.
    auto part = link;
    part += ".part";
    if (!std::filesystem::copy_file(file, part, std::filesystem::copy_options::overwrite_existing, error)) {
        std::filesystem::remove(part, error);
        return false;
    }
    std::filesystem::rename(part, link, error);
    if (error) {
        std::filesystem::remove(part, error);
        return false;
    }
    return true;
}

int FontconfigFontSystem::add_file(const std::filesystem::path& file)
{
    const int fonts = fonts_in(file);
    if (fonts <= 0)
        return 0;
    std::scoped_lock lock(mutex_);
    int& count = registrations_[file];
    if (count == 0 && !place_link(file, link_path(file))) {
        registrations_.erase(file);
        return 0;
    }
    ++count;
    return fonts;
}

bool FontconfigFontSystem::remove_file(const std::filesystem::path& file)
{
    std::scoped_lock lock(mutex_);
    auto link = link_path(file);
    std::error_code error;
    auto found = registrations_.find(file);
    if (found == registrations_.end())
        // Not registered by this process: a link a previous run left counts as one registration.
        return std::filesystem::remove(link, error);
    if (--found->second == 0) {
        registrations_.erase(found);
        std::filesystem::remove(link, error);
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
