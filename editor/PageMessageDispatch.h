#pragma once

#include "platform/iplug/WebViewEditorDelegate.h"

#include <string_view>

namespace tarvik
{

// Main thread. Acts on one page message, a UTF-8 JSON object whose "msg" names its kind, by calling the
// editor's entry for that kind. A message that is not JSON, not an object, of an unknown kind, or with
// a member missing, of the wrong type or out of its type's range is ignored as a whole.
void DispatchPageMessage(iplug::WebViewEditorDelegate& editor, std::string_view text);

} // namespace tarvik
