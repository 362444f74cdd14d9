#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "service_impl.h"

namespace devservice::detail {

enum class PreviewFailure { NotFound, NoFiles, InvalidWeight, FontParseFailed, RenderFailed };

/// Sizes a preview may ask for; the image is drawn at twice the size.
inline constexpr int min_preview_size = 8;
inline constexpr int max_preview_size = 128;

/// The preview of a font of any library: `text` set with the file of that weight at twice `size`.
[[nodiscard]] std::expected<std::string, PreviewFailure> preview_png(DevService::Impl& service,
                                                                     std::string_view font_id,
                                                                     std::string_view weight,
                                                                     std::string_view text, int size);

/// The service's code for a failure ("not_found", "no_files", …) and its status.
[[nodiscard]] std::string_view failure_code(PreviewFailure failure);
[[nodiscard]] int failure_status(PreviewFailure failure);

}  // namespace devservice::detail
