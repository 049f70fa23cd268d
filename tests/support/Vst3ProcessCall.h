#pragma once

// One VST 3 process call as a host makes it: the main bus each way over the host's channel buffers, the
// sample size following the buffers' type. The call's data points at the buses inside the object, so the
// object stays where it was made; a test may still change any field before the call.

#include "platform/vst3/Vst/IAudioProcessor.h"

#include <type_traits>

namespace tarvik::test
{
struct Vst3ProcessCall
{
  template <typename Sample>
  Vst3ProcessCall(Sample** inputs, Sample** outputs, Steinberg::int32 channels, Steinberg::int32 frames,
                  Steinberg::Vst::IParameterChanges* changes = nullptr,
                  Steinberg::Vst::ProcessContext* context = nullptr)
  {
    static_assert(std::is_same_v<Sample, float> || std::is_same_v<Sample, double>);
    inBus.numChannels = outBus.numChannels = channels;
    if constexpr (std::is_same_v<Sample, double>)
    {
      inBus.channelBuffers64 = inputs;
      outBus.channelBuffers64 = outputs;
      data.symbolicSampleSize = Steinberg::Vst::kSample64;
    }
    else
    {
      inBus.channelBuffers32 = inputs;
      outBus.channelBuffers32 = outputs;
      data.symbolicSampleSize = Steinberg::Vst::kSample32;
    }
    data.numSamples = frames;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.inputParameterChanges = changes;
    data.processContext = context;
  }
  Vst3ProcessCall(const Vst3ProcessCall&) = delete;
  Vst3ProcessCall& operator=(const Vst3ProcessCall&) = delete;

  // Audio thread: the call itself.
  Steinberg::tresult RunOn(Steinberg::Vst::IAudioProcessor& processor) { return processor.process(data); }

  Steinberg::Vst::AudioBusBuffers inBus{};
  Steinberg::Vst::AudioBusBuffers outBus{};
  Steinberg::Vst::ProcessData data{};
};
} // namespace tarvik::test
