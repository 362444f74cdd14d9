// What fontconfig offers, asked the way a program starting now asks: a configuration
// loaded afresh from the user's settings and the caches on disk, not this process's own.

#include "platform/linux/fontconfig_font_system.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <memory>

namespace gx::platform {

namespace {

struct ConfigFree {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct PatternFree {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
// Destroying a set also releases the patterns in it, so a pattern taken from fonts[] is borrowed
// and must not be used after the set is gone.
struct FontSetFree {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
struct ObjectSetFree {
    void operator()(FcObjectSet* set) const { FcObjectSetDestroy(set); }
};
struct CharSetFree {
    void operator()(FcCharSet* set) const { FcCharSetDestroy(set); }
};
using Config = std::unique_ptr<FcConfig, ConfigFree>;
using Pattern = std::unique_ptr<FcPattern, PatternFree>;
using FontSet = std::unique_ptr<FcFontSet, FontSetFree>;
using ObjectSet = std::unique_ptr<FcObjectSet, ObjectSetFree>;
using CharSet = std::unique_ptr<FcCharSet, CharSetFree>;

// The result is not installed as the current configuration, so each query has to be handed it
// explicitly. Null when loading fails, which callers turn into nullopt.
Config fresh_config()
{
    return Config(FcInitLoadConfigAndFonts());
}

// fontconfig wants a terminated string, which a string_view does not promise. The pointer is good
// only while holder lives unchanged.
const FcChar8* fc_text(std::string_view text, std::string& holder)
{
    holder.assign(text);
    return reinterpret_cast<const FcChar8*>(holder.c_str());
}

// The text belongs to the pattern, hence the copy. An index past the last value gives nullopt,
// which is what ends the family loop in face_of.
std::optional<std::string> string_of(FcPattern* pattern, const char* object, int index = 0)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, index, &value) != FcResultMatch || !value)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(value));
}

/// Named instances stand for the styles of a variable font; the variable face itself is
/// no style of its own.
bool is_variable_face(FcPattern* pattern)
{
    FcBool variable = FcFalse;
    return FcPatternGetBool(pattern, FC_VARIABLE, 0, &variable) == FcResultMatch && variable;
}

FontFace face_of(FcPattern* pattern)
{
    FontFace face;
    for (int i = 0; auto family = string_of(pattern, FC_FAMILY, i); ++i)
        face.families.push_back(std::move(*family));
    face.style = string_of(pattern, FC_STYLE).value_or("");
    int weight = FC_WEIGHT_REGULAR;
    // fontconfig has a weight scale of its own: its regular, 80, becomes 400 and its bold, 200,
    // becomes 700. The clamp also catches the -1 returned for a weight that cannot be converted.
    if (FcPatternGetInteger(pattern, FC_WEIGHT, 0, &weight) == FcResultMatch)
        face.weight = std::clamp(FcWeightToOpenType(weight), 1, 1000);
    int slant = FC_SLANT_ROMAN;
    // Oblique counts as italic too; a pattern without a slant counts as upright.
    face.italic = FcPatternGetInteger(pattern, FC_SLANT, 0, &slant) == FcResultMatch && slant != FC_SLANT_ROMAN;
    return face;
}

// Turns the character set's bitmap pages into inclusive ranges. Pages, words and bits are walked
// in ascending order, so comparing with the last range is enough, even where a run crosses a page
// boundary.
CodePointRanges ranges_of(const FcCharSet* characters)
{
    CodePointRanges ranges;
    FcChar32 map[FC_CHARSET_MAP_SIZE];
    FcChar32 next = 0;
    for (FcChar32 base = FcCharSetFirstPage(characters, map, &next); base != FC_CHARSET_DONE;
         base = FcCharSetNextPage(characters, map, &next)) {
        for (FcChar32 word = 0; word < FC_CHARSET_MAP_SIZE; ++word)
            for (FcChar32 bit = 0; bit < 32; ++bit) {
                if (!(map[word] & (1u << bit)))
                    continue;
                // On the page with base 0, word 2 and bit 1 give 2 * 32 + 1 = 65, the letter A.
                // Codes 65, 66, 67 and 97 end up as (65, 67) and (97, 97).
                char32_t code = base + word * 32 + bit;
                if (!ranges.empty() && ranges.back().second + 1 == code)
                    ranges.back().second = code;
                else
                    ranges.emplace_back(code, code);
            }
    }
    return ranges;
}

/// The same file, by name first (cheap), then by what it is.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b)
{
    if (a.filename() != b.filename())
        return false;
    std::error_code error;
    // Differently spelled paths to one file still match here; a file that cannot be examined
    // counts as different.
    return a == b || std::filesystem::equivalent(a, b, error);
}

bool inside(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    std::error_code error;
    auto canonical_file = std::filesystem::weakly_canonical(file, error);
    auto canonical_folder = std::filesystem::weakly_canonical(folder, error);
    // Compares whole path components, not characters: /f/app2/x.ttf is not inside /f/app, because
    // app2 differs from app. Both paths are made canonical first so that symbolic links do not
    // hide a match.
    auto [end, _] = std::ranges::mismatch(canonical_folder, canonical_file);
    return end == canonical_folder.end();
}

bool names_family(const FontFace& face, std::string_view family)
{
    auto same = [&](const std::string& name) {
        return FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(name.c_str()),
                                  reinterpret_cast<const FcChar8*>(std::string(family).c_str())) == 0;
    };
    return std::ranges::any_of(face.families, same);
}

} // namespace

