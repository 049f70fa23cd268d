/*
 * Runs audio through a VST 3 plug-in in blocks, using host-owned buffers of 32- or 64-bit samples,
 * and gathers levels, timing and the plug-in's own reports into the statistics. Start must come
 * first: it starts the plug-in, sizes the buffers, queues the settings as parameter changes and
 * looks for the report interface. Process measures the input, cuts the frames into blocks of at
 * most blockSize, hands each to ProcessBlock, then advances the plug-in's run loop by the rendered
 * time. Finish delivers still-queued settings when nothing was rendered, reads latency and report
 * values, and stops the plug-in.
 */
#include "tools/Renderer.h"

#include "core/RenderReport.h"
#include "platform/vst3/Vst/IAudioProcessor.h"
#include "tools/vst3host/Vst3Plugin.h"

#include <algorithm>
#include <chrono>
#include <cmath>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
// Raises each channel's peak to its largest absolute sample and adds every square to sumOfSquares;
// it walks levels.size() channels, so channels needs at least that many vectors, each covering
// offset + frames.
void Measure(std::vector<ChannelLevels>& levels, const std::vector<std::vector<double>>& channels, int offset,
             int frames)
{
  for (std::size_t c = 0; c < levels.size(); ++c)
  {
    for (int f = offset; f < offset + frames; ++f)
    {
      const double x = channels[c][static_cast<std::size_t>(f)];
      levels[c].peak = std::max(levels[c].peak, std::fabs(x));
      levels[c].sumOfSquares += x * x;
    }
  }
}

// For each bus, allocates channels[b] zeroed channel vectors of frames samples (a negative count
// becomes none), gathers their data pointers and points the bus record at them in the field that
// matches the sample size; assign also clears every other record field.
template <class Sample>
void SizeBuses(HostBuses<Sample>& buses, const std::vector<int32>& channels, int frames)
{
  buses.samples.resize(channels.size());
  buses.pointers.resize(channels.size());
  buses.records.assign(channels.size(), AudioBusBuffers{});
  for (std::size_t b = 0; b < channels.size(); ++b)
  {
    buses.samples[b].assign(static_cast<std::size_t>(std::max(0, channels[b])),
                            std::vector<Sample>(static_cast<std::size_t>(frames), Sample(0)));
    buses.pointers[b].clear();
    for (auto& channel : buses.samples[b])
      buses.pointers[b].push_back(channel.data());
    buses.records[b].numChannels = static_cast<int32>(buses.samples[b].size());
    if constexpr (sizeof(Sample) == 8)
      buses.records[b].channelBuffers64 = buses.pointers[b].data();
    else
      buses.records[b].channelBuffers32 = buses.pointers[b].data();
  }
}

// Only the tuple element of this Sample is filled; the other size's buses stay empty.
template <class Sample>
void SizeBuffers(HostBuffers& inputs, HostBuffers& outputs, const tarvik::vst3host::Vst3Plugin& plugin,
                 int frames)
{
  SizeBuses(std::get<HostBuses<Sample>>(inputs), plugin.InputBuses(), frames);
  SizeBuses(std::get<HostBuses<Sample>>(outputs), plugin.OutputBuses(), frames);
}
} // namespace

Renderer::Renderer(tarvik::vst3host::Vst3Plugin& p, int rate, int channels, int block, int sampleBits,
                   const std::vector<ParameterSetting>& settings)
    : plugin(p), sampleRate(rate), channelCount(channels), blockSize(block), pending(settings)
{
  // Sized by the file's channel count, which is how many channels Measure walks.
  stats.input.resize(static_cast<std::size_t>(channels));
  stats.output.resize(static_cast<std::size_t>(channels));
  stats.sampleBits = sampleBits;
}

Renderer::~Renderer()
{
  // Stop runs here whether or not Finish already ran.
  if (report)
    report->release();
  plugin.Stop();
}

bool Renderer::Start(std::string& error)
{
  // Any sampleBits other than 32 means 64-bit samples, the same choice Process and FlushSettings
  // make.
  const int32 sampleSize = stats.sampleBits == 32 ? kSample32 : kSample64;
  if (!plugin.Start(sampleRate, blockSize, sampleSize, channelCount))
  {
    error = plugin.Error();
    return false;
  }
  // Buffers get blockSize frames per channel; no block exceeds that, as Process never hands over
  // more than blockSize frames.
  if (stats.sampleBits == 32)
    SizeBuffers<float>(inputs, outputs, plugin, blockSize);
  else
    SizeBuffers<double>(inputs, outputs, plugin, blockSize);
  // The controller hears of the settings as hosts tell it of automation; the processor gets them in the
  // first block.
  for (const ParameterSetting& s : pending)
  {
    plugin.Controller()->setParamNormalized(s.id, s.normalized);
    // Queued in changes, which the first ProcessBlock or FlushSettings hands over and then clears.
    changes.Add(s.id, 0, s.normalized);
  }
  // Null when the component has no report interface; stats.reported then stays false and every
  // report read is skipped.
  report = tarvik::vst3host::Query<tarvik::IRenderReport>(plugin.Component());
  stats.reported = report != nullptr;
  return true;
}

