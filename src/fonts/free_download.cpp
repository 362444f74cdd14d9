#include "api/api_client.h"
#include "app/app.h"
#include "fonts/download.h"
#include "fonts/store_access.h"

namespace gx::fonts {

std::expected<std::string, api::ServiceError> fetch_free_file(App& app, const std::string& address,
                                                              const runtime::CancelToken& cancel)
{
    const api::ApiClient& client = api::api_client(app);
    const std::string prefix = client.base_url() + "/storage/v1/object/public/";
    if (!address.starts_with(prefix))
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
