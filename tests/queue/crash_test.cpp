#include "db/open_database.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace gx::queue {
namespace {

using Clock = std::chrono::steady_clock;

/// The recording child: spawned with its standard output on a pipe, killed with SIGKILL.
class RecordingChild {
public:
    RecordingChild(const std::filesystem::path& folder, std::int64_t first_seq)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        const std::string program = QUEUE_CRASH_CHILD;
        const std::string folder_arg = folder.string();
        const std::string seq_arg = std::to_string(first_seq);
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(folder_arg.c_str()),
                        const_cast<char*>(seq_arg.c_str()), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = fds[0];
    }
    RecordingChild(const RecordingChild&) = delete;
    RecordingChild& operator=(const RecordingChild&) = delete;
    ~RecordingChild()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0)
            ::close(out_);
    }

    [[nodiscard]] bool started() const { return pid_ > 0 && out_ >= 0; }

    /// Reads what the child reports until `until` passes, `line` has been reported (when given), or the
    /// pipe ends; false at the end of the pipe.
    bool read_until(Clock::time_point until, const std::string& line = {})
    {
        while (line.empty() || !has_said(line)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0)
                return true;
            pollfd ready{out_, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left)) <= 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::read(out_, buffer, sizeof buffer);
            if (got <= 0)
                return false;
            text_.append(buffer, static_cast<std::size_t>(got));
        }
        return true;
    }

    [[nodiscard]] bool has_said(const std::string& line) const { return text_.find(line + "\n") != std::string::npos; }

    /// Kills the child at once and collects everything it had reported before dying.
    /// Returns the wait status.
    int kill_now()
    {
        ::kill(pid_, SIGKILL);
        while (read_until(Clock::now() + std::chrono::seconds(5))) {
        }
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

    /// "seq id" for every recording that had returned; a line cut off by the kill is not counted.
    [[nodiscard]] std::map<std::int64_t, std::int64_t> returned() const
    {
        std::map<std::int64_t, std::int64_t> recorded;
        std::istringstream lines(text_);
        std::string line;
        while (std::getline(lines, line)) {
            if (lines.eof() || line == "ready")
                continue;
            std::istringstream fields(line);
            std::int64_t seq = 0;
            std::int64_t id = 0;
            if (fields >> seq >> id)
                recorded[seq] = id;
        }
        return recorded;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string text_;
};

struct QueuedEvent {
    std::int64_t id;
    std::string user;
    std::int64_t seq;
    std::int64_t at_unix;
};

std::vector<QueuedEvent> read_queue(db::Connection& db)
{
    std::vector<QueuedEvent> events;
    auto rows = db.query("select id, user_id, json_extract(body, '$.seq'), at_unix from queue order by id");
    EXPECT_TRUE(rows);
    while (rows && rows->step().value_or(false))
        events.push_back({rows->column_int64(0), rows->column_text(1), rows->column_int64(2), rows->column_int64(3)});
    return events;
}

/// The number of kills: GLYPHIX_QUEUE_CRASH_CYCLES (scripts/soak runs many), else a short run.
int kill_count()
{
    const char* cycles = std::getenv("GLYPHIX_QUEUE_CRASH_CYCLES");
    const int chosen = cycles ? std::atoi(cycles) : 0;
    return chosen > 0 ? chosen : 30;
}

/// The user the child records `seq` under.
std::string user_of(std::int64_t seq)
{
    return seq % 2 == 0 ? "user-a" : "user-b";
}

TEST(QueueCrash, EveryEventWhoseRecordingReturnedSurvivesSigkillExactlyOnce)
{
    const int kills = kill_count();
    std::size_t lost = 0;
    std::size_t duplicated = 0;
    std::size_t misattributed = 0;
    testing::TempDir folder;
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delay_ms(20, 200);
    std::map<std::int64_t, std::int64_t> returned; // seq -> id, over all runs
    std::int64_t next_seq = 1;

    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill + 1));
        RecordingChild child(folder.path(), next_seq);
        ASSERT_TRUE(child.started());
        if (kill % 5 == 4) {
            // Now and then the kill lands while the child opens the database.
            child.read_until(Clock::now() + std::chrono::milliseconds(delay_ms(random) / 4));
        } else {
            // Mostly it lands while events are being recorded.
            child.read_until(Clock::now() + std::chrono::seconds(60), "ready");
            ASSERT_TRUE(child.has_said("ready"));
            child.read_until(Clock::now() + std::chrono::milliseconds(delay_ms(random)));
        }
        const int status = child.kill_now();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended by itself: " << status;
        for (const auto& [seq, id] : child.returned())
            returned[seq] = id;

        auto database = db::open_database(folder.path());
        ASSERT_TRUE(database);
        ASSERT_FALSE((*database)->in_memory()) << "the file no longer opens";
        auto db = (*database)->lock();
        auto check = db->query("pragma integrity_check");
        ASSERT_TRUE(check && check->step().value_or(false));
        EXPECT_EQ(check->column_text(0), "ok");

        std::map<std::int64_t, int> copies;
        std::map<std::int64_t, std::int64_t> row_of;
        std::map<std::string, std::int64_t> newest;
        const auto events = read_queue(*db);
        for (const QueuedEvent& event : events) {
            ++copies[event.seq];
            if (event.user != user_of(event.seq)) {
                ++misattributed;
                ADD_FAILURE() << "event " << event.seq << " under " << event.user;
            }
            row_of[event.seq] = event.id;
            EXPECT_GE(event.at_unix, newest[event.user]) << "times went back at row " << event.id;
            newest[event.user] = event.at_unix;
        }
        for (const auto& [seq, id] : returned) {
            lost += copies[seq] == 0 ? 1 : 0;
            EXPECT_EQ(copies[seq], 1) << "event " << seq << " (row " << id << ")";
            EXPECT_EQ(row_of[seq], id) << "event " << seq;
        }
        // An event may also have been written just before the kill without its report getting out.
        for (const auto& [seq, count] : copies) {
            duplicated += count > 1 ? 1 : 0;
            EXPECT_EQ(count, 1) << "event " << seq;
        }
        next_seq = events.empty() ? next_seq : events.back().seq + 1;
    }
    EXPECT_GT(returned.size(), static_cast<std::size_t>(kills)) << "the children hardly recorded anything";
    // One line for scripts/soak; the counts are summed over every check after a kill.
    std::printf("queue crash: %d kills, %zu events recorded, lost %zu, duplicated %zu, misattributed %zu\n", kills,
                returned.size(), lost, duplicated, misattributed);
}

} // namespace
} // namespace gx::queue
