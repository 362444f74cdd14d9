#include "platform/desktop.h"

#include "platform/folders.h"
#include "platform/linux/fontconfig_font_system.h"
#include "platform/linux/gtk_shell.h"
#include "platform/linux/rendering_path.h"
#include "platform/linux/secret_credential_store.h"

#include <gtk/gtk.h>

#include <cstdio>

namespace gx::platform {

Desktop open_desktop()
{
    return {
        .credentials = std::make_unique<SecretCredentialStore>(),
        .fonts = std::make_unique<FontconfigFontSystem>(
            user_fonts_folder().value_or(std::filesystem::path(".local/share/fonts"))),
    };
}

std::expected<std::unique_ptr<WindowShell>, std::string> open_window(std::string web_url)
{
    // Chosen while the program has no other thread yet, as far as can be before GTK opens
    // the display (which starts GL).
    std::optional<RenderingPath> without_gpu = rendering_path_without_gpu();
    // GTK starts once: a failed start is not tried again (a second try would report success).
    if (!gtk_init_check())
        return std::unexpected(std::string(no_display_text));
    GtkShellOptions options = shell_options_from_environment(std::move(web_url));
    RenderingPath path = without_gpu ? *without_gpu : rendering_path_from_gl();
    options.software_rendering = path.software;
    options.renderer = std::move(path.renderer);
    return std::make_unique<GtkShell>(std::move(options));
}

void use_binary_stdio()
{
}

void report_start_failure(const std::string& text)
{
    std::fprintf(stderr, "glyphix: %s\n", text.c_str());
}

} // namespace gx::platform
