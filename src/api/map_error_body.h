#pragma once

#include "api/service_error.h"

#include <string_view>

namespace gx::api {

/// Shown (after the generic prefix) when the service has no preview for a font.
inline constexpr const char* no_preview_text = "ยังไม่มีตัวอย่างของฟอนต์นี้";

/// The failure of a service answer: a JSON object whose "error" is a non-empty string
/// decides (rate_limited, unauthorized, the preview codes, else that text exactly);
/// anything else is server_error "HTTP <status>".
[[nodiscard]] ServiceError map_error_body(int status, std::string_view body);

/// The failure of a "sub-font" answer: as `map_error_body`, except that a 401 whose body
/// is not one of the function's own is the gateway refusing the session: unauthorized.
[[nodiscard]] ServiceError map_sub_font_error(int status, std::string_view body);

} // namespace gx::api
