#include "platform/iplug/IPlugStructs.h"

namespace iplug
{

int LookupVirtualKey(int pageKeyCode)
{
  // The page reports the browser's key codes, which share their numbers with the virtual keys for every
  // key that has one; codes between these ranges name no key.
  struct Range
  {
    int first;
    int last;
  };
  static constexpr Range kKnownKeys[] = {
      {8, 9},     // backspace, tab
      {12, 13},   // clear, return
      {16, 20},   // shift, control, alt, pause, caps lock
      {27, 27},   // escape
      {32, 47},   // space, page and arrow keys, select/print/execute, snapshot, insert, delete, help
      {48, 57},   // digits
      {65, 90},   // letters
      {91, 93},   // left and right system keys, context menu
      {96, 135},  // keypad, function keys F1 to F24
      {144, 145}, // num lock, scroll lock
      {186, 192}, // punctuation
      {219, 222}, // brackets, backslash, quote
  };
  for (const Range& r : kKnownKeys)
  {
    if (pageKeyCode >= r.first && pageKeyCode <= r.last)
      return pageKeyCode;
  }
  return kVK_NONE;
}

IKeyPress MakeKeyPress(int virtualKey, std::string_view utf8, bool shift, bool ctrl, bool alt)
{
  return IKeyPress{virtualKey, std::string(utf8), shift, ctrl, alt};
}

} // namespace iplug
