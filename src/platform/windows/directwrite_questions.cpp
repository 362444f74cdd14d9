// What a font file holds, read with DirectWrite, and what GDI offers of a registered file:
// the families the file gives, asked of GDI by name with their styles.

#include "fonts/script_coverage.h"
#include "platform/windows/gdi_font_system.h"
#include "platform/windows/wide_text.h"

#include <windows.h>
#include <dwrite_3.h>
#include <wrl/client.h>

#include <algorithm>

namespace gx::platform {

namespace {

using Microsoft::WRL::ComPtr;
using windows::to_utf8;
using windows::to_wide;

/// The strings of a localized-strings object, en-us first when it has one.
std::vector<std::string> strings_of(IDWriteLocalizedStrings* strings)
{
    std::vector<std::string> texts;
    if (!strings)
        return texts;
    UINT32 first = 0;
    BOOL has_english = FALSE;
    if (FAILED(strings->FindLocaleName(L"en-us", &first, &has_english)) || !has_english)
        first = 0;
    const UINT32 count = strings->GetCount();
    for (UINT32 n = 0; n < count; ++n) {
        // Visits the preferred string first and then the others in their own order: with first = 2
        // and four strings, n = 0, 1, 2, 3 reads 2, 0, 1, 3. With first = 0 the order is
        // unchanged.
        UINT32 i = (n == 0) ? first : (n <= first ? n - 1 : n);
        UINT32 length = 0;
        if (FAILED(strings->GetStringLength(i, &length)))
            continue;
        // GetStringLength leaves out the terminator but GetString writes it, hence one extra unit
        // here and the resize afterwards.
        std::wstring text(length + 1, L'\0');
        if (FAILED(strings->GetString(i, text.data(), length + 1)))
            continue;
        text.resize(length);
        auto utf8 = to_utf8(text);
        // Several locales often carry the same name; only its first occurrence is kept, so the
        // preferred string stays in front.
        if (std::ranges::find(texts, utf8) == texts.end())
            texts.push_back(std::move(utf8));
    }
    return texts;
}

// Reads each face of a file, which may be a collection, without registering the file. A face that
// cannot be opened is skipped, so positions in the result need not equal face indexes in the file.
// None means that the file is unsupported or that no face could be read.
std::optional<FontFileReading> read_with_directwrite(const std::filesystem::path& file)
{
    ComPtr<IDWriteFactory> factory;
    // An isolated factory does not share its cached font data with other DirectWrite factories in
    // the process.
    if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_ISOLATED, __uuidof(IDWriteFactory),
                                   reinterpret_cast<IUnknown**>(factory.GetAddressOf()))))
        return std::nullopt;
    ComPtr<IDWriteFontFile> font_file;
    if (FAILED(factory->CreateFontFileReference(file.c_str(), nullptr, &font_file)))
        return std::nullopt;
    BOOL supported = FALSE;
    DWRITE_FONT_FILE_TYPE file_type{};
    DWRITE_FONT_FACE_TYPE face_type{};
    UINT32 faces = 0;
    if (FAILED(font_file->Analyze(&supported, &file_type, &face_type, &faces)) || !supported || faces == 0)
        return std::nullopt;

    FontFileReading reading;
    CodePointRanges characters;
    for (UINT32 index = 0; index < faces; ++index) {
        ComPtr<IDWriteFontFace> face;
        IDWriteFontFile* files[] = {font_file.Get()};
        if (FAILED(factory->CreateFontFace(face_type, 1, files, index, DWRITE_FONT_SIMULATIONS_NONE, &face)))
            continue;
        ComPtr<IDWriteFontFace3> named;
        if (FAILED(face.As(&named)))
            continue;
        FontFace read;
        ComPtr<IDWriteLocalizedStrings> families;
        ComPtr<IDWriteLocalizedStrings> styles;
        if (SUCCEEDED(named->GetFamilyNames(&families)))
            read.families = strings_of(families.Get());
        if (SUCCEEDED(named->GetFaceNames(&styles)))
            if (auto names = strings_of(styles.Get()); !names.empty())
                read.style = names.front();
        read.weight = std::clamp(static_cast<int>(named->GetWeight()), 1, 1000);
        // Oblique counts as italic too, since GDI's lfItalic, compared in note_style, knows only
        // slanted or not.
        read.italic = named->GetStyle() != DWRITE_FONT_STYLE_NORMAL;
        reading.faces.push_back(std::move(read));

        UINT32 count = 0;
        // With no buffer this call only reports how many ranges there are; it returns an error
        // code while doing so, so the result is not checked.
        named->GetUnicodeRanges(0, nullptr, &count);
        std::vector<DWRITE_UNICODE_RANGE> ranges(count);
        if (count > 0 && SUCCEEDED(named->GetUnicodeRanges(count, ranges.data(), &count)))
            for (const auto& range : ranges)
                characters.emplace_back(range.first, range.last);
    }
    if (reading.faces.empty())
        return std::nullopt;
    // The ranges of all faces were gathered in one list and may overlap, as the faces of a family
    // often cover the same characters.
    reading.characters = fonts::merged({std::move(characters)});
    return reading;
}

