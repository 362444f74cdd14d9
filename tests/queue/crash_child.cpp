// Records usage events as fast as it can until it is killed. After each event is written it
// reports "<seq> <row id>" on standard output with one write, so the parent knows exactly which
// recordings had returned when the kill came.
//
// Usage: queue_crash_child <data folder> <first seq>

#include "db/open_database.h"
#include "queue/event_queue.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
bool report(const std::string& line)
{
    return ::write(STDOUT_FILENO, line.data(), line.size()) == static_cast<ssize_t>(line.size());
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    auto database = gx::db::open_database(argv[1]);
    if (!database || (*database)->in_memory()) {
        std::fputs("crash child: the database file could not be opened\n", stderr);
        return 3;
    }
    if (!report("ready\n"))
        return 4;
    for (long long seq = std::atoll(argv[2]);; ++seq) {
        // Two members, and times that jump back and forth, so the stored times must be made monotonic.
        const std::string user = seq % 2 == 0 ? "user-a" : "user-b";
        const std::int64_t at = 1'700'000'000 + seq - (seq % 5) * 3;
        const nlohmann::json body = {{"action", "heartbeat"}, {"font_ids", {"f1"}}, {"seq", seq}};
        std::expected<std::int64_t, gx::db::DbError> id;
        {
            auto db = (*database)->lock();
            id = gx::queue::enqueue(*db, user, "heartbeat", body, 0, at);
        }
        if (!id) {
            std::fprintf(stderr, "crash child: enqueue failed: %s\n", id.error().message.c_str());
            return 5;
        }
        if (!report(std::to_string(seq) + " " + std::to_string(*id) + "\n"))
            return 6;
    }
}
