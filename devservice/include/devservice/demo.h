#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "devservice/library.h"

namespace devservice {

/// The demo accounts, all with the password `demo_password`.
inline constexpr std::string_view demo_password = "glyphix-demo";
inline constexpr std::string_view demo_email = "demo@glyphix.test";
inline constexpr std::string_view mfa_email = "mfa@glyphix.test";
inline constexpr std::string_view unconfirmed_email = "unconfirmed@glyphix.test";
/// TOTP secret of `mfa_email`: `oathtool --totp -b JBSWY3DPEHPK3PXP` makes its codes.
inline constexpr std::string_view mfa_secret = "JBSWY3DPEHPK3PXP";

/// Where Debian keeps the fonts the demo library is built from.
inline constexpr std::string_view default_tlwg_folder = "/usr/share/fonts/truetype/tlwg";
inline constexpr std::string_view default_noto_folder = "/usr/share/fonts/truetype/noto";

/// The demo fonts: one member font per TLWG family found in `tlwg_folder` (all its style files, regular
/// first), then Noto Sans Thai from `noto_folder` as a free font. Families whose files are missing are
/// left out; an error only when no font at all is found.
[[nodiscard]] std::expected<std::vector<FontSpec>, std::string> demo_fonts(const std::filesystem::path& tlwg_folder,
                                                                           const std::filesystem::path& noto_folder);

/// The demo font of that display name ("Garuda", "Tlwg Typo", "Noto Sans Thai"), from `demo_fonts`.
[[nodiscard]] std::expected<FontSpec, std::string> demo_font(std::string_view name,
                                                             const std::filesystem::path& tlwg_folder,
                                                             const std::filesystem::path& noto_folder);

}  // namespace devservice
