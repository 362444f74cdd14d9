/*
 * Measures how far the service's clock is from the local one and applies that difference. Header
 * text passes a character check, trimming and strict parsing in turn, and only a value that
 * survives them reaches the atomic offset.
 */
#include "api/server_date.h"

#include "api/http_date.h"
#include "app/app.h"
#include "base/saturating.h"

#include <algorithm>

namespace gx::api {

namespace {
bool printable_ascii_or_tab(char c)
{
    return c == '\t' || (c >= ' ' && c <= '~');
}

std::string_view trim_white(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}
} // namespace

void note_server_date(const http::Headers& headers, std::int64_t now_unix, std::atomic<std::int64_t>& clock_offset)
{
    auto value = http::first_header(headers, "Date");
    if (!value)
        return;
    if (!std::ranges::all_of(*value, printable_ascii_or_tab))
        return;
    auto date = parse_http_date(trim_white(*value), now_unix);
    if (!date)
        return;
    // An answer dated 1000 against a local 940 stores 60; a service clock that runs behind stores
    // a negative offset.
    clock_offset.store(*date - now_unix);
}

std::int64_t service_now(App& app)
{
    return base::saturating_add(app.clock.now_unix(), app.state.process().clock_offset.load());
}

} // namespace gx::api
