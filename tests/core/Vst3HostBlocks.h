#pragma once

// A VST 3 host's blocks through a bundle, for the tests that drive it through its exports: the input in
// blocks, the transport running, the host's parameter changes with the first block, and after each block
// what the host was told. A host takes the last value it is told of a parameter as the plug-in's, so that
// value must be the one the plug-in holds and plays: each block checks it.

#include "platform/vst3/Vst/IAudioProcessor.h"
#include "platform/vst3/Vst/IComponent.h"
#include "platform/vst3/Vst/IEditController.h"
#include "tests/support/Vst3ProcessCall.h"
#include "tools/vst3host/HostObjects.h"
#include "tools/vst3host/Vst3Plugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <utility>
#include <vector>

namespace tarvik::test
{
using Channels = std::vector<std::vector<double>>;

// The plug-in's parameters as a host names them: a parameter's id is its index.
inline constexpr Steinberg::Vst::ParamID kThresholdId = 0;
inline constexpr Steinberg::Vst::ParamID kRatioId = 1;
inline constexpr Steinberg::Vst::ParamID kAttackId = 2;
inline constexpr Steinberg::Vst::ParamID kReleaseId = 3;
inline constexpr Steinberg::Vst::ParamID kMakeupId = 4;
inline constexpr Steinberg::Vst::ParamID kAutoGRId = 9;
inline constexpr Steinberg::Vst::ParamID kAutoAttRelId = 10;
inline constexpr Steinberg::Vst::ParamID kInputTrimId = 11;
inline constexpr Steinberg::Vst::ParamID kOutputTrimId = 12;
inline constexpr Steinberg::Vst::ParamID kLinkIOId = 13;
inline constexpr Steinberg::Vst::ParamID kAutoMakeupId = 14;
inline constexpr Steinberg::Vst::ParamID kAutoGainId = 15;

// Bursts of a 700 Hz tone at peakDb on the left, 0.8 of it on the right, so that the compressor and the
// attack/release analyser see rises and falls.
inline Channels ToneBursts(double rate, double seconds, double peakDb)
{
  const auto frames = static_cast<std::size_t>(rate * seconds);
  const double amplitude = std::pow(10.0, peakDb / 20.0);
  Channels tone(2, std::vector<double>(frames));
  for (std::size_t i = 0; i < frames; ++i)
  {
    const double envelope = (i / 4800) % 3 == 2 ? 0.1 : 1.0;
    tone[0][i] =
        amplitude * envelope * std::sin(2.0 * std::numbers::pi * 700.0 * static_cast<double>(i) / rate);
    tone[1][i] = 0.8 * tone[0][i];
  }
  return tone;
}

// Every point of a block's parameter changes, in the order of its queues.
inline std::vector<std::pair<Steinberg::Vst::ParamID, double>> PointsOf(vst3host::ParameterChanges& list)
{
  std::vector<std::pair<Steinberg::Vst::ParamID, double>> points;
  for (Steinberg::int32 q = 0; q < list.getParameterCount(); ++q)
  {
    Steinberg::Vst::IParamValueQueue* queue = list.getParameterData(q);
    for (Steinberg::int32 p = 0; p < queue->getPointCount(); ++p)
    {
      Steinberg::int32 offset = 0;
      Steinberg::Vst::ParamValue value = 0.0;
      queue->getPoint(p, offset, value);
      points.emplace_back(queue->getParameterId(), value);
    }
  }
  return points;
}

// The last value of each parameter the host was told in one block.
using Told = std::map<Steinberg::Vst::ParamID, double>;

// The input through the plug-in in blocks of block frames; the changes go with the first block. With
// idle, the host's run loop moves on by the audio rendered (the idle timer ticks). After each block, the
// last value the host was told of each parameter (the block's output changes, then the component
// handler's edits up to the next block) is the value the plug-in holds; told, when given, collects them
// block by block.
inline Channels RenderBlocks(vst3host::Vst3Plugin& plugin, const Channels& input, double rate,
                             Steinberg::int32 block, vst3host::ParameterChanges* changes = nullptr,
                             bool idle = true, std::vector<Told>* told = nullptr)
{
  using namespace Steinberg;
  using namespace Steinberg::Vst;
  Channels in = input;
  Channels out(2, std::vector<double>(input[0].size(), 0.0));
  ProcessContext context{};
  context.state = ProcessContext::kPlaying;
  const auto frames = static_cast<int32>(input[0].size());
  std::size_t handled = plugin.Handler().Edits().size();
  for (int32 at = 0; at < frames; at += block)
  {
    const int32 n = std::min(block, frames - at);
    double* inPtrs[2] = {in[0].data() + at, in[1].data() + at};
    double* outPtrs[2] = {out[0].data() + at, out[1].data() + at};
    vst3host::ParameterChanges edits;
    Vst3ProcessCall call(inPtrs, outPtrs, 2, n, at == 0 ? changes : nullptr, &context);
    call.data.outputParameterChanges = &edits;
    EXPECT_EQ(call.RunOn(*plugin.Processor()), kResultOk);
    if (idle)
      plugin.Loop().AdvanceTo(plugin.Loop().NowMs() + 1000.0 * n / rate);
    Told last;
    for (const auto& [id, value] : PointsOf(edits))
      last[id] = value;
    const auto handlerEdits = plugin.Handler().Edits();
    for (; handled < handlerEdits.size(); ++handled)
    {
      if (handlerEdits[handled].kind == 'p')
        last[handlerEdits[handled].id] = handlerEdits[handled].value;
    }
    for (const auto& [id, value] : last)
      EXPECT_EQ(value, plugin.Controller()->getParamNormalized(id))
          << "told of parameter " << id << " at frame " << at;
    if (told)
      told->push_back(std::move(last));
  }
  return out;
}

// The plug-in's state as the host saves it.
inline std::vector<std::uint8_t> StateOf(vst3host::Vst3Plugin& plugin)
{
  vst3host::MemoryStream stream;
  EXPECT_EQ(plugin.Component()->getState(&stream), Steinberg::kResultOk);
  return stream.Bytes();
}

// A fresh instance restores state as a host reopening a project does: the component, then the
// controller. False when either refuses it.
inline bool Restore(vst3host::Vst3Plugin& plugin, const std::vector<std::uint8_t>& state)
{
  vst3host::MemoryStream stream(state);
  vst3host::MemoryStream again(state);
  return plugin.Component()->setState(&stream) == Steinberg::kResultOk &&
         plugin.Controller()->setComponentState(&again) == Steinberg::kResultOk;
}
} // namespace tarvik::test
