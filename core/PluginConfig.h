/*
 * Builds at compile time the configuration record the framework reads, from the plug-in's fixed
 * identity and the parameter count the caller passes in. It declares mono and stereo I/O, no
 * latency, no MIDI, chunk-based state and an 800x600 editor that the user can resize within the
 * given bounds but the host cannot. Bundle and app-group identifiers are set only for macOS and
 * left empty elsewhere.
 */
#pragma once

#include "core/Flavour.h"
#include "platform/iplug/IPlugConfig.h"

namespace tarvik
{

inline constexpr const char* kPluginName = "TarvikX8VBusCompressor";
inline constexpr const char* kMfrName = "Tarvik";
inline constexpr int32_t kVendorVersion = 0x00010001; // 1.0.1: major in bits 16-31, minor 8-15, patch 0-7
inline constexpr const char* kVersionText = "1.0.1";
inline constexpr int32_t kUniqueId = 0x65737A70;
inline constexpr int32_t kMfrId = iplug::FourCharCode("TaVk");
inline constexpr int kNumPresets = 1;

// The configuration record the plug-in hands to the framework.
constexpr iplug::Config MakePluginConfig(int nParams)
{
  iplug::Config c;
  c.nParams = nParams;
  c.nPresets = kNumPresets;
  // One input to one output, or two inputs to two outputs.
  c.channelIOStr = "1-1 2-2";
  c.pluginName = kPluginName;
  c.productName = kPluginName;
  c.mfrName = kMfrName;
  c.vendorVersion = kVendorVersion;
  c.uniqueID = kUniqueId;
  c.mfrID = kMfrId;
  c.latency = 0;
  c.plugDoesMidiIn = false;
  c.plugDoesMidiOut = false;
  c.plugDoesMPE = false;
  // The host stores the chunk that WriteState produces and passes it back to ReadState.
  c.plugDoesChunks = true;
  c.plugType = 0;
  c.plugHasUI = true;
  c.plugWidth = 800;
  c.plugHeight = 600;
  c.plugMinWidth = 266;
  c.plugMaxWidth = 2400;
  c.plugMinHeight = 200;
  c.plugMaxHeight = 1800;
  c.plugHostResize = false;
  c.bundleID = kPlatform == Platform::kMacOS ? "com.Tarvik.vst3.TarvikX8VBusCompressor" : "";
  c.appGroupID = kPlatform == Platform::kMacOS ? "group.com.Tarvik.TarvikX8VBusCompressor" : "";
  return c;
}

} // namespace tarvik
