#pragma once

#include "dsp/DspOld/BiquadLowShelf.h"
#include "engine/AnalogStageValveTable.h"
#include "engine/Lanes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>

// Colours one channel in place at the host rate: lowers the level into a headroom range, removes DC,
// saturates softly, adds a faint deterministic hiss, removes DC again, restores the level and clips at
// full scale. Mode 0 is the plug-in's; modes 1 and 2 add an emphasis shelf pair and, in mode 2, a valve.
//
// Lifecycle: SetSampleRate (audio thread, inside the reset hook; also at construction) designs the filters
// for a rate and keeps every state; Reset (audio thread) returns every state, the hiss generator included,
// to that of a fresh stage, as if the input had been silent forever; Process (audio thread) never
// allocates, locks or throws. hissOn, analogOff and stageGain may be written from any thread while the
// audio thread processes. drive, headroomDb and componentOffset are set up by the owner; the values
// derived from them (levelGain and the DC blockers' corner) are brought in step by SetSampleRate and by
// the next Process, whatever the order of the writes.
class AnalogStage
{
public:
  // The per-sample pieces below are written once over a lane type of Lanes.h: double for one stage,
  // Lanes::LanePair for two stages side by side, Lanes::LaneQuad for two frames of two. A lane rounds exactly
  // as the double form does, so every path gives the same samples.

  // A first-order DC blocker's arithmetic: zero at DC, pole at b, unity gain at the Nyquist frequency. The
  // feed-forward sum does not wait on the output before, so a loop may form it for several frames at once
  // and add the feedback frame by frame.
  template <typename V> struct DcBlockerOf
  {
    V a0 = 0.0;
    V a1 = 0.0;
    V b = 0.0;
    V x1 = 0.0;
    V y1 = 0.0;

    // The offset guards the recursion against denormals and cancels between consecutive samples.
    [[gnu::always_inline]] static V Input(V x) noexcept { return x + 1e-25; }
    // in is this frame's Input, before the one of the frame before it.
    [[gnu::always_inline]] static V Feed(V a0, V a1, V in, V before) noexcept
    {
      return a0 * in + a1 * before;
    }
    [[gnu::always_inline]] static V Feedback(V feed, V b, V y1) noexcept { return feed + b * y1; }
    [[gnu::always_inline]] V Step(V x) noexcept
    {
      const V in = Input(x);
      const V y = Feedback(Feed(a0, a1, in, x1), b, y1);
      x1 = in;
      y1 = y;
      return y;
    }
  };

  struct DcBlocker : DcBlockerOf<double>
  {
    // The pole for a corner at cornerHz: the corner's share of the rate is taken in single precision.
    static double PoleFor(double cornerHz, int rate) noexcept;
    void SetPole(double pole) noexcept;
    void Clear() noexcept
    {
      x1 = 0.0;
      y1 = 0.0;
    }
    void Run(double* samples, std::size_t count) noexcept;
  };

  // Mode 2's triode: an input low-pass, the transfer curve of one valve table record around its bias
  // point, and a DC blocker. Its filters are designed for a fixed rate, whatever the host's.
  struct ValveModel
  {
    int32_t recordIndex = 0;
    int32_t valveRate = 44100;
    double lowPassF = 0.0;
    double lowPassState = 0.0;
    DcBlocker outputBlocker;
    double output = 0.0;
    double inputBias = 1.205726;
    double outputOffset = 350.0;
    double ratioNumerator = 100000.0;
    double ratioDenominator = 820.0;
    const AnalogValveRecord* record = nullptr;

    void Design() noexcept;
    void Clear() noexcept;
    double Step(double x) noexcept;
  };

  struct NoiseState
  {
    uint32_t s1 = 0x67452301u;
    uint32_t s2 = 0xefcdab89u;
  };

  // Draws the per-instance component offset from the C runtime's rand.
  AnalogStage();
  // Takes the component offset as given, for a reproducible stage.
  explicit AnalogStage(double componentOffset);

