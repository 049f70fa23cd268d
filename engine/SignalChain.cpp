#include "engine/SignalChain.h"

#include "engine/Decibels.h"
#include "engine/SampleGuard.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

namespace
{
// The analyser's window is one second of audio.
int OneSecond(int rate)
{
  return rate;
}

// A gliding trim's largest factor from one sample to the next, worked out when the program loads.
const double kSteepestTrimStep = Decibels::lin(SignalChain::kLargestTrimStepDb);

// The oversampled rate, held within what an int holds rather than overflowing.
int OversampledRate(int factor, int rate)
{
  const std::int64_t oversampled = static_cast<std::int64_t>(factor) * rate;
  return static_cast<int>(std::clamp<std::int64_t>(oversampled, INT_MIN, INT_MAX));
}

void Copy(double* to, const double* from, int frames) noexcept
{
  std::memmove(to, from, static_cast<std::size_t>(frames) * sizeof(double));
}

void Scale(double* samples, int frames, double gain) noexcept
{
  for (int i = 0; i < frames; ++i)
    samples[i] *= gain;
}

// Screens for bad samples (a NaN or infinity is silence, a larger one is held at kLargestSample), then
// applies a gain.
void ScreenAndScale(double* samples, int frames, double gain) noexcept
{
  for (int i = 0; i < frames; ++i)
    samples[i] = GuardedSample(samples[i]) * gain;
}

// A stereo pair of stages runs side by side (see AnalogStage::ProcessStereo).
void RunStages(AnalogStage (&stages)[2], double* const* work, int channels, int frames) noexcept
{
  if (channels == 2)
    AnalogStage::ProcessStereo(stages[0], stages[1], work[0], work[1], frames);
  else
    for (int c = 0; c < channels; ++c)
      stages[c].Process(work[c], frames);
}

// out := mix x wet + (1 - mix) x dry, sample by sample.
void Mix(double* out, const double* wet, const double* dry, int frames, double mix) noexcept
{
  const double dryShare = 1.0 - mix;
  for (int i = 0; i < frames; ++i)
    out[i] = mix * wet[i] + dryShare * dry[i];
}

// Channel 0 with compressor 0, channel 1 with compressor 1; two channels side by side in one loop.
void Compressors(const SignalChain::OversampledBlockContext& context, double* const* samples, int channels,
                 int frames) noexcept
{
  if (channels == 2)
    CompressorChannel::ProcessStereo(*context.compressors[0], *context.compressors[1], samples[0], samples[1],
                                     frames);
  else
    context.compressors[0]->Process(samples[0], frames);
}
} // namespace

SignalChain::SignalChain(int analyserRate, int analyserWindow)
    : attackReleaseAnalyser(analyserRate, analyserWindow)
{
}

void SignalChain::Prepare(int rate, int maxBlockFrames)
{
  const int frames = std::clamp(maxBlockFrames, 1, HalfbandOversampler::kMaxBlockFrames);
  // Each piece keeps what it had when its allocation fails; the chain then works within that.
  try
  {
    oversampler.Reserve(kFactor8x, frames);
  }
  catch (const std::bad_alloc&)
  {
  }
  try
  {
    dryScratch.reserve(2 *
                       static_cast<std::size_t>(std::max(frames, HalfbandOversampler::kDefaultBlockFrames)));
  }
  catch (const std::bad_alloc&)
  {
  }
  try
  {
    attackReleaseAnalyser.Reserve(OneSecond(rate));
  }
  catch (const std::bad_alloc&)
  {
  }
}

void SignalChain::Configure(int rate, int blockSize, int factorIndex, const ChainSettings& settings) noexcept
{
  attackReleaseAnalyser.Replace(rate, OneSecond(rate));
  inputMeter.Prepare(rate, InputTrimHeard(settings));
  oversampler.SetFactor(factorIndex);
  oversampler.ResizeBuffers(blockSize);
  // An in-place chunk is at most one oversampler piece; the room was reserved for it.
  dryFrames = std::min(oversampler.BlockCapacity(), static_cast<int>(dryScratch.capacity() / 2));
  dryScratch.assign(2 * static_cast<std::size_t>(dryFrames), 0.0);
  const int compressorRate = OversampledRate(oversampler.Factor(), rate);
  for (int c = 0; c < 2; ++c)
  {
    compressors[c].SetSampleRate(compressorRate);
    preStages[c].SetSampleRate(rate);
    postStages[c].SetSampleRate(rate);
  }
}

void SignalChain::Clear(const ChainSettings& settings) noexcept
{
  oversampler.Reset();
  for (int c = 0; c < 2; ++c)
  {
    compressors[c].Reset();
    preStages[c].Reset();
    postStages[c].Reset();
  }
  inputTrim = {};
  outputTrim = {};
  inputMeter.Reset(InputTrimHeard(settings));
  // A restart with the same rate and window is a fresh analyser.
  attackReleaseAnalyser.Replace(attackReleaseAnalyser.SampleRate(), attackReleaseAnalyser.WindowLength());
}

