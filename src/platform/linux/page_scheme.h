#pragma once

#include <gio/gio.h>

#include <string_view>

typedef struct _WebKitWebContext WebKitWebContext;

namespace gx::platform {

/// Where the page lives: a scheme of the program's own, served from a GResource.
inline constexpr std::string_view page_scheme = "glyphix";
inline constexpr std::string_view page_host = "app";
inline constexpr const char* page_start_url = "glyphix://app/index.html";
/// Paths inside the GResource are this prefix plus the path of the address.
inline constexpr std::string_view page_resource_prefix = "/com/gx/mgr/page";

/// The page compiled into the program.
GResource* compiled_in_page();

/// Serves `page` under the page scheme in `context`, registered as secure and local.
/// `page` must outlive the context.
void register_page_scheme(WebKitWebContext* context, GResource* page);

/// True when `uri` is an address of the page itself.
bool is_page_address(const char* uri);

} // namespace gx::platform
