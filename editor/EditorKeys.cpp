#include "core/TarvikX8VBusCompressor.h"
#include "platform/win32/Win32.h"

namespace
{
constexpr int kSpaceKey = 32;
}

// The page's space bar also reaches the host window as "kp32"; here it goes, with no window, to this
// thread's own queue.
bool TarvikX8VBusCompressor::HandleKeyDown(const iplug::IKeyPress& key)
{
  if constexpr (tarvik::kPlatform == tarvik::Platform::kWindows)
  {
    if (key.vk != kSpaceKey)
      return false;
    win32::PostMessageA(nullptr, win32::WM_KEYDOWN, kSpaceKey, 0);
    return true;
  }
  return tarvik::PluginBase::HandleKeyDown(key);
}

bool TarvikX8VBusCompressor::HandleKeyUp(const iplug::IKeyPress& key)
{
  if constexpr (tarvik::kPlatform == tarvik::Platform::kWindows)
    return true;
  return tarvik::PluginBase::HandleKeyUp(key);
}
