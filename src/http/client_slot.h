#pragma once

#include <memory>
#include <mutex>

namespace gx::http {

/// Holds one client of the process, made by the first caller that needs it and kept
/// until the slot is destroyed. Safe to reach from any thread.
template<typename Client>
class ClientSlot {
public:
    /// The client, made with `make` (returning std::unique_ptr<Client>) on first use.
    template<typename Make>
    Client& get(Make&& make)
    {
        std::call_once(once_, [&] { client_ = std::forward<Make>(make)(); });
        return *client_;
    }

private:
    std::once_flag once_;
    std::unique_ptr<Client> client_;
};

} // namespace gx::http
