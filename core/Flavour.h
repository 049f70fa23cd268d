/*
 * Selects at compile time which of the three deliverables these sources become. The preprocessor
 * check stops the build unless exactly one flavour macro is defined. The chosen macro fixes the
 * platform, the plug-in format, a display name and the framework base class the plug-in derives
 * from. The AAX flavour includes the AAX framework header, and both VST3 flavours share the VST3
 * one.
 */
#pragma once

// The three deliverables are flavours of the same sources; exactly one of these is defined by the build.
#if (defined(TARVIK_FLAVOUR_WIN_VST3) + defined(TARVIK_FLAVOUR_WIN_AAX) +                                    \
     defined(TARVIK_FLAVOUR_MAC_VST3)) != 1
#error "Define exactly one of TARVIK_FLAVOUR_WIN_VST3, TARVIK_FLAVOUR_WIN_AAX, TARVIK_FLAVOUR_MAC_VST3"
#endif

#if defined(TARVIK_FLAVOUR_WIN_AAX)
#include "platform/iplug/IPlugAAX.h"
#else
#include "platform/iplug/IPlugVST3.h"
#endif

namespace tarvik
{

enum class Platform
{
  kWindows,
  kMacOS,
};

enum class Format
{
  kVst3,
  kAax,
};

#if defined(TARVIK_FLAVOUR_WIN_VST3)
inline constexpr Platform kPlatform = Platform::kWindows;
inline constexpr Format kFormat = Format::kVst3;
inline constexpr const char* kFlavourName = "Windows VST3";
using PluginBase = iplug::IPlugVST3;
#elif defined(TARVIK_FLAVOUR_WIN_AAX)
inline constexpr Platform kPlatform = Platform::kWindows;
inline constexpr Format kFormat = Format::kAax;
inline constexpr const char* kFlavourName = "Windows AAX";
using PluginBase = iplug::IPlugAAX;
#else
// Only the macOS VST3 flavour reaches this branch, because the check above allows exactly one
// macro.
inline constexpr Platform kPlatform = Platform::kMacOS;
inline constexpr Format kFormat = Format::kVst3;
inline constexpr const char* kFlavourName = "macOS VST3";
using PluginBase = iplug::IPlugVST3;
#endif

} // namespace tarvik
