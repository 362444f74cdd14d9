/*
 * Builds each diagnostic as one string with its newline and passes it to a shared writer. The
 * message text is Thai, with the action, codes and numbers inserted as given.
 */
#include "queue/queue_log.h"

#include <cstdio>
#include <string>

namespace gx::queue::log {

namespace {
// One write per line, so lines of concurrent writers do not interleave.
void write_line(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stderr);
    // Flushed at once, so the line does not wait in a buffer.
    std::fflush(stderr);
}
} // namespace

void write_failed(std::string_view action)
{
    write_line("queue: เขียน " + std::string(action) + " ลงคิวไม่สำเร็จ\n");
}

void dropped(std::string_view action, std::int64_t id, std::int64_t attempts, std::int64_t age_seconds)
{
    // The attempts shown are those stored in the row, and the age is in seconds on the service's
    // clock.
    write_line("queue: ทิ้ง " + std::string(action) + " (id " + std::to_string(id) + " · attempts " +
               std::to_string(attempts) + " · อายุ " + std::to_string(age_seconds) + " วิ)\n");
}

void refused(std::string_view action, std::string_view code)
{
    write_line("queue: " + std::string(action) + " ถูกปฏิเสธถาวร (" + std::string(code) + ") — ทิ้งแถว\n");
}

void failed(std::string_view action, std::string_view code)
{
    write_line("queue: " + std::string(action) + " ล้ม (" + std::string(code) + ") — คิวหยุดรอรอบถัดไป\n");
}

} // namespace gx::queue::log
