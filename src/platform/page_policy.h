#pragma once

#include <string>
#include <string_view>

namespace gx::platform {

/// The page may load only itself (and data: images and fonts); it talks to the back
/// end through the shell's message channel, which needs no network origin.
inline constexpr const char* page_content_security_policy =
    "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; font-src 'self' data:; "
    "connect-src 'self';";

/// The page's start file, as a path of its address.
inline constexpr std::string_view page_index_path = "/index.html";

/// The Content-Type a file of the page is served with, from its name.
std::string_view page_content_type(std::string_view path);

/// The path of a page address as a key of the compiled-in files ("/" is the index);
/// empty when it looks like a way out of the page (".." or a backslash).
std::string page_file_key(std::string_view path);

/// Run before the page's own scripts: window.gxSettings with the web site's address.
std::string page_settings_script(const std::string& web_url);

} // namespace gx::platform
