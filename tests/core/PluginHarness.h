#pragma once

// A small host for the plug-in's tests: it drives the plug-in as the framework does (reset with a rate
// and a block size, host automation, blocks through the framework's entry) and records what the host is
// told.
#include "core/CreatePluginObject.h"
#include "core/TarvikX8VBusCompressor.h"
#include "platform/iplug/IPlugConstants.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

namespace tarvik_test
{

struct HostLog : iplug::IHostNotifications
{
  void ParameterEdited(int paramIdx, double normalized) override { edits.emplace_back(paramIdx, normalized); }
  std::vector<std::pair<int, double>> edits;
};

// The normalised form of a plain value of parameter idx.
inline double Normalised(const TarvikX8VBusCompressor& plugin, int idx, double plain)
{
  const iplug::IParam& p = *plugin.ParamAt(idx);
  return (plain - p.Min()) / (p.Max() - p.Min());
}

inline double Value(const TarvikX8VBusCompressor& plugin, int idx)
{
  return iplug::ParamValue(*plugin.ParamAt(idx));
}

class Harness
{
public:
  explicit Harness(double rate = 48000.0, int blockSize = 512, int inputs = 2)
      : plugin(CreatePluginObject({}))
  {
    plugin->SetHostNotifications(&host);
#if defined(TARVIK_FLAVOUR_WIN_AAX)
    plugin->ApplyEveryParam(iplug::kSourceHostAutomation); // an AAX host sets every parameter at start
#else
    plugin->HostInitialize();
#endif
    plugin->SetConnectedInputCount(inputs);
    plugin->SetTransportIsRunning(true);
    Prepare(rate, blockSize);
  }

  void Prepare(double rate, int blockSize)
  {
    plugin->SetSampleRate(rate);
    plugin->SetBlockSize(blockSize);
    plugin->HandleReset();
  }

  // Host automation of a plain value, as the framework delivers it.
  void Automate(int idx, double plain)
  {
#if defined(TARVIK_FLAVOUR_WIN_AAX)
    plugin->HostSetParameter(idx, Normalised(*plugin, idx, plain));
#else
    plugin->HostAutomation(idx, Normalised(*plugin, idx, plain), 0);
#endif
  }

  // One block in place through the framework's entry.
  void Process(std::vector<double>& left, std::vector<double>& right)
  {
    double* channels[2] = {left.data(), right.data()};
    plugin->ProcessBuffers(channels, channels, static_cast<int>(left.size()));
  }

  // A stereo signal through the plug-in in blocks of blockSize frames (the last one may be shorter).
  void Render(std::vector<double>& left, std::vector<double>& right, int blockSize)
  {
    for (std::size_t start = 0; start < left.size(); start += static_cast<std::size_t>(blockSize))
    {
      const std::size_t n = std::min(left.size() - start, static_cast<std::size_t>(blockSize));
      double* channels[2] = {left.data() + start, right.data() + start};
      plugin->ProcessBuffers(channels, channels, static_cast<int>(n));
    }
  }

  // What the host has been told so far, the audio thread's queued edits included.
  const std::vector<std::pair<int, double>>& Told()
  {
    plugin->DrainHostNotifications();
    return host.edits;
  }

  std::unique_ptr<TarvikX8VBusCompressor> plugin;
  HostLog host;
};

inline std::vector<double> Sine(double amplitude, double hz, double rate, std::size_t frames)
{
  std::vector<double> s(frames);
  for (std::size_t i = 0; i < frames; ++i)
    s[i] = amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate);
  return s;
}

inline double Rms(const std::vector<double>& s, std::size_t from, std::size_t to)
{
  double sum = 0.0;
  for (std::size_t i = from; i < to; ++i)
    sum += s[i] * s[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

inline double Db(double gain)
{
  return 20.0 * std::log10(gain);
}

} // namespace tarvik_test
