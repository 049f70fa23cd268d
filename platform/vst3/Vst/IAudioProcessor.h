/*
 * Describes the audio-processing side of a component: the set-up the host passes before
 * processing, the per-block ProcessData with its bus buffers, parameter changes, events and
 * context, and the IAudioProcessor interface that receives them. IProcessContextRequirements lets
 * a processor state which ProcessContext fields it reads. The static_asserts fix the record
 * layouts, and their offsets assume 8-byte pointers.
 */
#pragma once

#include "platform/vst3/FUnknown.h"
#include "platform/vst3/Vst/ProcessContext.h"
#include "platform/vst3/Vst/VstTypes.h"

#include <cstddef>

namespace Steinberg::Vst
{
// These are only used through pointers in ProcessData, so declaring them is enough.
class IParameterChanges;
class IEventList;

struct ProcessSetup
{
  int32 processMode;
  int32 symbolicSampleSize;
  int32 maxSamplesPerBlock;
  // Three int32 fields end at 12. sampleRate sits at 16 after 4 bytes of alignment padding, which
  // the static_assert below checks.
  SampleRate sampleRate;
};

struct AudioBusBuffers
{
  int32 numChannels;
  // In VST 3, each bit marks one channel of the bus as silent.
  uint64 silenceFlags;
  // Only one pointer is stored. Which member is valid follows the symbolic sample size the host
  // set up.
  union
  {
    Sample32** channelBuffers32;
    Sample64** channelBuffers64;
  };
};

struct ProcessData
{
  int32 processMode;
  int32 symbolicSampleSize;
  int32 numSamples;
  int32 numInputs;
  int32 numOutputs;
  AudioBusBuffers* inputs;
  AudioBusBuffers* outputs;
  IParameterChanges* inputParameterChanges;
  IParameterChanges* outputParameterChanges;
  IEventList* inputEvents;
  IEventList* outputEvents;
  // Five int32 fields end at 20. inputs is aligned to 24, and after it come seven pointers, with
  // processContext at 24 + 6 × 8 = 72.
  ProcessContext* processContext;
};

// The audio side of a component: bus layouts, processing set-up and the process call.
class IAudioProcessor : public FUnknown
{
public:
  // Main thread, but for setProcessing (any thread) and process (audio thread).
  virtual tresult PLUGIN_API setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                SpeakerArrangement* outputs, int32 numOuts) = 0;
  virtual tresult PLUGIN_API getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) = 0;
  virtual tresult PLUGIN_API canProcessSampleSize(int32 symbolicSampleSize) = 0;
  virtual uint32 PLUGIN_API getLatencySamples() = 0;
  virtual tresult PLUGIN_API setupProcessing(ProcessSetup& setup) = 0;
  virtual tresult PLUGIN_API setProcessing(TBool state) = 0;
  // The data is passed by reference, and its buffers belong to the host for the duration of the
  // call.
  virtual tresult PLUGIN_API process(ProcessData& data) = 0;
  virtual uint32 PLUGIN_API getTailSamples() = 0;

  static constexpr FUID iid{0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D};
};

// Which parts of the process context a processor reads; hosts of interface version 3.7 and later ask
// for it and may fill only the fields named.
class IProcessContextRequirements : public FUnknown
{
public:
  enum Flags : uint32
  {
    // Each requirement is one bit, and getProcessContextRequirements returns them OR-ed together.
    kNeedSystemTime = 1 << 0,
    kNeedContinousTimeSamples = 1 << 1,
    kNeedProjectTimeMusic = 1 << 2,
    kNeedBarPositionMusic = 1 << 3,
    kNeedCycleMusic = 1 << 4,
    kNeedSamplesToNextClock = 1 << 5,
    kNeedTempo = 1 << 6,
    kNeedTimeSignature = 1 << 7,
    kNeedChord = 1 << 8,
    kNeedFrameRate = 1 << 9,
    kNeedTransportState = 1 << 10,
  };

  virtual uint32 PLUGIN_API getProcessContextRequirements() = 0;

  static constexpr FUID iid{0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0};
};

static_assert(sizeof(ProcessSetup) == 24);
static_assert(offsetof(ProcessSetup, sampleRate) == 16);
// numChannels (4) plus 4 bytes of padding, silenceFlags at 8, and the pointer union at 16: 24
// bytes in total.
static_assert(sizeof(AudioBusBuffers) == 24);
static_assert(offsetof(AudioBusBuffers, silenceFlags) == 8);
static_assert(offsetof(AudioBusBuffers, channelBuffers32) == 16);
static_assert(sizeof(ProcessData) == 80);
static_assert(offsetof(ProcessData, inputs) == 24);
static_assert(offsetof(ProcessData, processContext) == 72);
} // namespace Steinberg::Vst
