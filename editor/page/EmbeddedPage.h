#pragma once

#include <string_view>

namespace tarvik
{
// The editor page, one self-contained HTML document, as standard base64 text without line breaks.
// The view's data is zero-terminated one past its end; its size follows the page's content.
// Any thread (the text is a constant of the build).
std::string_view EmbeddedPageBase64() noexcept;
} // namespace tarvik
