/*
 * Waits by polling on the calling thread, pausing 50 ms between checks.
 */
#pragma once

#include <chrono>
#include <thread>

namespace gx::testing {

/// Polls `condition` for up to `limit`.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A last check catches a condition that came true during the final sleep.
    return condition();
}

} // namespace gx::testing
