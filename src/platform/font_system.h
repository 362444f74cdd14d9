#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gx::platform {

/// One font (face) as the font system reads it.
struct FontFace {
    /// Every family name the face gives, its default one first.
    std::vector<std::string> families;
    /// The style name as menus show it ("Bold Italic").
    std::string style;
    /// On the CSS scale, 100 to 900.
    int weight = 400;
    bool italic = false;

    friend bool operator==(const FontFace&, const FontFace&) = default;
};

/// The characters a font file has, as sorted, disjoint, inclusive ranges of code points.
using CodePointRanges = std::vector<std::pair<char32_t, char32_t>>;

/// What a font file holds, read from the file itself.
struct FontFileReading {
    std::vector<FontFace> faces;
    CodePointRanges characters;
};

/// The family a plain request by name gets, and the files outside this program that
/// give a family of that name.
struct SameNamedFamily {
    std::vector<std::filesystem::path> elsewhere;
    /// The file a program asking for the family by name is given; none when no file
    /// of that name would be picked.
    std::optional<std::filesystem::path> picked;
    /// Whether the picked file is one this program registered.
    bool picked_is_own = false;
};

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

    // What the desktop offers, asked afresh, as a program starting now would find it.

    /// Whether the questions below are answered; where they are not, callers claim nothing.
    [[nodiscard]] virtual bool answers_questions() const { return false; }

    /// The faces offered from each of `files` (registered through this object), in the
    /// same order; an empty list for a file nothing is offered from. None on a failure.
    [[nodiscard]] virtual std::optional<std::vector<std::vector<FontFace>>>
    offered_faces(const std::vector<std::filesystem::path>& files)
    {
        (void)files;
        return std::nullopt;
    }

    /// The fonts named `family` that come from elsewhere than this program, and which
    /// one a request for that family gets. None on a failure.
    [[nodiscard]] virtual std::optional<SameNamedFamily> same_named(std::string_view family)
    {
        (void)family;
        return std::nullopt;
    }

    /// Reads a font file that need not be registered; none when it is no font the font
    /// system can read.
    [[nodiscard]] virtual std::optional<FontFileReading> read_file(const std::filesystem::path& file)
    {
        (void)file;
        return std::nullopt;
    }
};

} // namespace gx::platform
