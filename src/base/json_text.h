#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace gx::base {

/// The compact JSON text of `value`. Text from outside (the service, files, settings, the
/// page) can hold bytes that are not UTF-8; they become U+FFFD instead of an exception, so
/// no writer of JSON can abort the program or lose what it was writing.
template<typename Json>
[[nodiscard]] std::string json_text(const Json& value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace gx::base
