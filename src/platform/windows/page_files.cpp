/*
 * Serves the built page from resources inside the executable. page_file turns the address path
 * into a key, looks it up in the generated table and returns a view of the resource with its
 * content type; an empty key, an unlisted path or a resource that cannot be loaded gives none.
 */
#include "platform/windows/page_files.h"

#include "platform/page_policy.h"

#include <windows.h>

#include <string>

namespace gx::platform::windows {

namespace {

struct PageResource {
    std::string_view path;
    int id;
};

// Generated with the page's resource script: every file of the built page and its id.
constexpr PageResource page_resources[] = {
#include "page_resources.inc"
};

constexpr int bridge_resource_id = 999;

std::optional<std::string_view> resource_bytes(int id)
{
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    if (!found)
        return std::nullopt;
    HGLOBAL loaded = LoadResource(nullptr, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes)
        return std::nullopt;
    // The size has to come from SizeofResource, as the bytes carry no terminator; the view needs
    // no release.
    return std::string_view(static_cast<const char*>(bytes), SizeofResource(nullptr, found));
}

} // namespace

std::optional<PageFile> page_file(std::string_view path)
{
    std::string key = page_file_key(path);
    if (key.empty())
        return std::nullopt;
    for (const auto& resource : page_resources) {
        if (resource.path != key)
            continue;
        auto bytes = resource_bytes(resource.id);
        if (!bytes)
            return std::nullopt;
        return PageFile{*bytes, page_content_type(key)};
    }
    return std::nullopt;
}

std::string_view page_bridge_script()
{
    // A bridge resource that cannot be loaded gives an empty script, not an error.
    return resource_bytes(bridge_resource_id).value_or(std::string_view());
}

} // namespace gx::platform::windows
