// The demo library, built from Debian's free Thai fonts.

#include "demo_data.h"

#include <algorithm>
#include <array>
#include <system_error>

#include "clock_text.h"
#include "devservice/demo.h"

namespace devservice {
namespace {

// What the table supplies for a family. The stem finds the files and the name is what by_name
// compares, and they can differ: "TlwgMono" against "Tlwg Mono".
struct Family {
    std::string_view file_stem;
    std::string_view name;
    std::string_view name_th;
    std::string_view designer;
    /// The version in the fonts' own name table.
    std::string_view ver;
};

// The fonts enter the library in this order. The array size is written out, so a new row needs a
// new count.
constexpr std::array<Family, 13> tlwg_families{{
    {"Garuda", "Garuda", "ครุฑ", "NECTEC", "004.002"},
    {"Kinnari", "Kinnari", "กินรี", "Db Type", "003.001"},
    {"Laksaman", "Laksaman", "ลักษมณ์", "Suppakit Chalermlarp", "004.001"},
    {"Loma", "Loma", "โลมา", "Sirichai Lerdvorawut", "001.002"},
    {"Norasi", "Norasi", "นรสีห์", "Yannis Haralambous, Virach Sornlertlamvanich, Anutara Tantraporn", "006.003"},
    {"Purisa", "Purisa", "ปุริสา", "Poonlap Veerathanabutr", "004.004"},
    {"Sawasdee", "Sawasdee", "สวัสดี", "Pol Udomwittayanukul", "003.005"},
    {"TlwgMono", "Tlwg Mono", "ทีแอลดับเบิลยูจี โมโน", "Poonlap Veerathanabutr", "002.003"},
    {"TlwgTypewriter", "Tlwg Typewriter", "ทีแอลดับเบิลยูจี ไทป์ไรเตอร์", "Poonlap Veerathanabutr", "003.003"},
    {"TlwgTypist", "Tlwg Typist", "ทีแอลดับเบิลยูจี ไทปิสต์", "Theppitak Karoonboonyanan", "003.004"},
    {"TlwgTypo", "Tlwg Typo", "ทีแอลดับเบิลยูจี ไทโป", "Theppitak Karoonboonyanan", "004.004"},
    {"Umpush", "Umpush", "อัมพุช", "Widhaya Trisarnwadhana", "001.002"},
    {"Waree", "Waree", "วารี", "Widhaya Trisarnwadhana", "001.002"},
}};

// Kept out of the table because it comes from another folder and gets another FontSource.
constexpr Family noto_sans_thai{"NotoSansThai", "Noto Sans Thai", "โนโต ซานส์ ไทย", "Monotype Design Team", "2.000"};

// The files of one family: "Stem.ttf" and "Stem-Style.ttf", the plain one first, then by name.
std::vector<std::filesystem::path> family_files(const std::filesystem::path& folder, std::string_view stem) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // The error_code forms keep a missing folder from throwing: the loop does not run and the list
    // stays empty. An error part way ends the loop with the files found so far.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const auto& path = it->path();
        const std::string extension = path.extension().string();
        if (extension != ".ttf" && extension != ".otf") continue;
        const std::string file_stem = path.stem().string();
        // The dash keeps families apart whose names merely begin alike: "Loma-Bold" belongs to
        // "Loma", while a file "Lomax" would not.
        if (file_stem == stem || file_stem.starts_with(std::string(stem) + "-")) files.push_back(path);
    }
    // Directory order is unspecified, so it is fixed here. Sorting by name alone would not do: "-"
    // comes before "." in ASCII, which would put "Garuda-Bold.ttf" ahead of "Garuda.ttf".
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        const bool a_plain = a.stem().string().find('-') == std::string::npos;
        const bool b_plain = b.stem().string().find('-') == std::string::npos;
        if (a_plain != b_plain) return a_plain;
        return a.filename() < b.filename();
    });
    return files;
}

// Builds one font from the files found, then sets the Thai name, designer and version from the
// table. None means the family has no files in the folder, which demo_fonts takes as a reason to
// skip it.
std::optional<FontSpec> family_font(const std::filesystem::path& folder, const Family& family, FontSource source) {
    auto files = family_files(folder, family.file_stem);
    // Noto ships a UI variant and other Thai families beside it; take only the exact family.
    std::erase_if(files, [&](const auto& p) { return p.stem().string().starts_with(std::string(family.file_stem) + "UI"); });
    if (files.empty()) return std::nullopt;
    FontSpec font = font_from_files(std::string(family.name), files, source);
    font.name_th = std::string(family.name_th);
    font.designer_name = std::string(family.designer);
    font.ver = std::string(family.ver);
    return font;
}

