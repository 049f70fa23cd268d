#include "core/AutomaticModes.h"
#include "core/ScopedFlushDenormals.h"
#include "core/TarvikX8VBusCompressor.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace
{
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
} // namespace

void TarvikX8VBusCompressor::ProcessBlock(double** inputs, double** outputs, int nFrames)
{
  ScopedFlushDenormals flushDenormals;
  // Every call takes the parameter changes, a block of no frames (a host's parameter flush) included.
  TakeEngineChanges();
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

  if (clearRequested.exchange(false, std::memory_order_relaxed))
  {
    chain.Clear(settings);
    blockMinGain.store(1.0, std::memory_order_relaxed);
    heldMinGain.store(1.0, std::memory_order_relaxed);
  }
  if (BlockSize() != lastBlockSize || SampleRate() != resetSampleRate ||
      resetRequested.load(std::memory_order_relaxed))
  {
    ResetEngine();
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

  // The one place a block is cut: into chunks that every buffer of the chain holds whole, the announced
  // block size unless a set-up could not make room for it.
  const int chunk = chain.ChunkCapacity();
  for (int offset = 0; offset < nFrames; offset += chunk)
    ProcessChunk(inputs, outputs, offset, std::min(chunk, nFrames - offset), connected);
}

void TarvikX8VBusCompressor::ProcessChunk(double** inputs, double** outputs, int offset, int frames,
                                          int connected)
{
  const int channels = lastChannelCount;
  double* work[2] = {inputs[0] + offset, inputs[1] ? inputs[1] + offset : nullptr};
  // The plug-in's edits in this chunk reach the host at its last frame.
  const int editOffset = offset + frames - 1;

  // The parameter changes made since the last chunk, its own automatic gain edit (and the output trim
  // linked to it) among them: both trims then move together, from this chunk on.
  TakeEngineChanges();
  chain.TrimAndMeter(work, channels, frames, settings);
  if (settings.autoGain)
  {
    const double trimDb = tarvik::AutomaticGainTrimDb(chain.inputMeter.CurrentGain());
    MoveParam(kInputTrim, iplug::ToNormalized(*ParamAt(kInputTrim), trimDb), editOffset);
    uiRefreshPending.store(true, std::memory_order_relaxed);
  }

  chain.Compress(work, channels, connected, frames, settings);

  const double minGain = chain.SmallestGain(channels);
  blockMinGain.store(minGain, std::memory_order_relaxed);
  heldMinGain.store(std::min(minGain, heldMinGain.load(std::memory_order_relaxed)),
                    std::memory_order_relaxed);

  if (autoGainReduction && settings.compIn && chain.inputMeter.GetLevel() > kAutoGrGateDb)
    ControlGainReduction(editOffset);

  chain.OutputTrim(work, channels, frames, settings);

  if (ConnectedInputCount() <= 1 && work[1])
    CopyFrames(work[1], work[0], frames);

  for (int c = 0; c < connected; ++c)
  {
    if (outputs[c] && work[c] && outputs[c] + offset != work[c])
      CopyFrames(outputs[c] + offset, work[c], frames);
  }
}

// The host stopped its transport: the automatic modes switch off, and the host hears of each that was on.
// All three are off before the first hook runs.
void TarvikX8VBusCompressor::StopAutomaticModes()
{
  constexpr ParamId kAutomaticModes[] = {kAutoGain, kAutoAttRel, kAutoGR};
  bool wasOn[std::size(kAutomaticModes)] = {};
  for (std::size_t i = 0; i < std::size(kAutomaticModes); ++i)
  {
    iplug::IParam& mode = *ParamAt(kAutomaticModes[i]);
    wasOn[i] = iplug::NormalizedValue(mode) != 0.0;
    iplug::SetParamValue(mode, 0.0);
  }
  for (std::size_t i = 0; i < std::size(kAutomaticModes); ++i)
  {
    if (wasOn[i])
      SetParamAndNotifyHost(kAutomaticModes[i], 0.0, 0);
  }
  uiRefreshPending.store(true, std::memory_order_relaxed);
}

// Moves the threshold by 1 % of its normalised value towards the target gain reduction, measured in
// whole dB from the smallest gain since the last restart.
void TarvikX8VBusCompressor::ControlGainReduction(int sampleOffset)
{
  const auto step =
      tarvik::GainReductionStep(heldMinGain.load(std::memory_order_relaxed), targetGainReductionDb);
  if (step)
  {
    const iplug::IParam& threshold = *ParamAt(kThreshold);
    const double stepped = tarvik::SteppedThreshold(iplug::NormalizedValue(threshold), *step,
                                                    threshold.Step() / (threshold.Max() - threshold.Min()));
    // At an end of its range the threshold stays where it is, and the host hears nothing.
    MoveParam(kThreshold, iplug::ToNormalized(threshold, iplug::PlainOfNormalized(threshold, stepped)),
              sampleOffset);
    heldMinGain.store(heldMinGain.load(std::memory_order_relaxed) * *step, std::memory_order_relaxed);
  }
  uiRefreshPending.store(true, std::memory_order_relaxed);
}
