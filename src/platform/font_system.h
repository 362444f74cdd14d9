#pragma once

#include <filesystem>
#include <string_view>

namespace gx::platform {

/// The desktop's font system, one file at a time. A registration lasts until it is
/// removed or the desktop session ends; nothing is installed for good. A file may be
/// registered more than once, and each removal takes away one registration.
class FontSystem {
public:
    virtual ~FontSystem() = default;

    /// Makes the fonts of `file` usable by the programs of the user's session.
    /// The number of fonts the file added; 0 when the font system refused the file.
    [[nodiscard]] virtual int add_file(const std::filesystem::path& file) = 0;

    /// Takes one registration of `file` away; false when there was none to take.
    virtual bool remove_file(const std::filesystem::path& file) = 0;

    /// Tells the programs of the session, without waiting for them, that the set of
    /// fonts changed. Called once after a batch of adds or removals.
    virtual void announce_change() = 0;

    /// The font system's name as failure texts give it to the user ("fontconfig").
    [[nodiscard]] virtual std::string_view name() const = 0;
};

} // namespace gx::platform
