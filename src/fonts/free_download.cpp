#include "api/api_client.h"
#include "app/app.h"
#include "fonts/download.h"
#include "fonts/store_access.h"

namespace gx::fonts {

namespace {

/// The segment with "%2e" (any case) read as ".".
std::string dots_decoded(std::string_view segment)
{
    std::string plain;
    for (std::size_t i = 0; i < segment.size(); ++i) {
        if (segment[i] == '%' && segment.size() - i >= 3 && segment[i + 1] == '2' &&
            (segment[i + 2] == 'e' || segment[i + 2] == 'E')) {
            plain.push_back('.');
            i += 2;
        } else {
            plain.push_back(segment[i]);
        }
    }
    return plain;
}

/// A dot segment ("..", also percent-encoded) or a backslash would let an address that
/// begins with the storage prefix reach another path of the service once normalised.
bool climbs_out(std::string_view rest)
{
    if (rest.find('\\') != std::string_view::npos)
        return true;
    auto path = rest.substr(0, rest.find_first_of("?#"));
    std::size_t start = 0;
    while (true) {
        auto end = path.find('/', start);
        auto segment = dots_decoded(path.substr(start, end == std::string_view::npos ? end : end - start));
        if (segment == "." || segment == "..")
            return true;
        if (end == std::string_view::npos)
            return false;
        start = end + 1;
    }
}

} // namespace

std::expected<std::string, api::ServiceError> fetch_free_file(App& app, const std::string& address,
                                                              const runtime::CancelToken& cancel)
{
    const api::ApiClient& client = api::api_client(app);
    const std::string prefix = client.base_url() + "/storage/v1/object/public/";
    if (!address.starts_with(prefix) || climbs_out(std::string_view(address).substr(prefix.size())))
        return std::unexpected(api::ServiceError::server_error(free_address_refused_text));
    // The cap is applied while the body streams in: an announced or actual larger
    // body is refused before it is held in memory.
    auto answer = client.get(address, free_file_cap, cancel);
    if (!answer) {
        if (answer.error().kind == http::TransportError::Kind::TooLarge)
            return std::unexpected(api::ServiceError::server_error(free_file_too_large_text));
        return std::unexpected(api::ServiceError::offline());
    }
    if (answer->status < 200 || answer->status > 299)
        return std::unexpected(api::ServiceError::server_error("ดาวน์โหลดฟอนต์ฟรีไม่สำเร็จ (HTTP " +
                                                               std::to_string(answer->status) + ")"));
    return std::move(answer->body);
}

std::expected<void, api::ServiceError> save_free_file(App& app, const std::string& font_id, std::int64_t index,
                                                      const std::string& bytes)
{
    if (auto written = write_atomic(store_paths(app).free_file(font_id, index), bytes); !written)
        return std::unexpected(file_failure(written.error()));
    return {};
}

} // namespace gx::fonts
