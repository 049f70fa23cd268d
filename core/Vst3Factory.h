#pragma once

// How VST3 hosts find the plug-in: the module's factory, the class it offers and the function that
// creates an instance of it. The module exports themselves are declared in platform/vst3/ModuleEntry.h.

#include "core/PluginConfig.h"
#include "platform/vst3/IPluginFactory.h"

namespace tarvik
{
// The class identifier is built from four words: two of its own, then the manufacturer and unique
// codes of the configuration record. The module's binary variant decides the byte order.
inline constexpr Steinberg::uint32 kVst3ClassIdWord1 = 0xF2AEE70D;
inline constexpr Steinberg::uint32 kVst3ClassIdWord2 = 0x00DE4F4E;
inline constexpr Steinberg::FUID kVst3ClassId{kVst3ClassIdWord1, kVst3ClassIdWord2,
                                              static_cast<Steinberg::uint32>(kMfrId),
                                              static_cast<Steinberg::uint32>(kUniqueId)};

// The factory's vendor contact details.
inline constexpr const char* kMfrUrl = "https://www.tarvik.invalid";
inline constexpr const char* kMfrEmail = "support@tarvik.invalid";
} // namespace tarvik

// Main thread. The class's create function: a new plug-in object, handed out as its audio processor interface with
// the one reference the caller owns. The context is not used.
Steinberg::FUnknown* CreateVst3Instance(void* context);
