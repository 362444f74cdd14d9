#pragma once

#include <expected>
#include <string>

namespace gx::platform {

/// Opens a web address in the desktop's default browser. Only http and https
/// addresses are opened: anything else could start an arbitrary handler.
std::expected<void, std::string> open_in_browser(const std::string& url);

/// True for an absolute http or https address.
bool is_web_address(const std::string& url);

} // namespace gx::platform
