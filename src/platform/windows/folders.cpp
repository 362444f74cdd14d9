/*
 * Finds the program's folders. Data and configuration share one folder, named by app_identifier
 * under the user's local application data; the path is only put together here, not created, and
 * none is returned when Windows gives no base folder.
 */
#include "platform/folders.h"

#include "platform/windows/wide_text.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace gx::platform {

namespace {
std::optional<std::filesystem::path> local_app_data()
{
    wchar_t* folder = nullptr;
    HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &folder);
    std::optional<std::filesystem::path> path;
    if (result >= 0 && folder && *folder)
        path = std::filesystem::path(std::wstring(folder)) / windows::to_wide(app_identifier);
    // The caller must free this buffer whether or not the call succeeded; null is accepted.
    CoTaskMemFree(folder);
    return path;
}
} // namespace

std::optional<std::filesystem::path> data_folder()
{
    return local_app_data();
}

std::optional<std::filesystem::path> user_fonts_folder()
{
    // Windows registers fonts where they lie (AddFontResourceExW); no folder is scanned.
    return std::nullopt;
}

std::optional<std::filesystem::path> config_folder()
{
    return local_app_data();
}

} // namespace gx::platform
