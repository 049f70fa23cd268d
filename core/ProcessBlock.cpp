#include "core/ScopedFlushDenormals.h"
#include "core/TarvikX8VBusCompressor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr double kDbToGain = 0.1151292546497;
constexpr double kGainToDb = 8.685889638065037;
// Far above any real signal (+60 dBFS): a larger sample is taken as this, a NaN or infinity as silence,
// so that no single bad sample can poison a filter, follower or meter of the chain.
constexpr double kLargestSample = 1000.0;
// Automatic gain-reduction control stays idle at or below this input meter level.
constexpr double kAutoGrGateDb = -60.0;

void CopyFrames(double* to, const double* from, int frames)
{
  std::memmove(to, from, static_cast<std::size_t>(frames) * sizeof(double));
}

// Each output that is not its input gets the input's samples.
void CopyThrough(double** inputs, double** outputs, int channels, int offset, int frames)
{
  for (int c = 0; c < channels; ++c)
  {
    if (inputs[c] && outputs[c] && outputs[c] != inputs[c])
      CopyFrames(outputs[c] + offset, inputs[c] + offset, frames);
  }
}

// Screens for bad samples, then applies a gain.
void ScreenAndScale(double* samples, int frames, double gain)
{
  for (int i = 0; i < frames; ++i)
  {
    const double x = samples[i];
    samples[i] = (std::isfinite(x) ? std::clamp(x, -kLargestSample, kLargestSample) : 0.0) * gain;
  }
}

// A stereo pair of stages runs side by side (see AnalogStage::ProcessStereo).
template <typename Stages> void RunStages(Stages& stages, double* const* work, int channels, int frames)
{
  if (channels == 2)
    AnalogStage::ProcessStereo(stages[0], stages[1], work[0], work[1], frames);
  else
    for (int c = 0; c < channels; ++c)
      stages[c].Process(work[c], frames);
}

void Scale(double* samples, int frames, double gain)
{
  for (int i = 0; i < frames; ++i)
    samples[i] *= gain;
}
} // namespace

void TarvikX8VBusCompressor::ProcessBlock(double** inputs, double** outputs, int nFrames)
{
  ScopedFlushDenormals flushDenormals;
  if (!inputs || !outputs || nFrames <= 0)
    return;

  const int connected = std::min(ConnectedInputCount(), 2);
  if (connected < 1)
  {
    // Nothing to process: the outputs are silent rather than whatever their memory held.
    for (int c = 0; c < 2; ++c)
    {
      if (outputs[c] && outputs[c] != inputs[c])
        std::memset(outputs[c], 0, static_cast<std::size_t>(nFrames) * sizeof(double));
    }
    return;
  }
  if (lastSampleRate.load(std::memory_order_relaxed) < 1)
  {
    // Not prepared yet: the input passes through untouched.
    CopyThrough(inputs, outputs, connected, 0, nFrames);
    return;
  }
  lastChannelCount = connected;

  if (BlockSize() != lastBlockSize || SampleRate() != resetSampleRate ||
      resetRequested.load(std::memory_order_relaxed))
  {
    HandleReset();
    if (lastSampleRate.load(std::memory_order_relaxed) < 1)
    {
      CopyThrough(inputs, outputs, connected, 0, nFrames);
      return;
    }
  }

  if (TransportIsRunning())
  {
    transportWasRunning = true;
  }
  else if (transportWasRunning)
  {
    transportWasRunning = false;
    StopAutomaticModes();
  }

  if (bypassed.load(std::memory_order_relaxed))
  {
    CopyThrough(inputs, outputs, lastChannelCount, 0, nFrames);
    return;
  }

  // A block longer than the one announced runs as consecutive blocks of the announced size.
  const int chunk = lastBlockSize > 0 ? lastBlockSize : nFrames;
  for (int offset = 0; offset < nFrames; offset += chunk)
    ProcessChunk(inputs, outputs, offset, std::min(chunk, nFrames - offset), connected);
}

