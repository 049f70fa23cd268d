#pragma once

// Which binary variant the test executable was built for, decided from the flavour alone so that the
// expectations do not come from the code under test.

#include <cstdint>

namespace tarvik::test
{
#if defined(TARVIK_FLAVOUR_WIN_VST3) || defined(TARVIK_FLAVOUR_WIN_AAX)
inline constexpr bool kBuiltAsWindowsModule = true;
#else
inline constexpr bool kBuiltAsWindowsModule = false;
#endif

// Result codes as Windows (HRESULT) and as macOS/Linux modules return them.
struct ResultCodes
{
  std::int32_t noInterface, resultOk, resultTrue, resultFalse, invalidArgument, notImplemented, internalError,
      notInitialized, outOfMemory;
};

inline constexpr ResultCodes kWindowsResultCodes{static_cast<std::int32_t>(0x80004002u),
                                                 0,
                                                 0,
                                                 1,
                                                 static_cast<std::int32_t>(0x80070057u),
                                                 static_cast<std::int32_t>(0x80004001u),
                                                 static_cast<std::int32_t>(0x80004005u),
                                                 static_cast<std::int32_t>(0x8000FFFFu),
                                                 static_cast<std::int32_t>(0x8007000Eu)};
inline constexpr ResultCodes kPosixResultCodes{-1, 0, 0, 1, 2, 3, 4, 5, 6};
inline constexpr ResultCodes kExpectedResultCodes =
    kBuiltAsWindowsModule ? kWindowsResultCodes : kPosixResultCodes;
} // namespace tarvik::test