// The pointer leads into the vector passed in and is good only while that vector lives and is not
// changed. Null when no font has the name.
const FontSpec* by_name(const std::vector<FontSpec>& fonts, std::string_view name) {
    for (const auto& font : fonts) {
        if (font.name == name) return &font;
    }
    return nullptr;
}

// Favourites and recent use of the demo accounts, as names and hours before start.
LibrarySpec demo_library(const std::vector<FontSpec>& fonts, std::vector<std::string_view> favourites,
                         std::vector<std::pair<std::string_view, std::int64_t>> recent, std::int64_t now) {
    // Starts with a copy of the whole font list; favourites and recent use then refer to those
    // fonts by id.
    LibrarySpec library{fonts, {}, {}};
    for (const auto name : favourites) {
        // A name whose font is not installed is passed over, so no favourite points to a font the
        // library lacks. The recent list below does the same.
        if (const FontSpec* font = by_name(fonts, name)) library.favourites.push_back(font->id);
    }
    for (const auto& [name, hours_ago] : recent) {
        if (const FontSpec* font = by_name(fonts, name)) {
            // Counts back from the given start time: 48 hours ago is now - 172800, written as
            // Bangkok time. The entries keep the order in which the caller lists them.
            library.recent.push_back({font->id, detail::bangkok_text(now - hours_ago * 3600)});
        }
    }
    return library;
}

}  // namespace

std::expected<std::vector<FontSpec>, std::string> demo_fonts(const std::filesystem::path& tlwg_folder,
                                                             const std::filesystem::path& noto_folder) {
    std::vector<FontSpec> fonts;
    for (const auto& family : tlwg_families) {
        if (auto font = family_font(tlwg_folder, family, FontSource::Sub)) fonts.push_back(std::move(*font));
    }
    if (auto noto = family_font(noto_folder, noto_sans_thai, FontSource::Free)) fonts.push_back(std::move(*noto));
    // Some missing families are fine; an error is given just when neither folder yields a font.
    if (fonts.empty()) {
        return std::unexpected("no demo fonts in " + tlwg_folder.string() + " or " + noto_folder.string() +
                               " (install fonts-thai-tlwg and fonts-noto-core)");
    }
    return fonts;
}

// Builds the full demo set and picks one font from it, so an empty set is reported with the error
// of demo_fonts and not as an unknown name.
std::expected<FontSpec, std::string> demo_font(std::string_view name, const std::filesystem::path& tlwg_folder,
                                               const std::filesystem::path& noto_folder) {
    auto fonts = demo_fonts(tlwg_folder, noto_folder);
    if (!fonts) return std::unexpected(fonts.error());
    // Returns a copy, which it must, since the vector the pointer leads into ends with this
    // function.
    if (const FontSpec* font = by_name(*fonts, name)) return *font;
    return std::unexpected("no demo font named " + std::string(name));
}

namespace detail {

// Creates the demo accounts with their libraries. It stops at the first failure and returns its
// text; accounts added before that stay.
std::expected<void, std::string> install_demo(DevService::Impl& service, const std::vector<FontSpec>& fonts,
                                              std::int64_t now) {
    const std::string password(demo_password);
    struct Demo {
        AccountSpec account;
        LibrarySpec library;
    };
    // Three sign-in cases with one password: a confirmed account, a confirmed one with a factor
    // secret, and an unconfirmed one. The last still gets the fonts, but no favourites or recent
    // use.
    const std::array<Demo, 3> demos{{
        {{std::string(demo_email), password, Confirmed::Yes, {}},
         demo_library(fonts, {"Sawasdee", "Laksaman"}, {{"Purisa", 5}, {"Garuda", 48}, {"Norasi", 216}}, now)},
        {{std::string(mfa_email), password, Confirmed::Yes, {{std::string(mfa_secret)}}},
         demo_library(fonts, {"Kinnari"}, {{"Waree", 26}}, now)},
        {{std::string(unconfirmed_email), password, Confirmed::No, {}}, demo_library(fonts, {}, {}, now)},
    }};
    for (const auto& demo : demos) {
        // The account has to exist before its library is set, because set_library finds it by
        // email. The same now serves as creation time and as the base of the recent-use times.
        if (auto added = service.accounts.add(demo.account, now); !added) return std::unexpected(added.error());
        if (auto set = service.accounts.set_library(demo.account.email, demo.library); !set) {
            return std::unexpected(set.error());
        }
    }
    return {};
}

}  // namespace detail
}  // namespace devservice
