#pragma once

#include "platform/font_system.h"
#include "state/snapshot.h"

#include <string>
#include <vector>

namespace gx {
struct App;
}

namespace gx::fonts {

/// One registered working copy of a font, with the name the member knows the file by.
struct RegisteredCopy {
    std::filesystem::path path;
    std::string file_name;
};

/// The names the library gives the font; a file's family is compared with these.
struct LibraryNames {
    std::string name;
    std::optional<std::string> name_th;
};

/// What the check found, from the font system's answers: the styles offered, the files
/// offered under another family or not at all, and a same-named font from elsewhere.
[[nodiscard]] state::FontReadiness
judge_readiness(const LibraryNames& names, const std::vector<RegisteredCopy>& copies,
                const std::vector<std::vector<platform::FontFace>>& offered,
                const std::vector<std::pair<std::string, platform::SameNamedFamily>>& same_named);

/// Asks the desktop's font system what it now offers from the font's registered copies
/// and shows it on the font's row. Nothing is claimed where the font system cannot be
/// asked, or when the font is not registered.
void check_readiness(App& app, const std::string& font_id);

} // namespace gx::fonts
