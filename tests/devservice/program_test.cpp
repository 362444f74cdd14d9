// glyphix-devservice as a program: its first line is the address, and it serves the demo library.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "service_fixture.h"

// Starts the real executable as a child process, reads its output through a pipe and then talks to
// it as a client. The port is known only from the first printed line, so that line has to be read
// before any request can be sent. At the end the child is told to stop, and its exit status is
// checked.
extern char** environ;

namespace devservice::testing {
namespace {

// The defaults mean that nothing was started; the test checks both fields before using them.
struct Running {
    pid_t pid = -1;
    FILE* out = nullptr;
};

Running start_program() {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the write end of the pipe. It has no use for the read
    // end, which is closed there.
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    std::string program = GLYPHIX_DEVSERVICE_PROGRAM;
    // Port 0 lets the system choose a free port, so the test cannot collide with another service.
    // The arguments are std::string objects because argv needs writable characters.
    std::string port_flag = "--port", port = "0", quiet = "--quiet";
    char* argv[] = {program.data(), port_flag.data(), port.data(), quiet.data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held a write end, the pipe would never report its end, and a child that
    // died early would leave fgets waiting forever.
    close(pipe_fds[1]);
    if (spawned != 0) {
        close(pipe_fds[0]);
        return {};
    }
    return {pid, fdopen(pipe_fds[0], "r")};
}

TEST(ProgramTest, PrintsItsAddressFirstAndServesTheDemo) {
    Running running = start_program();
    ASSERT_GT(running.pid, 0);
    ASSERT_NE(running.out, nullptr);
    char line[256] = {};
    // Blocks until the child has printed its address or closed the pipe.
    ASSERT_NE(std::fgets(line, sizeof line, running.out), nullptr);
    std::string address = line;
    while (!address.empty() && address.back() == '\n') address.pop_back();
    ASSERT_TRUE(address.starts_with("http://127.0.0.1:")) << address;
    const int port = std::stoi(address.substr(std::string("http://127.0.0.1:").size()));
    std::string rest;
    while (std::fgets(line, sizeof line, running.out) != nullptr) {
        rest += line;
        // The program keeps running with its output open, so reading on after its last line would
        // block.
        if (rest.find("control interface") != std::string::npos) break;
    }
    EXPECT_NE(rest.find(std::string(default_api_key)), std::string::npos);
    EXPECT_NE(rest.find("mfa@glyphix.test"), std::string::npos);
    EXPECT_NE(rest.find("JBSWY3DPEHPK3PXP"), std::string::npos);

    const Client client(static_cast<std::uint16_t>(port), std::string(default_api_key));
    const Reply grant = client.password_grant("demo@glyphix.test", "glyphix-demo");
    ASSERT_EQ(grant.status, 200) << grant.body;
    const Reply list = client.sub_font(grant.json()["access_token"], {{"action", "list"}});
    EXPECT_EQ(list.json()["fonts"].size(), 14U);

    // The program must catch SIGTERM and return 0. If the signal itself killed it, WIFEXITED would
    // be false.
    kill(running.pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(running.pid, &status, 0), running.pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::fclose(running.out);
}

}  // namespace
}  // namespace devservice::testing
