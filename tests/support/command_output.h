#pragma once

#include <array>
#include <cstdio>
#include <memory>
#include <string>

namespace gx::testing {

/// Standard output of a shell command, without its trailing line breaks.
inline std::string output_of(const std::string& command)
{
    struct PipeClose {
        void operator()(FILE* pipe) const { pclose(pipe); }
    };
    std::unique_ptr<FILE, PipeClose> pipe(popen(command.c_str(), "r"));
    if (!pipe)
        return {};
    std::string out;
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
        out.append(buffer.data(), n);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

} // namespace gx::testing
