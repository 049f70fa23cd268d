#pragma once

// Frozen copy of engine/CompressorChannel.h as the benchmarks' baseline (see bench/README.md): never edited.
#include "bench/baseline/CompressorTables.h"
#include "bench/baseline/EnvelopeFollower.h"
#include "bench/baseline/GainComputer.h"
#include "engine/Relaxed.h"

namespace baseline
{

// Feedback compressor for one channel. The detector listens to the compressor's own output (the input
// times the previous sample's gain); two envelope followers smooth it, the soft-knee curve turns it into a
// gain, and each ratio raises that gain to an integer power of its own.
//
// Lifecycle: SetSampleRate (audio thread, inside the reset hook) sets the rate; Reset (audio thread)
// returns the signal state to that of a fresh channel, as if the input had been silent forever; Process
// (audio thread) never allocates, locks or throws. Nothing here allocates at all.
//
// Settings are chosen by table index. An index outside a table leaves the channel as it was (except that
// SetRelease always leaves automatic release first). The setters may run on any thread while the audio
// thread processes: every setting is a relaxed atomic (see Relaxed) written in the order the setter
// lists it, and Process reads each setting once per block.
class CompressorChannel
{
public:
  static constexpr int kRatioCount = kCompressorRatioCount;
  static constexpr int kAttackCount = kCompressorAttackCount;
  static constexpr int kReleaseCount = kCompressorReleaseCount;
  static constexpr int kAutoReleaseIndex = kCompressorAutoReleaseIndex;

  // any thread
  void SetThreshold(double dB) noexcept;
  void SetRatio(int index) noexcept;
  void SetAttack(int index) noexcept;
  void SetRelease(int index) noexcept;
  // audio thread (reset hook)
  void SetSampleRate(int rate) noexcept;
  // Recomputes all follower poles from the stored attack and release values and enters or leaves
  // automatic release. any thread
  void UpdateTimeConstants(bool automaticRelease) noexcept;

  // Continuous settings, for callers that do not use the tables. any thread
  void SetAttackValue(double a) noexcept;
  // A ratio that is not positive, or so small that its slope 1 - 1/r overflows, or whose exponent
  // r x 1.2 no int can hold, is refused: the channel keeps its ratio.
  void SetRatioValue(double r) noexcept;
  void SetReleaseValue(double r) noexcept;

  // audio thread: clears the envelopes, the gain fed back to the detector and the smallest gain.
  void Reset() noexcept;

  // audio thread: compresses count samples in place; count <= 0 or no buffer does nothing.
  void Process(double* samples, int count) noexcept;

  // audio thread: the plug-in's entry point for a stereo pair. Compresses left's samples with left and
  // right's with right, running the two independent chains side by side: every sample is exactly what
  // Process would give. With one channel, or when both arguments name the same channel or buffer, it falls
  // back to Process.
  static void ProcessStereo(CompressorChannel& left, CompressorChannel& right, double* leftSamples,
                            double* rightSamples, int count) noexcept;

  // The ways the stereo entry can run, slowest first. They differ only in speed, never in a sample:
  // Portable interleaves two scalar chains; Sse2 and Avx2 carry the channels in the two lanes of one
  // register, Avx2 with the shorter three-operand instructions. ProcessStereo takes the fastest one the
  // processor supports, chosen once when the program loads.
  enum class StereoPath
  {
    Portable,
    Sse2,
    Avx2,
  };
  static bool Supports(StereoPath path) noexcept;
  static StereoPath BestStereoPath() noexcept;
  // audio thread; a path the processor does not support runs as the best one it does.
  static void ProcessStereo(StereoPath path, CompressorChannel& left, CompressorChannel& right,
                            double* leftSamples, double* rightSamples, int count) noexcept;

  // Steps both followers with |x| (no rectifier curve, no knee start) and returns the envelope that the
  // gain computer would see, less the threshold.
  double DetectorStep(double x) noexcept;

  double CurrentGain() const noexcept { return gain; }
  double MinGain() const noexcept { return minGain; }
  double MinGainDb() const noexcept;
  void ResetMinGain() noexcept { minGain = 1.0; }

  // The ratio of the selected table entry (1.0 until one is chosen); the automatic makeup reads it.
  double Ratio() const noexcept { return ratio; }
  const EnvelopeFollower& MainFollower() const noexcept { return mainFollower; }
  const EnvelopeFollower& SlowFollower() const noexcept { return slowFollower; }

private:
  class Kernel;
  class StereoKernel;
  struct StereoLoops;

  Relaxed<double> ratio{1.0};
  Relaxed<double> attackValue{0.0};
  Relaxed<double> releaseValue{0.0};
  Relaxed<double> attackMs{0.8};
  Relaxed<double> releaseMs{50.0};
  Relaxed<double> autoReleaseBlend{0.5}; // weight of the main envelope under automatic release
  Relaxed<int> gainExponent{1};
  Relaxed<double> thresholdLin{0.0}; // added to the envelope before the curve
  Relaxed<double> thresholdDb{0.0};
  // Multiplies the detector signal. Nothing changes it, so the kernels' multiplication by it folds away.
  static constexpr double kDetectorInputGain = 1.0;
  double gain = 1.0; // gain of the last sample; scales the next sample's detector input
  Relaxed<double> kneeWidthDb{0.0};
  Relaxed<double> kneeStartLin{0.0}; // subtracted from the rectified detector: the lower knee bound, linear
  Relaxed<bool> autoRelease{false};
  // The slow follower runs on every sample but only counts under automatic release; until that is first
  // selected its poles are 0 and it simply tracks its input.
  EnvelopeFollower mainFollower;
  EnvelopeFollower slowFollower;
  GainComputer gainComputer;
  double minGain = 1.0;
};
} // namespace baseline
