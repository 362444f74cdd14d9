#pragma once

namespace gx::platform {

/// Once the program has had nothing to do for a couple of seconds, the heap's free pages
/// go back to the system. malloc keeps much of what it frees (on the software path it is
/// told to keep the frame buffers): a 5000-font library's start left 28 MiB of it in the
/// window's process. Window's thread only.
class IdleHeapTrim {
public:
    IdleHeapTrim() = default;
    ~IdleHeapTrim();
    IdleHeapTrim(const IdleHeapTrim&) = delete;
    IdleHeapTrim& operator=(const IdleHeapTrim&) = delete;

    /// Work came in (a command from the page, a snapshot for it): trim once it is quiet.
    void note_work();

private:
    static int on_timer(void* self);
    void wait(long long delay_us);

    unsigned int timer_ = 0;
    long long last_work_us_ = 0;
};

} // namespace gx::platform
