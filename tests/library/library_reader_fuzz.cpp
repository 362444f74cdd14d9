// libFuzzer target for the library reader: no input may crash it, and every library it
// accepts must be written as an offline copy that reads back the same.

#include "library/library_reader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto value = nlohmann::json::parse(data, data + size, nullptr, false);
    if (value.is_discarded())
        return 0;
    std::string problem;
    auto library = gx::library::read_library_value(value, problem);
    if (!library) {
        if (problem.empty())
            __builtin_trap();
        return 0;
    }
    auto copy = nlohmann::json::parse(gx::library::library_to_json_text(*library), nullptr, false);
    if (copy.is_discarded())
        __builtin_trap();
    std::string again_problem;
    auto again = gx::library::read_library_value(copy, again_problem);
    if (!again || !(*again == *library))
        __builtin_trap();
    return 0;
}
