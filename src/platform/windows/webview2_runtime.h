#pragma once

#include <optional>
#include <string>

namespace gx::platform::windows {

/// The version of the WebView2 Runtime installed for this user or machine; none when
/// there is no runtime the window could use.
[[nodiscard]] std::optional<std::string> webview2_runtime_version();

} // namespace gx::platform::windows
