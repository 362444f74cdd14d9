#pragma once

#include <expected>
#include <string>

namespace gx::platform::windows {

/// True for an http or https address with a host: the only kind the page may open.
[[nodiscard]] bool is_web_address(const std::string& url);

/// Opens a web address in the member's default browser; the error is the system's text.
[[nodiscard]] std::expected<void, std::string> open_in_browser(const std::string& url);

} // namespace gx::platform::windows
