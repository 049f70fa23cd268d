/*
 * Runs one stereo block through the baseline chain in place: screening and input trim, input
 * meter, pre analog stages, the oversampler whose callback runs the compressor pair with dry/wet
 * mix, post stages carrying the makeup gain, a record of the smallest compressor gain, and output
 * trim. The constructor fixes every setting once. The compressors run at the oversampled rate; the
 * stages and the meter run at the host rate.
 */
#include "bench/baseline/ProcessBlockPath.h"

#include "core/ScopedFlushDenormals.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace baseline
{
namespace
{
// Equals ln(10) / 20, so exp(dB * kDbToGain) is 10^(dB / 20); for example -6 dB gives a gain of
// about 0.501.
constexpr double kDbToGain = 0.1151292546497;
constexpr double kLargestSample = 1000.0;

void ScreenAndScale(double* samples, int frames, double gain)
{
  for (int i = 0; i < frames; ++i)
  {
    const double x = samples[i];
    // Non-finite samples become 0 and finite ones are held within +-1000 before the gain; for
    // example 2500 with gain 0.5 gives 500.
    samples[i] = (std::isfinite(x) ? std::clamp(x, -kLargestSample, kLargestSample) : 0.0) * gain;
  }
}

void Scale(double* samples, int frames, double gain)
{
  for (int i = 0; i < frames; ++i)
    samples[i] *= gain;
}

void Copy(double* to, const double* from, int frames) noexcept
{
  std::memcpy(to, from, static_cast<std::size_t>(frames) * sizeof(double));
}

void Mix(double* out, const double* wet, const double* dry, int frames, double mix) noexcept
{
  // Mix 1 is all wet and 0 all dry; for example mix 0.25, wet 1 and dry 0 give 0.25.
  const double dryShare = 1.0 - mix;
  for (int i = 0; i < frames; ++i)
    out[i] = mix * wet[i] + dryShare * dry[i];
}

void PrepareStage(AnalogStage& stage, const ProcessBlockSettings& settings, double gainDb)
{
  stage.hissOn = settings.hiss;
  stage.analogOff = !settings.analog;
  stage.headroomDb = 18.0;
  stage.hissLevel = 3.1622776601691746e-06;
  // Only the post stages get the makeup here; the pre stages pass 0 dB, which gives a gain of
  // exactly 1.
  stage.stageGain = std::exp(gainDb * kDbToGain);
  stage.drive = 0.0;
  stage.SetSampleRate(settings.sampleRate);
}
} // namespace

ProcessBlockPath::ProcessBlockPath(const ProcessBlockSettings& s)
    : settings(s), oversampler(s.factorIndex, true, 2, 2), preStages{AnalogStage(s.componentOffsets[0]),
                                                                     AnalogStage(s.componentOffsets[1])},
      postStages{AnalogStage(s.componentOffsets[2]), AnalogStage(s.componentOffsets[3])}
{
  // Buffers are sized for the settings' block size, so Process must never be handed more frames
  // than that.
  oversampler.ResizeBuffers(s.blockSize);
  inputMeter.levelOffsetDb = 18.0;
  inputMeter.gateLevel = -60.0;
  inputMeter.Prepare(s.sampleRate);
  for (int c = 0; c < 2; ++c)
  {
    CompressorChannel& compressor = compressors[c];
    // The compressors see the raised rate; for example 4x at 48000 gives 192000.
    compressor.SetSampleRate(oversampler.Factor() * s.sampleRate);
    compressor.SetThreshold(s.thresholdDb);
    compressor.SetRatio(s.ratioIndex);
    compressor.SetAttack(s.attackIndex);
    compressor.SetRelease(s.releaseIndex);
    PrepareStage(preStages[c], s, 0.0);
    PrepareStage(postStages[c], s, s.makeupDb);
  }
}

void ProcessBlockPath::Process(double* left, double* right, int frames) noexcept
{
  ScopedFlushDenormals flushDenormals;
  double* work[2] = {left, right};

  const double inputTrim = std::exp(settings.inputTrimDb * kDbToGain);
  inputMeter.numChannels = 2;
  for (double* channel : work)
    ScreenAndScale(channel, frames, inputTrim);
  inputMeter.Process(work, frames);

  AnalogStage::ProcessStereo(preStages[0], preStages[1], work[0], work[1], frames);
  oversampler.Process(work, work, frames, 2, 2,
                      [this](double** in, double** out, int n) { ProcessOversampled(in, out, n); });
  AnalogStage::ProcessStereo(postStages[0], postStages[1], work[0], work[1], frames);

  // Starting at 1 caps the recorded gain at 1; heldMinGain can only fall, since nothing here
  // raises or resets it.
  double minGain = 1.0;
  for (const CompressorChannel& compressor : compressors)
    minGain = std::min(compressor.CurrentGain(), minGain);
  blockMinGain.store(minGain, std::memory_order_relaxed);
  heldMinGain.store(std::min(minGain, heldMinGain.load(std::memory_order_relaxed)),
                    std::memory_order_relaxed);

  const double outputTrim = std::exp(settings.outputTrimDb * kDbToGain);
  for (double* channel : work)
    Scale(channel, frames, outputTrim);
}

// The oversampler's chunks never lie in place (that happens at 1x only), so the dry chunk waits in the
// output buffers while the inputs are compressed.
void ProcessBlockPath::ProcessOversampled(double** in, double** out, int frames) noexcept
{
  if (settings.mix == 1.0)
  {
    CompressorChannel::ProcessStereo(compressors[0], compressors[1], in[0], in[1], frames);
    for (int c = 0; c < 2; ++c)
      Copy(out[c], in[c], frames);
    return;
  }
  // The dry copy must come first, because compression overwrites the input chunk.
  for (int c = 0; c < 2; ++c)
    Copy(out[c], in[c], frames);
  CompressorChannel::ProcessStereo(compressors[0], compressors[1], in[0], in[1], frames);
  for (int c = 0; c < 2; ++c)
    Mix(out[c], in[c], out[c], frames, settings.mix);
}

} // namespace baseline
