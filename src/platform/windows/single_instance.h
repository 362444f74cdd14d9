#pragma once

#include <windows.h>

namespace gx::platform::windows {

/// The one instance of the program in this desktop session, held through a named mutex
/// for the life of the object.
class SingleInstance {
public:
    /// Claims `name` ("Local\\…": one per session). Check `first()` after.
    explicit SingleInstance(const wchar_t* name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    /// False when another process of this session already holds the name.
    [[nodiscard]] bool first() const { return first_; }

private:
    HANDLE mutex_ = nullptr;
    bool first_ = true;
};

/// The message a second start sends the running window to bring it to the front.
[[nodiscard]] UINT present_message();

/// Hands a second start over to the running instance's window of `window_class`: lets it
/// take the foreground and asks it to show itself. False when no such window is up yet.
bool hand_over_to_running_window(const wchar_t* window_class);

} // namespace gx::platform::windows
