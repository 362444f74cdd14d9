/*
 * Answers the page's requests under its own scheme from a GResource bundle. register_page_scheme
 * hooks serve into a WebKit context with the bundle as user data; serve then checks the address,
 * turns the path into a resource key and returns the bytes with their headers, or ends the request
 * with a not-found error. No reference to the bundle is taken here, so it must stay alive as long
 * as the context can call serve.
 */
#include "platform/linux/page_scheme.h"

#include "platform/linux/glib_ptr.h"
#include "platform/page_policy.h"

#include <webkit/webkit.h>

#include <string>

extern "C" {
GResource* gx_page_get_resource(void);
void gx_page_register_resource(void);
}

namespace gx::platform {

namespace {

void refuse(WebKitURISchemeRequest* request, const char* why)
{
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, why));
    webkit_uri_scheme_request_finish_error(request, error.get());
}

void serve(WebKitURISchemeRequest* request, gpointer user_data)
{
    auto* page = static_cast<GResource*>(user_data);
    if (!is_page_address(webkit_uri_scheme_request_get_uri(request))) {
        refuse(request, "not part of the page");
        return;
    }
    const char* asked = webkit_uri_scheme_request_get_path(request);
    std::string path = page_file_key(asked ? asked : "");
    // An empty key means the path names no file of the page, so the lookup is never tried.
    if (path.empty()) {
        refuse(request, "not part of the page");
        return;
    }
    std::string key = std::string(page_resource_prefix) + path;
    GBytes* bytes = g_resource_lookup_data(page, key.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!bytes) {
        refuse(request, "not part of the page");
        return;
    }
    gsize size = g_bytes_get_size(bytes);
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    // The stream holds its own reference to the bytes, so this one can go.
    g_bytes_unref(bytes);

    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
    std::string content_type(page_content_type(path));
    webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", content_type.c_str());
    soup_message_headers_append(headers, "Content-Security-Policy", page_content_security_policy);
    // Keeps WebKit to the type declared above instead of guessing one from the content.
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers); // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

} // namespace

// The static's initializer registers the bundle on the first call only, even if threads race to
// it. The caller gets a borrowed pointer and must not unref it.
GResource* compiled_in_page()
{
    // The generated resource exists once registered.
    static const bool registered = (gx_page_register_resource(), true);
    (void)registered;
    return gx_page_get_resource();
}

void register_page_scheme(WebKitWebContext* context, GResource* page)
{
    std::string scheme(page_scheme);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    // Local keeps pages of ordinary web schemes from linking to or loading these addresses.
    webkit_security_manager_register_uri_scheme_as_local(security, scheme.c_str());
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, page, nullptr);
}

bool is_page_address(const char* uri)
{
    if (!uri)
        return false;
    GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
    if (!parsed)
        return false;
    const char* scheme = g_uri_get_scheme(parsed);
    const char* host = g_uri_get_host(parsed);
    // GLib gives -1 when no port is written, so an address with ":80" after the host fails, as
    // does one with a user name before it. Scheme and host point into `parsed`, so the verdict is
    // settled before the unref.
    bool ours = scheme && host && std::string_view(scheme) == page_scheme && std::string_view(host) == page_host &&
                g_uri_get_port(parsed) == -1 && !g_uri_get_userinfo(parsed);
    g_uri_unref(parsed);
    return ours;
}

} // namespace gx::platform
