#pragma once

#include "engine/CompressorTables.h"
#include "engine/EnvelopeFollower.h"
#include "engine/GainComputer.h"
#include "engine/GainTables.h"

#include <limits>

// Feedback compressor for one channel. The detector listens to the compressor's own output (the input
// times the previous sample's gain); two envelope followers smooth it, the soft-knee curve turns it into a
// gain, and each ratio raises that gain to an integer power of its own.
//
// Lifecycle: SetSampleRate (inside the reset) sets the rate; Reset returns the signal state to that of a
// fresh channel, as if the input had been silent forever; Process never allocates, locks or throws.
// Nothing here allocates at all. Everything runs on the thread that processes (the audio thread in the
// plug-in), the setters included: a setting is several fields, which no other thread may see half written.
//
// Settings are chosen by table index. An index outside a table leaves the channel as it was (except that
// SetRelease always leaves automatic release first). Each setting is stored once, as chosen; every value
// derived from them (the linear threshold and knee start, the times and the follower poles) is computed
// again from all of them in one place whenever one changes, so no order of calls can leave one stale.
//
// A change of the curve (threshold, knee, ratio) or of the envelope the curve reads (entering or leaving
// automatic release, its blend) keeps the gain where it is: the envelope is set to the one that gives the
// last sample's gain under the new settings, and the followers carry the gain from there to the new
// steady value at their own attack or release. Without it the gain would jump to the new curve's value of
// an envelope built under the old one, which for a feedback detector can lie tens of dB away.
class CompressorChannel
{
public:
  static constexpr int kRatioCount = kCompressorRatioCount;
  static constexpr int kAttackCount = kCompressorAttackCount;
  static constexpr int kReleaseCount = kCompressorReleaseCount;
  static constexpr int kAutoReleaseIndex = kCompressorAutoReleaseIndex;

  // The ratio of a ratio table entry, and the ratio of a channel (or of an index outside the table)
  // before one is chosen.
  static double TableRatio(int index) noexcept;
  static constexpr double kUnsetRatio = 1.0;

  void SetThreshold(double dB) noexcept;
  void SetRatio(int index) noexcept;
  void SetAttack(int index) noexcept;
  void SetRelease(int index) noexcept;
  void SetSampleRate(int rate) noexcept;
  // Enters or leaves automatic release, all follower poles computed again from the stored attack and
  // release values.
  void UpdateTimeConstants(bool automaticRelease) noexcept;

  // Continuous settings, for callers that do not use the tables.
  void SetAttackValue(double a) noexcept;
  // A ratio that is not positive, or so small that its slope 1 - 1/r or the knee's curve overflows, or
  // whose exponent r x 1.2 no int can hold, is refused: the channel keeps its ratio.
  void SetRatioValue(double r) noexcept;
  void SetReleaseValue(double r) noexcept;

  // Clears the envelopes, the gain fed back to the detector and the smallest gain.
  void Reset() noexcept;

  // Compresses count samples in place; count <= 0 or no buffer does nothing.
  void Process(double* samples, int count) noexcept;

  // The plug-in's entry point for a stereo pair. Compresses left's samples with left and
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
  // A path the processor does not support runs as the best one it does.
  static void ProcessStereo(StereoPath path, CompressorChannel& left, CompressorChannel& right,
                            double* leftSamples, double* rightSamples, int count) noexcept;

  // Steps both followers with |x| (no rectifier curve, no knee start) and returns the envelope that the
  // gain computer would see, less the threshold.
  double DetectorStep(double x) noexcept;

  double CurrentGain() const noexcept { return gainLead * gainTail; }
  double MinGain() const noexcept { return minGain; }
  double MinGainDb() const noexcept;
  void ResetMinGain() noexcept { minGain = 1.0; }

  // The ratio of the selected table entry (kUnsetRatio until one is chosen).
  double Ratio() const noexcept { return gainComputer.Ratio(); }
  const EnvelopeFollower& MainFollower() const noexcept { return mainFollower; }
  const EnvelopeFollower& SlowFollower() const noexcept { return slowFollower; }

private:
  // The per-sample step over a lane type of Lanes.h: double for one channel, LanePair for two.
  template <typename V> class Kernel;
  struct StereoLoops;

  // Computes every derived value from the stored settings: the one place they are computed.
  void Derive() noexcept;
  // The parts of Derive that set the gain tables and the bound on the gain's rise.
  void DeriveGainTables() noexcept;
  void DeriveGainRiseLimit() noexcept;

  // What the gain at a given envelope depends on: the curve, the ratio's power and how the envelope is
  // formed from the two followers.
  struct GainShape
  {
    double thresholdLin;
    double threshold;
    double kneeLower;
    double kneeUpper;
    double kneeWidth;
    double slope;
    int exponent;
    bool blended;
    double blend;
    bool operator==(const GainShape&) const = default;
  };
  GainShape Shape() const noexcept;
  // Applies a change of settings, then sets the envelope so that the gain stays what it was (see above).
  template <typename Change> void KeepingTheGain(Change&& change) noexcept;
  // The envelope at which shape gives gain g: 0 when even silence reduces more.
  static double EnvelopeFor(double g, const GainShape& shape) noexcept;

  // The settings as chosen. The curve's threshold, knee and ratio live in gainComputer.
  int gainExponent = 1;
  double kneeWidthDb = 0.0; // the rectifier's knee: that of the chosen ratio, 0 before one is chosen
  double attackValue = 0.0;
  double releaseValue = 0.0;
  bool autoRelease = false;
  // The weight of the main envelope under automatic release: the last attack setting's, 0.5 before one.
  double autoReleaseBlend = 0.5;
  GainComputer gainComputer;
  // Multiplies the detector signal. Nothing changes it, so the kernels' multiplication by it folds away.
  static constexpr double kDetectorInputGain = 1.0;

  // Derived from the settings by Derive.
  double thresholdLin = 0.0; // added to the envelope before the curve
  double kneeStartLin = 0.0; // subtracted from the rectified detector: the lower knee bound, linear
  // The gain curve as tables (see GainTables.h): those of one of the table ratios (built at load) or, for a
  // continuous ratio, ownGainTables, built here when the ratio changes. A setting that covers nothing
  // leaves the kernel to the logarithm, the curve and the exponential.
  GainPowerSetting power;
  KneeGainSetting knee;
  int gainTables = 0; // an index of the table ratios, or kOwnGainTables
  static constexpr int kOwnGainTables = kRatioCount;
  GainTables ownGainTables;
  const GainTables& CurveTables() const noexcept;
  // The most by which the gain can rise from one sample to the next, with room for rounding: the envelope
  // falls by at most the smallest release pole a sample, and the gain's logarithm changes by at most p
  // times the envelope's (see GainTables.h). Infinite where no such bound is of use.
  double gainRiseLimit = std::numeric_limits<double>::infinity();
  double attackMs = 0.8;
  double releaseMs = 50.0;
  // The followers carry the rate and the poles; the slow one runs on every sample but only counts under
  // automatic release, and until that is first selected its poles are 0 and it simply tracks its input.
  EnvelopeFollower mainFollower;
  EnvelopeFollower slowFollower;

  // The signal state.
  // The gain of the last sample, gainLead x gainTail, kept as the two factors the kernel computed it from: it
  // scales the next sample's detector input, which is the sample times gainLead, then times gainTail (see
  // CompressorKernel.h).
  double gainLead = 1.0;
  double gainTail = 1.0;
  double minGain = 1.0;
};
