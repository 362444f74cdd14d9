/*
 * Registers and removes font files through GDI; removal must pass the same flags as adding, 0 in
 * both, and other windows are told only by announce_change.
 */
#include "platform/windows/gdi_font_system.h"

#include <windows.h>

namespace gx::platform {

int GdiFontSystem::add_file(const std::filesystem::path& file)
{
    return AddFontResourceExW(file.c_str(), 0, nullptr);
}

bool GdiFontSystem::remove_file(const std::filesystem::path& file)
{
    return RemoveFontResourceExW(file.c_str(), 0, nullptr) != 0;
}

void GdiFontSystem::announce_change()
{
    SendNotifyMessageW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
}

} // namespace gx::platform