int SignalChain::ChunkCapacity() const noexcept
{
  return std::max(1, oversampler.Factor() == 1 ? std::min(oversampler.BlockCapacity(), dryFrames)
                                               : oversampler.BlockCapacity());
}

void SignalChain::TrimAndMeter(double* const* work, int channels, int frames,
                               const ChainSettings& settings) noexcept
{
  inputMeter.numChannels = channels;
  for (int c = 0; c < channels; ++c)
    ScreenAndScale(work[c], frames, settings.autoGain ? 1.0 : settings.inputTrimGain);
  inputMeter.Process(work, frames);
  if (settings.autoGain)
    inputTrim.Apply(work, channels, frames, settings.inputTrimGain, true);
  else
    inputTrim.heard = settings.inputTrimGain;
}

void SignalChain::Compress(double* const* work, int channels, int compressorChannels, int frames,
                           const ChainSettings& settings) noexcept
{
  if (settings.autoAttRel)
    attackReleaseAnalyser.Feed(work, channels, frames);

  RunStages(preStages, work, channels, frames);

  OversampledBlockContext context;
  context.channelCount = compressorChannels;
  context.compressors[0] = &compressors[0];
  context.compressors[1] = &compressors[1];
  context.compIn = settings.compIn;
  context.mix = settings.mix;
  context.dryCapacity = dryFrames;
  context.dry[0] = dryScratch.data();
  context.dry[1] = dryScratch.data() + dryFrames;
  double* buffers[2] = {work[0], channels > 1 ? work[1] : nullptr};
  oversampler.Process(buffers, buffers, frames, channels, channels,
                      [&context](double** in, double** out, int n)
                      { ProcessOversampledBlock(context, in, out, n); });

  // The makeup gain acts only while the compressors are in.
  for (int c = 0; c < 2; ++c)
    postStages[c].stageGain.store(settings.compIn ? settings.makeupGain : 1.0, std::memory_order_relaxed);
  RunStages(postStages, work, channels, frames);
}

void SignalChain::OutputTrim(double* const* work, int channels, int frames,
                             const ChainSettings& settings) noexcept
{
  outputTrim.Apply(work, channels, frames, settings.outputTrimGain, settings.autoGain);
}

void SignalChain::GlidingGain::Apply(double* const* work, int channels, int frames, double gain,
                                     bool glide) noexcept
{
  if (!glide || heard == gain || !(heard > 0.0) || frames < 1)
  {
    for (int c = 0; c < channels; ++c)
      Scale(work[c], frames, gain);
    heard = gain;
    return;
  }
  // The same factor from sample to sample: a straight line in dB, no steeper than allowed.
  const double wanted = std::pow(gain / heard, 1.0 / frames);
  const double step = std::clamp(wanted, 1.0 / kSteepestTrimStep, kSteepestTrimStep);
  double g = heard;
  for (int i = 0; i < frames; ++i)
  {
    g *= step;
    for (int c = 0; c < channels; ++c)
      work[c][i] *= g;
  }
  // Reached, the trim is the parameter's value again rather than the product's rounding of it.
  heard = step == wanted ? gain : g;
}

double SignalChain::SmallestGain(int channels) const noexcept
{
  double smallest = 1.0;
  for (int c = 0; c < channels && c < 2; ++c)
    smallest = std::min(compressors[c].CurrentGain(), smallest);
  return smallest;
}

void SignalChain::ProcessOversampledBlock(const OversampledBlockContext& context, double** in, double** out,
                                          int frames) noexcept
{
  if (context.channelCount < 1 || frames <= 0)
    return;
  const int channels = std::min(context.channelCount, 2);

  // All wet: mixing in the dry signal would add 0 x dry (a zero, as the dry chunk is always finite) to
  // each compressed sample, so the compressed chunk is the result as it stands.
  if (context.mix == 1.0)
  {
    if (context.compIn)
      Compressors(context, in, channels, frames);
    if (in[0] != out[0])
    {
      for (int c = 0; c < channels; ++c)
        Copy(out[c], in[c], frames);
    }
    return;
  }

  if (in[0] != out[0])
  {
    // The output buffers hold the dry chunk while the inputs are compressed.
    for (int c = 0; c < channels; ++c)
      Copy(out[c], in[c], frames);
    if (context.compIn)
      Compressors(context, in, channels, frames);
    for (int c = 0; c < channels; ++c)
      Mix(out[c], in[c], out[c], frames, context.mix);
    return;
  }

  // In place (the oversampler at 1x runs on the caller's own buffers): the dry signal is saved first,
  // piece by piece should the chunk be longer than the room for it.
  if (context.dryCapacity < 1)
    return;
  for (int done = 0; done < frames;)
  {
    const int n = std::min(frames - done, context.dryCapacity);
    double* piece[2] = {in[0] + done, channels > 1 ? in[1] + done : nullptr};
    for (int c = 0; c < channels; ++c)
      Copy(context.dry[c], piece[c], n);
    if (context.compIn)
      Compressors(context, piece, channels, n);
    for (int c = 0; c < channels; ++c)
      Mix(piece[c], piece[c], context.dry[c], n, context.mix);
    done += n;
  }
}
