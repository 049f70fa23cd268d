/*
 * Prints the render summary to standard output from what was asked (RenderJob) and what happened
 * (RenderStats). The order is plug-in, settings, files and format, per-channel levels, gain
 * reduction and oversampling, delay, and time. Rows are counted from stats.input, and stats.output
 * is indexed with the same index, so it must have at least that many entries.
 */
#include "tools/RenderSummary.h"

#include "tools/OutputFile.h"

#include <cmath>
#include <cstdio>

namespace
{
double Dbfs(double level)
{
  // A level of 0 gives minus infinity, which printf shows as "-inf" for a silent channel.
  return level > 0.0 ? 20.0 * std::log10(level) : -INFINITY;
}

double Rms(const ChannelLevels& levels, long long frames)
{
  // With no frames, RMS is 0 rather than a division by zero, so the column reads "-inf".
  return frames > 0 ? std::sqrt(levels.sumOfSquares / static_cast<double>(frames)) : 0.0;
}
} // namespace

void PrintRenderSummary(const RenderJob& job, const RenderStats& stats)
{
  // Example: 96000 frames at 48000 Hz give 2.00 s. This duration also feeds the real-time factor
  // below.
  const double duration = static_cast<double>(stats.frames) / job.sampleRate;
  std::printf("plug-in: %s (%s)\n", job.plugin.c_str(), job.bundle.c_str());
  std::string settings, ids;
  for (const ParameterSetting& s : job.settings)
  {
    // The first entry is preceded by a space so it follows "settings:"; later ones by ", ".
    settings += (settings.empty() ? " " : ", ") + s.shown;
    if (!s.byId.empty())
      ids += (ids.empty() ? " " : ", ") + s.byId;
  }
  std::printf("settings:%s\n", settings.empty() ? " the plug-in's defaults" : settings.c_str());
  if (!ids.empty())
    std::printf("ids in the settings:%s\n", ids.c_str());
  std::printf("%s -> %s (%s)\n", job.from.c_str(), job.to.c_str(), FormatName(job.format).c_str());
  std::printf("%zu channel(s), %d Hz, %.2f s, blocks of %d frames of %d-bit samples\n", stats.input.size(),
              job.sampleRate, duration, job.blockSize, stats.sampleBits);
  std::printf("%-9s %10s %10s %10s %10s   (dBFS)\n", "channel", "peak in", "RMS in", "peak out", "RMS out");
  for (std::size_t c = 0; c < stats.input.size(); ++c)
    std::printf("%-9zu %10.2f %10.2f %10.2f %10.2f\n", c + 1, Dbfs(stats.input[c].peak),
                Dbfs(Rms(stats.input[c], stats.frames)), Dbfs(stats.output[c].peak),
                Dbfs(Rms(stats.output[c], stats.frames)));
  const bool rendered = stats.frames > 0;
  // The plug-in's own report decides both this block and the real delay below. Without it, neither
  // can be printed.
  if (stats.reported)
  {
    std::printf("largest gain reduction: %.2f dB\n", stats.largestGainReductionDb);
    std::printf("oversampling: %dx%s\n", stats.oversamplingFactor,
                rendered ? "" : " (nothing was rendered: the factor the plug-in would run)");
  }
  else
  {
    std::printf("largest gain reduction and oversampling: not reported by the plug-in\n");
  }
  // What hosts are told need not be what the audio shows: the plug-in's own report says the latter.
  std::printf("delay: %lld frames (%.2f ms) as reported to hosts; ", stats.delayFrames,
              1000.0 * static_cast<double>(stats.delayFrames) / job.sampleRate);
  if (stats.reported)
    std::printf("%.2f frames (%.2f ms) in fact at %dx and %d Hz\n", stats.realDelayFrames,
                1000.0 * stats.realDelayFrames / job.sampleRate, stats.oversamplingFactor, job.sampleRate);
  else
    std::printf("the real delay is unknown (not reported by the plug-in)\n");
  if (rendered)
    std::printf("time: %.3f s, %.1fx real time\n", stats.seconds,
                stats.seconds > 0.0 ? duration / stats.seconds : INFINITY);
  else
    std::printf("time: %.3f s, nothing was rendered\n", stats.seconds);
}