  AnalogStage(const AnalogStage&) = delete;
  AnalogStage& operator=(const AnalogStage&) = delete;

  // Redesigns every filter for rate and recomputes the level gain; keeps all filter, valve and noise
  // states. An emphasis shelf whose corner lies at or above the rate's Nyquist frequency becomes a wire.
  // A rate that is not positive is ignored. audio thread
  void SetSampleRate(int rate) noexcept;

  // Clears every filter, valve and noise state. audio thread
  void Reset() noexcept;

  // Processes one channel block in place; no buffer or count <= 0 does nothing. Input is guarded as
  // GuardedSample says. audio thread
  void Process(double* samples, int count) noexcept;

  // Processes two stages' blocks of the same length, left's samples with left and right's with right: in
  // the plug-in's mode with the same switches on both, in one loop that carries the two stages side by side
  // in the two lanes of a vector, otherwise as two Process calls. Every sample is exactly what Process
  // would give. audio thread
  static void ProcessStereo(AnalogStage& left, AnalogStage& right, double* leftSamples, double* rightSamples,
                            int count) noexcept;

  // The soft saturation curve: odd, monotonic, below 1 in magnitude, c(1) about 0.76.
  static double Curve(double x) noexcept { return CurveOf(x); }

  // Curve on every lane. Beyond 1000 the quotient rounds to exactly +-1 anyway; the powers of larger inputs
  // would overflow. Max and Min return their second operand when the other is NaN, so a NaN passes through
  // the clamp as it would through std::clamp.
  template <typename V> [[gnu::always_inline]] static V CurveOf(V x) noexcept
  {
    using namespace Lanes;
    const V v = Min(V(1e3), Max(V(-1e3), x));
    const V a = Abs(v);
    const V v2 = v * v;
    const V n =
        v * (a * a * a * (0.0139332362248817 * (v2 * v2) + 0.757118539838817) + a + 0.773062670268356);
    return n / (Abs(n) + 0.795956503022967);
  }

  int32_t mode = 0;
  int32_t sampleRate = 44100;
  // Written by the parameter hook from any thread while the audio thread processes.
  std::atomic<bool> hissOn{true};
  std::atomic<bool> analogOff{false};
  double drive = 0.0;
  double levelGain = 0.0;
  double headroomDb = 18.0;
  double componentOffset = 0.0;
  std::atomic<double> stageGain{1.0};
  double hissLevel = 5.011872336273938e-06;
  ValveModel valve;
  int32_t shelfRate = 44100;
  std::array<DspOld::BiquadLowShelf<1>, 4> shelves;
  DcBlocker dcBlocker1;
  DcBlocker dcBlocker2;
  NoiseState noiseState;
  float noiseScale = 1.0f / 2147483648.0f;

private:
  static_assert(std::atomic<double>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
                "settings shared with the audio thread must not lock");

  void DesignLevel() noexcept;
  // The level stage follows drive, headroom and component offset as the block finds them.
  void DesignLevelIfChanged() noexcept;
  // Mode 0's per-sample work (see AnalogStageLanes.h), and its loop over the lanes' stages and blocks from
  // frame begin up to count.
  template <typename V, bool kOff, bool kHiss> class NormalKernel;
  template <typename V, bool kOff, bool kHiss>
  static void ProcessNormal(const std::array<AnalogStage*, Lanes::kCount<V>>& stages,
                            const std::array<double*, Lanes::kCount<V>>& samples,
                            const std::array<double, Lanes::kCount<V>>& gains, std::size_t begin,
                            std::size_t count) noexcept;
  template <bool kOff, bool kHiss>
  static void ProcessNormalStereo(AnalogStage& left, AnalogStage& right, double* leftSamples,
                                  double* rightSamples, std::size_t count) noexcept;
  void Emphasis(double* samples, std::size_t count) noexcept;
  void AddHiss(double* samples, std::size_t count) noexcept;

  // The values levelGain and the DC blockers were last designed for.
  double designedDrive = 0.0;
  double designedHeadroomDb = 0.0;
  double designedComponentOffset = 0.0;
};
