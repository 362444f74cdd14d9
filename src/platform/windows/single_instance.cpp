#include "platform/windows/single_instance.h"

namespace gx::platform::windows {

SingleInstance::SingleInstance(const wchar_t* name)
{
    mutex_ = CreateMutexW(nullptr, FALSE, name);
    // Without the mutex (no rights, a name taken by another kind of object) the program
    // still starts: a second window is better than none.
    first_ = !(mutex_ && GetLastError() == ERROR_ALREADY_EXISTS);
}

SingleInstance::~SingleInstance()
{
    if (mutex_)
        CloseHandle(mutex_);
}

UINT present_message()
{
    static const UINT message = RegisterWindowMessageW(L"com.gx.mgr.present");
    return message;
}

bool hand_over_to_running_window(const wchar_t* window_class)
{
    HWND running = FindWindowW(window_class, nullptr);
    if (!running)
        return false;
    // The start the member just made may take the foreground; it lends that right on.
    DWORD process = 0;
    GetWindowThreadProcessId(running, &process);
    AllowSetForegroundWindow(process);
    PostMessageW(running, present_message(), 0, 0);
    return true;
}

} // namespace gx::platform::windows
