/*
 * Wraps the plain reader so that its problem text, or the parser's exception, becomes the error of
 * a std::expected.
 */
#include "library/library_json.h"

namespace gx::library {

std::expected<Library, std::string> read_library(const nlohmann::json& value)
{
    std::string problem;
    auto library = read_library_value(value, problem);
    if (!library)
        return std::unexpected(std::move(problem));
    return std::move(*library);
}

std::expected<Library, std::string> read_library_text(std::string_view text)
{
    // The parser throws on malformed text; catching here keeps that from callers.
    try {
        return read_library(nlohmann::json::parse(text));
    } catch (const nlohmann::json::exception& error) {
        return std::unexpected(std::string(error.what()));
    }
}

} // namespace gx::library