void TarvikX8VBusCompressor::ProcessChunk(double** inputs, double** outputs, int offset, int frames,
                                          int connected)
{
  const auto value = [this](int idx) { return iplug::ParamValue(*ParamAt(idx)); };
  const auto isOn = [&value](int idx) { return value(idx) >= 0.5; };
  const int channels = lastChannelCount;
  double* work[2] = {inputs[0] + offset, inputs[1] ? inputs[1] + offset : nullptr};

  // Input trim and meter. With automatic gain on, the meter measures the input before the trim: the
  // trim it learns is then the whole gain to the target, not the rest of it after the last trim.
  const double inputTrim = std::exp(value(kInputTrim) * kDbToGain);
  const bool autoGain = isOn(kAutoGain);
  inputMeter.numChannels = channels;
  for (int c = 0; c < channels; ++c)
    ScreenAndScale(work[c], frames, autoGain ? 1.0 : inputTrim);
  inputMeter.Process(work, frames);
  if (autoGain)
  {
    for (int c = 0; c < channels; ++c)
      Scale(work[c], frames, inputTrim);
    const double trimDb = std::log(std::fabs(inputMeter.CurrentGain())) * kGainToDb;
    iplug::SetParamValue(*ParamAt(kInputTrim), trimDb);
    SetParamAndNotifyHost(kInputTrim, std::clamp(iplug::NormalizedValue(*ParamAt(kInputTrim)), 0.0, 1.0));
    uiRefreshPending.store(true, std::memory_order_relaxed);
  }

  if (isOn(kAutoAttRel))
    attackReleaseAnalyser->Feed(work, channels, frames);

  RunStages(preStages, work, channels, frames);

  OversampledBlockContext context;
  context.channelCount = connected;
  context.compressors[0] = &compressors[0];
  context.compressors[1] = &compressors[1];
  context.compIn = isOn(kCompIn);
  context.mix = std::clamp(iplug::NormalizedValue(*ParamAt(kDryWet)), 0.0, 1.0);
  context.dryCapacity = static_cast<int>(dryScratch.size() / 2);
  context.dry[0] = dryScratch.data();
  context.dry[1] = dryScratch.data() + context.dryCapacity;
  oversampler.Process(work, work, frames, channels, channels,
                      [&context](double** in, double** out, int n)
                      { ProcessOversampledBlock(context, in, out, n); });

  // The makeup gain acts only while the compressor is in.
  if (context.compIn)
  {
    RunStages(postStages, work, channels, frames);
  }
  else
  {
    for (int c = 0; c < channels; ++c)
      postStages[c].stageGain.store(1.0, std::memory_order_relaxed);
    RunStages(postStages, work, channels, frames);
    for (int c = 0; c < channels; ++c)
      postStages[c].stageGain.store(std::exp(value(kMakeup) * kDbToGain), std::memory_order_relaxed);
  }

  double minGain = 1.0;
  for (int c = 0; c < channels; ++c)
    minGain = std::min(compressors[c].CurrentGain(), minGain);
  blockMinGain.store(minGain, std::memory_order_relaxed);
  heldMinGain.store(std::min(minGain, heldMinGain.load(std::memory_order_relaxed)), std::memory_order_relaxed);

  if (isOn(kAutoGR) && context.compIn && inputMeter.GetLevel() > kAutoGrGateDb)
    ControlGainReduction();

  const double outputTrim = std::exp(value(kOutputTrim) * kDbToGain);
  for (int c = 0; c < channels; ++c)
    Scale(work[c], frames, outputTrim);

  if (ConnectedInputCount() <= 1 && work[1])
    CopyFrames(work[1], work[0], frames);

  for (int c = 0; c < connected; ++c)
  {
    if (outputs[c] && work[c] && outputs[c] + offset != work[c])
      CopyFrames(outputs[c] + offset, work[c], frames);
  }
}

// The host stopped its transport: the automatic modes switch off, and the host hears of it.
void TarvikX8VBusCompressor::StopAutomaticModes()
{
  constexpr ParamId kAutomaticModes[] = {kAutoGain, kAutoAttRel, kAutoGR};
  for (ParamId idx : kAutomaticModes)
    iplug::SetParamValue(*ParamAt(idx), 0.0);
  for (ParamId idx : kAutomaticModes)
    SetParamAndNotifyHost(idx, 0.0);
  uiRefreshPending.store(true, std::memory_order_relaxed);
}

// Moves the threshold by 1 % of its normalised value towards the target gain reduction, measured in
// whole dB from the smallest gain since the last restart.
void TarvikX8VBusCompressor::ControlGainReduction()
{
  const double g = std::round(std::log(std::fabs(heldMinGain.load(std::memory_order_relaxed))) * kGainToDb);
  const double t = iplug::ParamValue(*ParamAt(kTargetGR));
  if (g == t)
  {
    uiRefreshPending.store(true, std::memory_order_relaxed);
    return;
  }
  const double c = g > t ? 0.99 : 1.01;
  iplug::IParam& threshold = *ParamAt(kThreshold);
  double n = iplug::NormalizedValue(threshold);
  // A rise starts from at least one step of the threshold, so that 1 % more can leave the bottom.
  if (c > 1.0)
    n = std::max(n, threshold.Step() / (threshold.Max() - threshold.Min()));
  iplug::ApplyNormalized(threshold, n * c);
  SetParamAndNotifyHost(kThreshold, iplug::NormalizedValue(threshold));
  heldMinGain.store(heldMinGain.load(std::memory_order_relaxed) * c, std::memory_order_relaxed);
  uiRefreshPending.store(true, std::memory_order_relaxed);
}
