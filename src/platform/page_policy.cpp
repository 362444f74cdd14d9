/*
 * Decides how a page file is named and typed when served, and builds the script that hands the
 * page its settings.
 */
#include "platform/page_policy.h"

#include "base/json_text.h"

#include <nlohmann/json.hpp>

namespace gx::platform {

std::string_view page_content_type(std::string_view path)
{
    struct Type {
        std::string_view extension;
        std::string_view content_type;
    };
    static constexpr Type types[] = {
        {".html", "text/html; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"}, {".woff2", "font/woff2"},
        {".svg", "image/svg+xml"}, {".png", "image/png"},
    };
    // Suffixes are compared case-sensitively: "/a.png" is image/png, "/a.PNG" falls through to the
    // general type.
    for (const auto& type : types)
        if (path.ends_with(type.extension))
            return type.content_type;
    return "application/octet-stream";
}

std::string page_file_key(std::string_view path)
{
    if (path.empty() || path == "/")
        return std::string(page_index_path);
    // Files are plain keys, but nothing that looks like a way up is looked up.
    if (path.front() != '/' || path.find("..") != std::string_view::npos ||
        path.find('\\') != std::string_view::npos)
        return {};
    return std::string(path);
}

std::string page_settings_script(const std::string& web_url)
{
    // Going through JSON keeps a quote or backslash in the address inside the script's string.
    nlohmann::json settings = {{"webUrl", web_url}};
    return "window.gxSettings = Object.freeze(" + base::json_text(settings) + ");";
}

} // namespace gx::platform
