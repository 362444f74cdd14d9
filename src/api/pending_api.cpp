// The service API client is not part of this build yet: every call answers offline.

#include "api/api_client.h"

namespace gx::api {
std::expected<nlohmann::json, ServiceError> call_action(App&, const nlohmann::json&, const runtime::CancelToken&)
{
    return std::unexpected(ServiceError::offline());
}
} // namespace gx::api
