#pragma once

// Types, constants and class texts of the audio interfaces.

#include "platform/vst3/FTypes.h"

namespace Steinberg::Vst
{
using TChar = char16;
using String128 = TChar[128];
using CString = const char8*;

using ParamID = uint32;
using ParamValue = double;
using UnitID = int32;
using SampleRate = double;
using Sample32 = float;
using Sample64 = double;
using SpeakerArrangement = uint64;

// Speaker positions of an arrangement, one bit each, and the two arrangements the plug-in takes.
namespace SpeakerArr
{
inline constexpr SpeakerArrangement kSpeakerL = 1 << 0;
inline constexpr SpeakerArrangement kSpeakerR = 1 << 1;
inline constexpr SpeakerArrangement kSpeakerM = 1 << 19;
inline constexpr SpeakerArrangement kEmpty = 0;
inline constexpr SpeakerArrangement kMono = kSpeakerM;
inline constexpr SpeakerArrangement kStereo = kSpeakerL | kSpeakerR;

// The number of speakers (channels) of an arrangement.
constexpr int32 getChannelCount(SpeakerArrangement arr)
{
  int32 count = 0;
  for (; arr != 0; arr &= arr - 1)
  {
    ++count;
  }
  return count;
}
} // namespace SpeakerArr

using MediaType = int32;
enum MediaTypes : int32
{
  kAudio = 0,
  kEvent,
  kNumMediaTypes,
};

using BusDirection = int32;
enum BusDirections : int32
{
  kInput = 0,
  kOutput,
};

using BusType = int32;
enum BusTypes : int32
{
  kMain = 0,
  kAux,
};

using IoMode = int32;
enum IoModes : int32
{
  kSimple = 0,
  kAdvanced,
  kOfflineProcessing,
};

enum SymbolicSampleSizes : int32
{
  kSample32 = 0,
  kSample64,
};

enum ProcessModes : int32
{
  kRealtime = 0,
  kPrefetch,
  kOffline,
};

// Class flags of a component's extended class information.
enum ComponentFlags : int32
{
  kDistributable = 1 << 0,
  kSimpleModeSupported = 1 << 1,
};

// Class categories.
inline constexpr CString kVstAudioEffectClass = "Audio Module Class";
inline constexpr CString kVstComponentControllerClass = "Component Controller Class";

// The interface version this layer follows, as registered in the class information.
inline constexpr CString kVstVersionString = "VST 3.7.12";

// Sub-category texts of audio effects.
namespace PlugType
{
inline constexpr CString kFx = "Fx";
inline constexpr CString kFxDynamics = "Fx|Dynamics";
} // namespace PlugType
} // namespace Steinberg::Vst