template <class Sample>
bool Renderer::ProcessBlock(std::vector<std::vector<double>>& channels, int offset, int frames)
{
  HostBuses<Sample>& ins = std::get<HostBuses<Sample>>(inputs);
  HostBuses<Sample>& outs = std::get<HostBuses<Sample>>(outputs);

  // The file's channels into the main input bus; a mono file feeds both sides of a stereo-only plug-in.
  auto& mainIn = ins.samples[0];
  for (std::size_t c = 0; c < mainIn.size(); ++c)
  {
    // Bus channels beyond the file's reuse its last channel: a mono file on a stereo bus gives c =
    // 0 and c = 1 both channels[0].
    const auto& source = channels[std::min(c, channels.size() - 1)];
    std::transform(source.begin() + offset, source.begin() + offset + frames, mainIn[c].begin(),
                   [](double x) { return static_cast<Sample>(x); });
  }
  // No bus is marked silent; what a plug-in marked on its outputs in the last block is not carried over.
  for (auto* records : {&ins.records, &outs.records})
    for (AudioBusBuffers& record : *records)
      record.silenceFlags = 0;

  // A running 120 BPM, 4/4 transport whose time is position, the frames already handed over.
  ProcessContext context{};
  context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid | ProcessContext::kTimeSigValid |
                  ProcessContext::kContTimeValid;
  context.sampleRate = sampleRate;
  context.projectTimeSamples = position;
  context.continousTimeSamples = position;
  context.tempo = 120.0;
  context.timeSigNumerator = 4;
  context.timeSigDenominator = 4;

  ProcessData data{};
  data.processMode = kOffline;
  data.symbolicSampleSize = sizeof(Sample) == 8 ? kSample64 : kSample32;
  data.numSamples = frames;
  data.numInputs = static_cast<int32>(ins.records.size());
  data.numOutputs = static_cast<int32>(outs.records.size());
  data.inputs = ins.records.data();
  data.outputs = outs.records.data();
  data.inputParameterChanges = &changes;
  data.outputParameterChanges = &outputChanges;
  data.processContext = &context;

  // Only the process call is timed, so stats.seconds leaves out copying and the run loop.
  const auto start = std::chrono::steady_clock::now();
  const tresult result = plugin.Processor()->process(data);
  stats.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Cleared after every block, so the settings reach the processor only in the first one; position
  // moves on even when the block fails.
  changes.Clear();
  outputChanges.Clear();
  position += frames;
  if (result != kResultOk)
    return false;

  for (std::size_t c = 0; c < channels.size(); ++c)
  {
    // Each file channel takes the matching main-output channel, or the last one when the bus has
    // fewer: a stereo file with a mono output bus gets channel 0 in both.
    const auto& rendered = outs.samples[0][std::min(c, outs.samples[0].size() - 1)];
    std::copy(rendered.begin(), rendered.begin() + frames, channels[c].begin() + offset);
  }
  return true;
}

bool Renderer::Process(std::vector<std::vector<double>>& channels, int frames, std::string& error)
{
  // Input levels are taken before processing, as the blocks overwrite channels in place.
  Measure(stats.input, channels, 0, frames);
  for (int offset = 0; offset < frames; offset += blockSize)
  {
    // The last block may be short: 1000 frames with blockSize 512 give blocks of 512 and 488.
    const int n = std::min(blockSize, frames - offset);
    const bool done = stats.sampleBits == 32 ? ProcessBlock<float>(channels, offset, n)
                                             : ProcessBlock<double>(channels, offset, n);
    if (!done)
    {
      // The frame counts from the start of the whole render: the frames of earlier calls plus the
      // offset within this one.
      error = std::string(plugin.ClassInfo().name) + " refused a block at frame " +
              std::to_string(stats.frames + offset);
      return false;
    }
    // Between blocks the host's main thread has its turn: the run loop's timers fire once per period
    // of the audio rendered so far, so a render does not depend on how fast the machine runs it.
    plugin.Loop().AdvanceTo(static_cast<double>(position) * 1000.0 / sampleRate);
    plugin.Loop().RunEvents();
  }
  if (report)
    stats.largestGainReductionDb =
        std::max(0.0, -20.0 * std::log10(std::max(1e-9, report->getSmallestGain())));
  // Added only after the loop, so an error message within this call still counts from the earlier
  // total.
  stats.frames += frames;
  Measure(stats.output, channels, 0, frames);
  return true;
}

// A process call of no frames and no buses that carries the queued changes; its result is ignored.
void Renderer::FlushSettings()
{
  ProcessContext context{};
  context.sampleRate = sampleRate;
  ProcessData data{};
  data.processMode = kOffline;
  data.symbolicSampleSize = stats.sampleBits == 32 ? kSample32 : kSample64;
  data.inputParameterChanges = &changes;
  data.outputParameterChanges = &outputChanges;
  data.processContext = &context;
  // A plug-in that takes no flush keeps its set-up; the summary then tells that one.
  plugin.Processor()->process(data);
  changes.Clear();
  outputChanges.Clear();
}

void Renderer::Finish()
{
  // Only when no block ran, since otherwise the first block already delivered and cleared the
  // changes.
  if (stats.frames == 0 && changes.getParameterCount() > 0)
    FlushSettings();
  // Latency is read while the plug-in is still started.
  stats.delayFrames = plugin.Processor()->getLatencySamples();
  plugin.Stop();
  if (report)
  {
    // Read after Stop, so the values are the ones left by the last processing or by the flush.
    stats.oversamplingFactor = report->getOversamplingFactor();
    stats.realDelayFrames = report->getDelaySamples();
  }
}
