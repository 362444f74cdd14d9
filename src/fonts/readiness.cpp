/*
 * Finds out what other programs will see of a registered font and shows it on the font's row.
 * check_readiness gathers the library's names, the database rows and the working copies on disk,
 * asks the font system about those copies, and hands the answers to judge_readiness, which works
 * on its arguments alone. When the font is unknown, has no working copies or the font system gives
 * no answer, it returns without changing the row.
 */
#include "fonts/readiness.h"

#include "app/app.h"
#include "fonts/store_access.h"
#include "fonts/vault_files.h"
#include "state/snapshot_updates.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <tuple>

namespace gx::fonts {

namespace {

/// Family names as menus match them: case and the usual separators do not count.
std::string folded(std::string_view name)
{
    // "Noto Sans-Thai" and "noto_sans thai" both become "notosansthai". The unsigned char keeps
    // the bytes of UTF-8 text in the range std::tolower accepts.
    std::string text;
    for (unsigned char c : name)
        if (c != ' ' && c != '-' && c != '_')
            text += static_cast<char>(std::tolower(c));
    return text;
}

bool is_library_family(const platform::FontFace& face, const LibraryNames& names)
{
    return std::ranges::any_of(face.families, [&](const std::string& family) {
        return folded(family) == folded(names.name) || (names.name_th && folded(family) == folded(*names.name_th));
    });
}

std::string in_quotes(std::string_view text)
{
    return "“" + std::string(text) + "”";
}

// Reads `elsewhere.front()` unless the picked file is a foreign one, so callers pass only entries
// whose `elsewhere` is not empty. When no picked file is known, the closing words on which one
// programs will use are left out.
std::string clash_text(const std::string& family, const platform::SameNamedFamily& same)
{
    // The file programs get when it is the other one; else where the others are.
    const auto shown = same.picked && !same.picked_is_own ? *same.picked : same.elsewhere.front().parent_path();
    std::string text = "มีฟอนต์ชื่อเดียวกันในเครื่องอยู่แล้ว: " + in_quotes(family) + " ที่ " + shown.string();
    if (same.picked)
        text += same.picked_is_own ? " โปรแกรมอื่นจะเลือกใช้ตัวจาก glyphix" : " โปรแกรมอื่นจะเลือกใช้ตัวที่มีอยู่เดิม";
    return text;
}

} // namespace

state::FontReadiness judge_readiness(const LibraryNames& names, const std::vector<RegisteredCopy>& copies,
                                     const std::vector<std::vector<platform::FontFace>>& offered,
                                     const std::vector<std::pair<std::string, platform::SameNamedFamily>>& same_named)
{
    state::FontReadiness readiness;
    // A style under another family is a style of its own in the menus.
    std::set<std::tuple<std::string, int, bool, std::string>> styles;
    for (std::size_t i = 0; i < copies.size() && i < offered.size(); ++i) {
        const auto& faces = offered[i];
        if (faces.empty()) {
            readiness.problems.push_back("ระบบฟอนต์อ่านไฟล์ " + copies[i].file_name +
                                         " ไม่ได้ โปรแกรมอื่นจะไม่เห็นไฟล์นี้");
            continue;
        }
        for (const auto& face : faces) {
            // Library families share the empty key, so faces under the font's Thai and other name
            // count once when weight, slant and style name agree. Regular 400 twice and Bold 700
            // give 2 styles; a Regular 400 under another family makes 3.
            auto family = is_library_family(face, names) || face.families.empty() ? std::string()
                                                                                  : folded(face.families.front());
            styles.emplace(std::move(family), face.weight, face.italic, folded(face.style));
        }
        // One face with a library name is enough for the file, so a collection that also holds
        // other families is not reported.
        if (!std::ranges::any_of(faces, [&](const auto& face) { return is_library_family(face, names); })) {
            const auto& family = faces.front().families.empty() ? std::string() : faces.front().families.front();
            readiness.problems.push_back("ไฟล์ " + copies[i].file_name + " ถูกอ่านเป็นฟอนต์ชื่อ " + in_quotes(family) +
                                         " ไม่ใช่ " + in_quotes(names.name));
        }
    }
    readiness.styles = styles.size();
    for (const auto& [family, same] : same_named)
        if (!same.elsewhere.empty()) {
            // The first clash is the one shown; later ones are not looked at.
            readiness.clash = clash_text(family, same);
            break;
        }
    return readiness;
}

void check_readiness(App& app, const std::string& font_id)
{
    if (!app.font_system.answers_questions())
        return;
    auto names = app.state.library().with([&](const library::Library& library) -> std::optional<LibraryNames> {
        auto font = std::ranges::find(library.fonts, font_id, &library::Font::id);
        if (font == library.fonts.end())
            return std::nullopt;
        return LibraryNames{font->name, font->name_th};
    });
    if (!names)
        return;
    std::expected<std::vector<StoredFile>, db::DbError> rows;
    {
        // The lock ends with this block, so the database is not held while the font system is
        // asked.
        auto db = app.state.db().lock();
        rows = stored_files(*db, font_id);
    }
    if (!rows)
        return;
    auto paths = store_paths(app);
    std::vector<RegisteredCopy> copies;
    std::vector<std::filesystem::path> copy_paths;
    for (const auto& row : *rows) {
        auto copy = paths.staged_file(font_id, row.index);
        if (!is_plain_file(copy))
            continue;
        // Both lists grow together, so the font system's answers line up by index with the file
        // names in judge_readiness. A row without a working copy is left out of both.
        copies.push_back({copy, row.file_name});
        copy_paths.push_back(copy);
    }
    if (copies.empty())
        return;

    auto offered = app.font_system.offered_faces(copy_paths);
    if (!offered)
        return;
    // Programs choose by the family the files give, so that is the name to look for.
    std::vector<std::pair<std::string, platform::SameNamedFamily>> same_named;
    // Holds folded names, so "Noto Sans" and "noto-sans" lead to one question, asked with the
    // first spelling met.
    std::set<std::string> asked;
    for (const auto& faces : *offered)
        for (const auto& face : faces)
            if (!face.families.empty() && asked.insert(folded(face.families.front())).second)
                if (auto same = app.font_system.same_named(face.families.front()))
                    same_named.emplace_back(face.families.front(), std::move(*same));
    state::updates::font_ready(app.state.handle(), font_id, judge_readiness(*names, copies, *offered, same_named));
}

} // namespace gx::fonts
