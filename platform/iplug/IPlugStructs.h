#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace iplug
{

// A short MIDI message with its position in the block.
struct IMidiMsg
{
  int offset = 0;
  uint8_t status = 0;
  uint8_t data1 = 0;
  uint8_t data2 = 0;
};

// Virtual key code meaning "no key".
inline constexpr int kVK_NONE = 0;

// A key press from the editor: the platform's virtual key code, the key's text as the page names it
// (UTF-8) and the modifiers held.
struct IKeyPress
{
  int vk = kVK_NONE;
  std::string utf8;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// The virtual key code for a page's key code, or kVK_NONE when the page's code is not a known key.
int LookupVirtualKey(int pageKeyCode);

// The key record for a page's key event.
IKeyPress MakeKeyPress(int virtualKey, std::string_view utf8, bool shift, bool ctrl, bool alt);

} // namespace iplug
