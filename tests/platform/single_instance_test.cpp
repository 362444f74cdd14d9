// One glyphix window per session: the named mutex and the hand-over (run under Wine).

#include "platform/windows/single_instance.h"

#include <gtest/gtest.h>

#include <string>

namespace gx::platform::windows {
namespace {

// The process id keeps test programs that run at the same time from claiming each other's name.
std::wstring unique_name()
{
    return L"Local\\com.gx.mgr.test." + std::to_wstring(GetCurrentProcessId());
}

TEST(SingleInstance, TheSecondClaimIsRefusedUntilTheFirstEnds)
{
    const std::wstring name = unique_name();
    {
        SingleInstance first(name.c_str());
        EXPECT_TRUE(first.first());
        SingleInstance second(name.c_str());
        EXPECT_FALSE(second.first());
    }
    // The block's end has destroyed both objects, second before first, so the name can be claimed
    // again.
    SingleInstance again(name.c_str());
    EXPECT_TRUE(again.first());
}

TEST(SingleInstance, ASecondStartAsksTheRunningWindowToComeForward)
{
    const wchar_t* window_class = L"com.gx.mgr.test.main";
    // Asked before the class is registered, so there can be no window of it yet.
    EXPECT_FALSE(hand_over_to_running_window(window_class)) << "no window to hand over to";

    WNDCLASSEXW klass{};
    klass.cbSize = sizeof(klass);
    klass.lpfnWndProc = DefWindowProcW;
    klass.hInstance = GetModuleHandleW(nullptr);
    klass.lpszClassName = window_class;
    ASSERT_TRUE(RegisterClassExW(&klass));
    // A hidden top-level window of the class stands in for the running program's.
    HWND running = CreateWindowExW(0, window_class, L"glyphix", 0, 0, 0, 0, 0, nullptr, nullptr,
                                   klass.hInstance, nullptr);
    ASSERT_TRUE(running);

    EXPECT_TRUE(hand_over_to_running_window(window_class));
    MSG message{};
    bool presented = false;
    // Peeking returns at once when the queue is empty, so the loop cannot hang. It sees only
    // posted messages: one sent directly would go to the window procedure, and presented would
    // stay false.
    while (PeekMessageW(&message, running, 0, 0, PM_REMOVE))
        presented = presented || message.message == present_message();
    EXPECT_TRUE(presented);

    // The window goes first, because Windows refuses to unregister a class that still has windows.
    DestroyWindow(running);
    UnregisterClassW(window_class, klass.hInstance);
}

} // namespace
} // namespace gx::platform::windows
