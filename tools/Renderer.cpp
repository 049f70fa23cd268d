#include "tools/Renderer.h"

#include "core/TarvikX8VBusCompressor.h"
#include "platform/iplug/IPlugConstants.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{
void Measure(std::vector<ChannelLevels>& levels, const std::vector<std::vector<double>>& channels, int frames)
{
  for (std::size_t c = 0; c < levels.size(); ++c)
  {
    for (int f = 0; f < frames; ++f)
    {
      const double x = channels[c][static_cast<std::size_t>(f)];
      levels[c].peak = std::max(levels[c].peak, std::fabs(x));
      levels[c].sumOfSquares += x * x;
    }
  }
}
} // namespace

Renderer::Renderer(TarvikX8VBusCompressor& p, int sampleRate, int channels, int block,
                   const std::vector<ParameterSetting>& settings)
    : plugin(p), blockSize(block), unconnected(static_cast<std::size_t>(block), 0.0),
      idlePeriodFrames(std::max(1LL, static_cast<long long>(sampleRate) * iplug::kIdleTimerMs / 1000))
{
  stats.input.resize(static_cast<std::size_t>(channels));
  stats.output.resize(static_cast<std::size_t>(channels));
  plugin.SetHost("tarvik-host");
#if defined(TARVIK_FLAVOUR_WIN_AAX)
  plugin.ApplyEveryParam(iplug::kSourceHostAutomation); // an AAX host sets every parameter at start
#else
  plugin.HostInitialize();
#endif
  plugin.SetSampleRate(sampleRate);
  plugin.SetBlockSize(blockSize);
  plugin.SetConnectedInputCount(channels);
  plugin.SetTransportIsRunning(true);
  plugin.HandleReset();
  for (const ParameterSetting& s : settings)
  {
    const iplug::IParam& param = *plugin.ParamAt(s.paramIdx);
    const double normalized = (s.plainValue - param.Min()) / (param.Max() - param.Min());
#if defined(TARVIK_FLAVOUR_WIN_AAX)
    plugin.HostSetParameter(s.paramIdx, normalized);
#else
    plugin.HostAutomation(s.paramIdx, normalized, 0);
#endif
  }
}

void Renderer::Process(std::vector<std::vector<double>>& channels, int frames)
{
  Measure(stats.input, channels, frames);
  for (int offset = 0; offset < frames; offset += blockSize)
  {
    const int n = std::min(blockSize, frames - offset);
    double* buffers[2] = {channels[0].data() + offset,
                          channels.size() > 1 ? channels[1].data() + offset : unconnected.data()};
    const auto start = std::chrono::steady_clock::now();
    plugin.ProcessBuffers(buffers, buffers, n);
    stats.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    plugin.DrainHostNotifications();
    for (framesSinceIdle += n; framesSinceIdle >= idlePeriodFrames; framesSinceIdle -= idlePeriodFrames)
      plugin.OnMainThreadTick();
    stats.largestGainReductionDb =
        std::max(stats.largestGainReductionDb, -20.0 * std::log10(std::max(1e-9, plugin.BlockMinGain())));
  }
  stats.oversamplingFactor = plugin.OversamplingFactorInUse();
  stats.frames += frames;
  Measure(stats.output, channels, frames);
}
