#include "test_service.h"

#include <devservice/dev_service.h>

namespace gx::http::testing {
namespace {

class InProcessService final : public TestService {
public:
    explicit InProcessService(std::unique_ptr<devservice::DevService> service) : service_(std::move(service)) {}

    std::string base_url() const override { return service_->base_url(); }
    std::string api_key() const override { return service_->api_key(); }
    bool push_fault(std::string_view route, const devservice::Fault& fault) override
    {
        // Only success or failure is passed on; the error's details are dropped.
        return service_->push_fault(route, fault).has_value();
    }
    std::vector<devservice::RecordedRequest> requests() const override { return service_->requests(); }
    bool wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const override
    {
        return service_->wait_for_requests(count, timeout);
    }
    bool go_offline() override { return service_->set_offline(true).has_value(); }

private:
    std::unique_ptr<devservice::DevService> service_;
};

} // namespace

std::expected<std::unique_ptr<TestService>, std::string> start_test_service()
{
    // Default options are used, and a failed creation hands its message on unchanged.
    auto made = devservice::DevService::create({});
    if (!made)
        return std::unexpected(made.error());
    return std::make_unique<InProcessService>(std::move(*made));
}

} // namespace gx::http::testing
