#pragma once

#include "platform/CallLog.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The few Windows calls that the Windows web view makes, as a stand-in: each is answered by the System
// that a host installed (a test, the editor harness) and recorded in its log. Without an installed system
// every call fails the way Windows reports a failure. Main thread only.
namespace win32
{

using HWND = void*;
using HRESULT = int32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using HINSTANCE_RESULT = intptr_t; // what ShellExecuteW returns: greater than 32 on success

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT HRESULT_FILE_NOT_FOUND = static_cast<HRESULT>(0x80070002u);
inline constexpr unsigned WM_KEYDOWN = 0x0100;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int CSIDL_APPDATA = 26;       // the roaming application data folder
inline constexpr int CSIDL_LOCAL_APPDATA = 28; // the local application data folder
inline constexpr int MAX_PATH = 260;
inline constexpr HINSTANCE_RESULT SE_ERR_FNF = 2;

// The system as a host plays it: the answers of the calls, and the record of every call in order.
//   "PostMessageA"              "<window> <message> <wParam> <lParam>" (window as a number, 0 for none)
//   "ShellExecuteW"             "<window> <verb> <file> <parameters> <directory> <show>" (strings UTF-8, an
//                               absent string as "-")
//   "InternetGetConnectedState" ""
//   "SHGetFolderPathW"          "<csidl>"
class System
{
public:
  tarvik::platform::CallLog log;
  // What InternetGetConnectedState reports.
  bool connected = true;
  // What ShellExecuteW returns (greater than 32: the document was opened).
  HINSTANCE_RESULT shellExecuteResult = 42;
  // What SHGetFolderPathW gives for CSIDL_APPDATA and CSIDL_LOCAL_APPDATA; an empty folder fails the call.
  std::u16string roamingAppDataFolder = u"C:\\Users\\User\\AppData\\Roaming";
  std::u16string localAppDataFolder = u"C:\\Users\\User\\AppData\\Local";
};

// Main thread. The system that answers the calls from now on; nullptr: none (every call fails).
void InstallSystem(System* system);

// Posts a message to a window's queue, or with no window to the calling thread's own queue. Nonzero
// when posted.
int PostMessageA(HWND window, unsigned message, WPARAM wParam, LPARAM lParam);
// Opens a document or address with the program the system associates with it.
HINSTANCE_RESULT ShellExecuteW(HWND window, const char16_t* verb, const char16_t* file,
                               const char16_t* parameters, const char16_t* directory, int showCommand);
// Nonzero when the system reports an internet connection; flags receives how it is connected.
int InternetGetConnectedState(uint32_t* flags, uint32_t reserved);
// A special folder's path into a buffer of MAX_PATH characters, zero-terminated.
HRESULT SHGetFolderPathW(HWND window, int csidl, void* token, uint32_t flags, char16_t* path);

// The two text conversions with their error checks on (MB_ERR_INVALID_CHARS): nothing for a text that
// is not valid UTF-8, or not valid UTF-16. Pure functions, not recorded.
std::optional<std::u16string> MultiByteToWideChar(std::string_view utf8);
std::optional<std::string> WideCharToMultiByte(std::u16string_view utf16);

} // namespace win32
