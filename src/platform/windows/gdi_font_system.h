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

    // Read with DirectWrite; what is offered is asked of GDI by the families the file
    // gives (directwrite_questions.cpp). GDI cannot say which file a family comes from,
    // so a same-named font from elsewhere is not looked for here.
    bool answers_questions() const override { return true; }
    std::optional<std::vector<std::vector<FontFace>>>
    offered_faces(const std::vector<std::filesystem::path>& files) override;
    std::optional<FontFileReading> read_file(const std::filesystem::path& file) override;
};

} // namespace gx::platform
