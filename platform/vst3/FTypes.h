#pragma once

// Basic types, calling convention and result codes of the VST 3 binary interface.
//
// The interface comes in two binary variants. Windows modules are COM compatible: interface and
// class identifiers are stored in the COM layout of a GUID and result codes are HRESULT values.
// macOS and Linux modules store identifiers most significant byte first and use small result codes.
// The Windows flavours of this plug-in are COM compatible wherever they are compiled, so that the
// identifiers they register are the ones a Windows host reads.

#include <cstdint>

#if defined(TARVIK_FLAVOUR_WIN_VST3) || defined(TARVIK_FLAVOUR_WIN_AAX)
#define TARVIK_VST3_COM_COMPATIBLE 1
#elif defined(TARVIK_FLAVOUR_MAC_VST3)
#define TARVIK_VST3_COM_COMPATIBLE 0
#elif defined(_WIN32)
#define TARVIK_VST3_COM_COMPATIBLE 1
#else
#define TARVIK_VST3_COM_COMPATIBLE 0
#endif

// Interface methods use the system's COM calling convention; on x86-64 there is only one.
#if defined(_WIN32) && !defined(_WIN64)
#define PLUGIN_API __stdcall
#else
#define PLUGIN_API
#endif

#if defined(_WIN32)
#define SMTG_EXPORT_SYMBOL __declspec(dllexport)
#else
#define SMTG_EXPORT_SYMBOL __attribute__((visibility("default")))
#endif

namespace Steinberg
{
using int8 = std::int8_t;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;

using char8 = char;
using char16 = char16_t;
using tchar = char16;
using TBool = uint8;

using CStringA = const char8*;
using CStringW = const char16*;

// A class or interface identifier: 16 bytes whose order depends on the binary variant (see FUID).
using TUID = char8[16];
// Identifiers are passed to factories as pointers to their 16 bytes.
using FIDString = const char8*;

using tresult = int32;

inline constexpr bool kComCompatible = TARVIK_VST3_COM_COMPATIBLE != 0;

#if TARVIK_VST3_COM_COMPATIBLE
inline constexpr tresult kNoInterface = static_cast<tresult>(0x80004002u);     // E_NOINTERFACE
inline constexpr tresult kResultOk = 0;                                        // S_OK
inline constexpr tresult kResultTrue = kResultOk;                              // S_OK
inline constexpr tresult kResultFalse = 1;                                     // S_FALSE
inline constexpr tresult kInvalidArgument = static_cast<tresult>(0x80070057u); // E_INVALIDARG
inline constexpr tresult kNotImplemented = static_cast<tresult>(0x80004001u);  // E_NOTIMPL
inline constexpr tresult kInternalError = static_cast<tresult>(0x80004005u);   // E_FAIL
inline constexpr tresult kNotInitialized = static_cast<tresult>(0x8000FFFFu);  // E_UNEXPECTED
inline constexpr tresult kOutOfMemory = static_cast<tresult>(0x8007000Eu);     // E_OUTOFMEMORY
#else
inline constexpr tresult kNoInterface = -1;
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = kResultOk;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = 2;
inline constexpr tresult kNotImplemented = 3;
inline constexpr tresult kInternalError = 4;
inline constexpr tresult kNotInitialized = 5;
inline constexpr tresult kOutOfMemory = 6;
#endif

static_assert(sizeof(char16) == 2, "interface strings are UTF-16");
static_assert(sizeof(void*) == 8, "the plug-in is built for 64-bit hosts only");
} // namespace Steinberg
