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

} // namespace gx::api