// Entry i of the result belongs to files[i], and an empty entry means fontconfig offers no face of
// that file. nullopt means the question could not be asked at all. One listing serves the whole
// batch.
std::optional<std::vector<std::vector<FontFace>>>
FontconfigFontSystem::offered_faces(const std::vector<std::filesystem::path>& files)
{
    Config config = fresh_config();
    if (!config)
        return std::nullopt;
    // An empty pattern matches every font. The listed patterns carry only the properties named in
    // the object set, so whatever face_of or is_variable_face reads must be named there, or it
    // would look absent.
    Pattern any(FcPatternCreate());
    ObjectSet objects(FcObjectSetBuild(FC_FILE, FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_SLANT, FC_VARIABLE, nullptr));
    FontSet listed(FcFontList(config.get(), any.get(), objects.get()));
    if (!listed)
        return std::nullopt;

    std::vector<std::vector<FontFace>> offered(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        // The listing is compared with the place where a registered file appears, not with the
        // path the caller passed.
        auto link = file_folder(files[i]) / files[i].filename();
        for (int f = 0; f < listed->nfont; ++f) {
            FcPattern* font = listed->fonts[f];
            auto file = string_of(font, FC_FILE);
            if (file && !is_variable_face(font) && same_file(*file, link))
                offered[i].push_back(face_of(font));
        }
    }
    return offered;
}

std::optional<SameNamedFamily> FontconfigFontSystem::same_named(std::string_view family)
{
    Config config = fresh_config();
    if (!config)
        return std::nullopt;
    std::string holder;
    Pattern named(FcPatternCreate());
    FcPatternAddString(named.get(), FC_FAMILY, fc_text(family, holder));
    // With the file as the only property, several faces of one file collapse into one entry.
    ObjectSet objects(FcObjectSetBuild(FC_FILE, nullptr));
    FontSet listed(FcFontList(config.get(), named.get(), objects.get()));
    if (!listed)
        return std::nullopt;

    SameNamedFamily found;
    for (int f = 0; f < listed->nfont; ++f)
        if (auto file = string_of(listed->fonts[f], FC_FILE); file && !inside(*file, link_folder_))
            found.elsewhere.emplace_back(*file);
    // Makes the answer independent of the order in which fontconfig lists fonts.
    std::ranges::sort(found.elsewhere);

    // What a program asking for the family by name is given, after the user's rules.
    FcConfigSubstitute(config.get(), named.get(), FcMatchPattern);
    // Matching needs the configured substitutions first and the defaults second. Both alter the
    // pattern, so the listing above had to be made before them.
    FcDefaultSubstitute(named.get());
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(config.get(), named.get(), &result));
    // FcFontMatch returns the nearest font even when none has the name. If "Foo" is not installed
    // and DejaVu Sans comes back, the names differ and picked stays empty.
    if (match && names_family(face_of(match.get()), family))
        if (auto file = string_of(match.get(), FC_FILE)) {
            found.picked = std::filesystem::path(*file);
            found.picked_is_own = inside(*found.picked, link_folder_);
        }
    return found;
}

std::optional<FontFileReading> FontconfigFontSystem::read_file(const std::filesystem::path& file)
{
    FontSet set(FcFontSetCreate());
    int faces = 0;
    auto name = file.string();
    // Reads the file directly, without any configuration, so it need not be registered. The index
    // -1 asks for all faces and named instances.
    if (FcFreeTypeQueryAll(reinterpret_cast<const FcChar8*>(name.c_str()), static_cast<unsigned>(-1), nullptr, &faces,
                           set.get()) == 0 ||
        set->nfont == 0)
        return std::nullopt;

    FontFileReading reading;
    CharSet characters(FcCharSetCreate());
    for (int f = 0; f < set->nfont; ++f) {
        FcPattern* font = set->fonts[f];
        if (is_variable_face(font))
            continue;
        reading.faces.push_back(face_of(font));
        FcCharSet* face_characters = nullptr;
        // The face's set is borrowed from the pattern; merging copies its characters into the
        // union over all faces kept.
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &face_characters) == FcResultMatch)
            FcCharSetMerge(characters.get(), face_characters, nullptr);
    }
    reading.characters = ranges_of(characters.get());
    return reading;
}

} // namespace gx::platform