// Carries the face looked for into note_style and the answer back out, through the callback's
// LPARAM.
struct StyleSearch {
    const FontFace* face = nullptr;
    bool found = false;
};

// Called by GDI for each style it enumerates. A weight matches when it is less than 50 away: a
// face of weight 430 is found at 400 but not at 500.
int CALLBACK note_style(const LOGFONTW* logfont, const TEXTMETRICW*, DWORD, LPARAM data)
{
    auto* search = reinterpret_cast<StyleSearch*>(data);
    const bool italic = logfont->lfItalic != 0;
    // GDI's weights step by 100 like the file's; a face is offered when its slant and
    // weight are there under its family's name.
    if (italic == search->face->italic && std::abs(static_cast<int>(logfont->lfWeight) - search->face->weight) < 50) {
        search->found = true;
        // Zero ends the enumeration, as one match is enough; any other value asks for the next
        // style.
        return 0;
    }
    return 1;
}

/// Whether GDI now enumerates the face under one of its family names.
bool gdi_offers(const FontFace& face)
{
    HDC screen = GetDC(nullptr);
    if (!screen)
        return false;
    StyleSearch search{&face, false};
    for (const auto& family : face.families) {
        // Made anew for each family, so the zeroed name buffer ends every copied name and keeps
        // nothing of a longer one before it.
        LOGFONTW wanted{};
        wanted.lfCharSet = DEFAULT_CHARSET;
        auto wide = to_wide(family);
        // The name field holds 32 units with its terminator: a name of 31 fits, while one of 32 is
        // passed over and the face's next family name is tried.
        if (wide.size() >= LF_FACESIZE)
            continue;
        std::ranges::copy(wide, wanted.lfFaceName);
        // The callback runs before this call returns, so a pointer to the local search is valid;
        // the default character set does not limit the styles to one script.
        EnumFontFamiliesExW(screen, &wanted, note_style, reinterpret_cast<LPARAM>(&search), 0);
        if (search.found)
            break;
    }
    // The loop leaves with break, not return, so that the screen's device context is released on
    // every path after it was obtained.
    ReleaseDC(nullptr, screen);
    return search.found;
}

} // namespace

std::optional<FontFileReading> GdiFontSystem::read_file(const std::filesystem::path& file)
{
    return read_with_directwrite(file);
}

std::optional<std::vector<std::vector<FontFace>>>
GdiFontSystem::offered_faces(const std::vector<std::filesystem::path>& files)
{
    std::vector<std::vector<FontFace>> offered;
    for (const auto& file : files) {
        std::vector<FontFace> faces;
        if (auto reading = read_with_directwrite(file))
            for (auto& face : reading->faces)
                if (gdi_offers(face))
                    faces.push_back(std::move(face));
        // Added even when empty, so that entry n answers for files[n]; an unreadable file and one
        // of which GDI offers nothing both give an empty list.
        offered.push_back(std::move(faces));
    }
    return offered;
}

} // namespace gx::platform
