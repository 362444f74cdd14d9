/*
 * Vets an address by its parsed form, then has GIO launch the desktop's default handler for it; a
 * refusal or failed launch comes back as error text.
 */
#include "platform/linux/opener.h"

#include "platform/linux/glib_ptr.h"

#include <gtk/gtk.h>

namespace gx::platform {

bool is_web_address(const std::string& url)
{
    GCharPtr scheme(g_uri_parse_scheme(url.c_str()));
    if (!scheme)
        return false;
    std::string name(scheme.get());
    if (name != "http" && name != "https")
        return false;
    GErrorPtr error;
    GError* raw = nullptr;
    GUri* parsed = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, &raw);
    error.reset(raw);
    if (!parsed)
        return false;
    bool has_host = g_uri_get_host(parsed) && *g_uri_get_host(parsed);
    g_uri_unref(parsed);
    return has_host;
}

std::expected<void, std::string> open_in_browser(const std::string& url)
{
    if (!is_web_address(url))
        return std::unexpected(std::string("not a web address"));

    // On the window's thread the launch carries the display, so the browser comes
    // to the front the way the desktop expects.
    GObjectPtr<GAppLaunchContext> context;
    // On other threads GDK is left alone and the context stays null, which GIO accepts.
    if (g_main_context_is_owner(g_main_context_default())) {
        if (GdkDisplay* display = gdk_display_get_default())
            context.reset(G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)));
    }
    GError* raw = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), context.get(), &raw)) {
        GErrorPtr error(raw);
        return std::unexpected(std::string(error ? error->message : "no browser"));
    }
    return {};
}

} // namespace gx::platform
