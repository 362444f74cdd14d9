// glyphix-devservice: the local stand-in for the hosted service, with the demo library.
// The first line on standard output is the address it listens on, so that test harnesses can read it.

#include <pthread.h>
#include <signal.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <charconv>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "devservice/dev_service.h"

namespace {

// This text is not built from the parser, so an option added to or renamed in parse_arguments must
// be changed here by hand as well.
constexpr std::string_view usage = R"(usage: glyphix-devservice [options]
  --port N          listen on 127.0.0.1:N (default 47800, env GLYPHIX_DEVSERVICE_PORT; 0 picks a free port)
  --api-key KEY     the public API key to expect (env GLYPHIX_DEVSERVICE_API_KEY; default: the built-in key)
  --no-demo         start without the demo accounts and library
  --tlwg-dir DIR    folder of the fonts-thai-tlwg files (default /usr/share/fonts/truetype/tlwg)
  --noto-dir DIR    folder of the fonts-noto-core files (default /usr/share/fonts/truetype/noto)
  --quiet           do not log requests on standard error
)";

// Accepts only text made up entirely of decimal digits. std::from_chars skips no spaces and takes
// no sign for an unsigned value, so "", " 80", "+80" and "-1" all give none, while "0" is valid.
std::optional<std::uint16_t> parse_port(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing text such as "80x". The value is read into a type wider than
    // 16 bits so that 70000 is seen and refused here; the cast alone would turn it into 4464.
    if (error != std::errc{} || end != text.data() + text.size() || value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

struct Parsed {
    devservice::Options options;
    bool help = false;
};

// Settings are applied in rising priority: defaults, environment, then arguments from left to
// right, so the last of a repeated option wins. The first error ends parsing, and a malformed port
// in the environment is an error even when --port is also given.
std::expected<Parsed, std::string> parse_arguments(int argc, char** argv) {
    Parsed parsed;
    auto& options = parsed.options;
    options.port = devservice::default_port;
    options.demo_data = devservice::DemoData::On;
    options.request_log = devservice::RequestLog::On;
    // A variable that is set but empty counts as unset and leaves the default in place.
    if (const char* port = std::getenv("GLYPHIX_DEVSERVICE_PORT"); port != nullptr && *port != '\0') {
        const auto value = parse_port(port);
        if (!value) return std::unexpected("GLYPHIX_DEVSERVICE_PORT is not a port: " + std::string(port));
        options.port = *value;
    }
    if (const char* key = std::getenv("GLYPHIX_DEVSERVICE_API_KEY"); key != nullptr && *key != '\0') {
        options.api_key = key;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Captures i by reference and moves it on, so the loop does not read the value as an
        // option. The next argument is taken whatever it looks like: "--port --quiet" tries to
        // read "--quiet" as a port and fails.
        const auto value = [&]() -> std::expected<std::string_view, std::string> {
            if (i + 1 >= argc) return std::unexpected(std::string(arg) + " needs a value");
            return std::string_view(argv[++i]);
        };
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after the help flag, so an unknown option later on the line still
            // ends in an error.
            parsed.help = true;
        } else if (arg == "--no-demo") {
            options.demo_data = devservice::DemoData::Off;
        } else if (arg == "--quiet") {
            options.request_log = devservice::RequestLog::Off;
        } else if (arg == "--port" || arg == "--api-key" || arg == "--tlwg-dir" || arg == "--noto-dir") {
            // Call this once per option, because each call consumes an argument.
            auto text = value();
            if (!text) return std::unexpected(text.error());
            if (arg == "--port") {
                const auto port = parse_port(*text);
                if (!port) return std::unexpected("--port needs a number from 0 to 65535");
                options.port = *port;
            } else if (arg == "--api-key") {
                if (text->empty()) return std::unexpected("--api-key needs a key");
                options.api_key = std::string(*text);
            } else if (arg == "--tlwg-dir") {
                options.tlwg_folder = std::string(*text);
            } else {
                options.noto_folder = std::string(*text);
            }
        } else {
            return std::unexpected("unknown option: " + std::string(arg));
        }
    }
    return parsed;
}

void print_banner(const devservice::DevService& service, bool demo) {
    std::printf("%s\n", service.base_url().c_str());
    std::printf("api key: %s\n", service.api_key().c_str());
    if (demo) {
        std::printf("demo accounts (password \"%s\"):\n", std::string(devservice::demo_password).c_str());
        std::printf("  %s\n", std::string(devservice::demo_email).c_str());
        std::printf("  %s  (TOTP secret %s; codes: oathtool --totp -b %s)\n",
                    std::string(devservice::mfa_email).c_str(), std::string(devservice::mfa_secret).c_str(),
                    std::string(devservice::mfa_secret).c_str());
        std::printf("  %s  (e-mail not confirmed)\n", std::string(devservice::unconfirmed_email).c_str());
        // The count line is left out when the service has no library for the demo account.
        if (const auto library = service.library_of(devservice::demo_email)) {
            std::printf("demo library: %zu fonts\n", library->fonts.size());
        }
    }
    std::printf("control interface: %s/__control/ (see devservice/README.md)\n", service.base_url().c_str());
    // Standard output is normally fully buffered when it is a pipe. Without the flush a harness
    // would wait for the address while main sits in sigwait.
    std::fflush(stdout);
}

}  // namespace

// Exit status: 0 after help or a stop signal, 1 when the service cannot be created, 2 for bad
// arguments.
int main(int argc, char** argv) {
    auto parsed = parse_arguments(argc, argv);
    if (!parsed) {
        std::fprintf(stderr, "glyphix-devservice: %s\n%s", parsed.error().c_str(), std::string(usage).c_str());
        return 2;
    }
    if (parsed->help) {
        std::printf("%s", std::string(usage).c_str());
        return 0;
    }
    // Block the stop signals before any thread starts, so that only sigwait below receives them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGHUP);
    // New threads inherit this mask from their creator, so the call must stay ahead of
    // DevService::create. A stop signal that arrives during start-up stays pending, and sigwait
    // then takes it at once.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    // Writing to a connection the client has closed then fails with an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    // Read before the next statement moves the options away.
    const bool demo = parsed->options.demo_data == devservice::DemoData::On;
    auto service = devservice::DevService::create(std::move(parsed->options));
    if (!service) {
        std::fprintf(stderr, "glyphix-devservice: %s\n", service.error().c_str());
        return 1;
    }
    print_banner(**service, demo);

    int received = 0;
    sigwait(&stop_signals, &received);
    std::fprintf(stderr, "glyphix-devservice: stopping\n");
    // This is the owning pointer's reset: it destroys the service here, before main returns, and
    // does not just clear its state.
    service->reset();
    return 0;
}
