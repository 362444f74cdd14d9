#pragma once

#include "platform/font_system.h"

namespace gx::platform {

/// Registration through GDI: AddFontResourceExW makes a file's fonts usable by every
/// program of the session until it is removed or the user signs out; GDI counts the
/// registrations of a file itself. The file stays where it lies, and stays open while
/// registered.
class GdiFontSystem final : public FontSystem {
public:
    int add_file(const std::filesystem::path& file) override;
    bool remove_file(const std::filesystem::path& file) override;
    /// Broadcasts WM_FONTCHANGE without waiting for any window to answer.
    void announce_change() override;
    std::string_view name() const override { return "Windows"; }
};

} // namespace gx::platform
