#pragma once

// The stand-in service as the HTTP client's tests see it: in the test process on Linux,
// or the stand-in program reached through its control interface (the Windows build
// under Wine, where the stand-in runs as a Linux program on loopback).

#include <devservice/faults.h>
#include <devservice/records.h>

#include <chrono>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gx::http::testing {

class TestService {
public:
    virtual ~TestService() = default;

    [[nodiscard]] virtual std::string base_url() const = 0;
    [[nodiscard]] virtual std::string api_key() const = 0;
    /// Queues `fault` for the next request of `route`.
    [[nodiscard]] virtual bool push_fault(std::string_view route, const devservice::Fault& fault) = 0;
    /// The requests received so far, control requests aside.
    [[nodiscard]] virtual std::vector<devservice::RecordedRequest> requests() const = 0;
    [[nodiscard]] virtual bool wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const = 0;
    /// Stops listening: connections are refused and waiting answers end.
    [[nodiscard]] virtual bool go_offline() = 0;
};

/// A stand-in of the test's own, fresh for each test.
[[nodiscard]] std::expected<std::unique_ptr<TestService>, std::string> start_test_service();

} // namespace gx::http::testing
