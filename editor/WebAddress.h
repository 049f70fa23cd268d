#pragma once

#include <string_view>

namespace tarvik
{

// Any thread. Whether a link from the page may be handed to the system's browser: an absolute https
// address with a host and nothing in it that a shell could read as a separate word or a path of this
// machine (no white space, no control character, no backslash). Every other scheme, a file among them,
// is refused.
bool IsHttpsAddress(std::string_view url);

} // namespace tarvik
