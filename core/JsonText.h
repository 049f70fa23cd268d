#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace tarvik
{

// The compact text of a JSON value (no spaces, no line breaks, non-ASCII characters written as they
// are). Strings that are not valid UTF-8 (a name typed on the page, a preset file from another tool)
// have each invalid byte replaced by U+FFFD instead of throwing: text that is valid UTF-8 comes out
// exactly as the library's strict dump writes it. Any thread; allocates.
inline std::string DumpJsonText(const nlohmann::json& value)
{
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace tarvik
