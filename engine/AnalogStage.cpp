#include "engine/AnalogStage.h"

#include "engine/AnalogStageLanes.h"
#include "engine/Decibels.h"
#include "engine/SampleGuard.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#ifdef TARVIK_LANE_QUAD
#include "dsp/ProcessorFeatures.h"
#endif

namespace
{

// Shelf pairs of the emphasis pass: boosts before the curve, the matching cuts after it.
struct ShelfDesign
{
  double cornerHz;
  double gainDb;
  double slope;
};
constexpr ShelfDesign kShelves[4] = {
    {120.0, 10.0, 1.4}, {850.0, 6.0, 0.4}, {120.0, -10.0, 1.4}, {850.0, -6.0, 0.4}};

// Mode 1 runs the curve around 0.5, where it is lopsided; the offset brings silence back to 0 and the
// gain restores the level.
constexpr double kShiftedCurveOffset = 0.07576568547998053;
constexpr double kShiftedCurveGain = 1.25458;

double DrawComponentOffset()
{
  return (std::rand() % 20 - 9) / 100.0;
}

} // namespace

// ---- DC blocker ----

double AnalogStage::DcBlocker::PoleFor(double cornerHz, int rate) noexcept
{
  const float share = static_cast<float>(cornerHz) / static_cast<float>(rate);
  return std::pow(2.718281828459045, -2.0 * std::numbers::pi * static_cast<double>(share));
}

void AnalogStage::DcBlocker::SetPole(double pole) noexcept
{
  b = pole;
  a0 = (1.0 + pole) / 2.0;
  a1 = -(1.0 + pole) / 2.0;
}

void AnalogStage::DcBlocker::Run(double* samples, std::size_t count) noexcept
{
  // Works on a local copy: the block may not alias the states, and the recursion stays in registers.
  DcBlocker local = *this;
  for (std::size_t i = 0; i < count; ++i)
    samples[i] = local.Step(samples[i]);
  x1 = local.x1;
  y1 = local.y1;
}

// ---- valve ----

void AnalogStage::ValveModel::Design() noexcept
{
  recordIndex = 0;
  record = GetAnalogValveTable().index[recordIndex];
  lowPassF = DcBlocker::PoleFor(record->cornerHz, valveRate);
  outputBlocker.SetPole(DcBlocker::PoleFor(10.0, valveRate));
  inputBias = 1.205726;
  outputOffset = 350.0;
  ratioNumerator = 100000.0;
  ratioDenominator = 820.0;
}

void AnalogStage::ValveModel::Clear() noexcept
{
  lowPassState = 0.0;
  output = 0.0;
  outputBlocker.Clear();
}

double AnalogStage::ValveModel::Step(double x) noexcept
{
  lowPassState = (1.0 - lowPassF) * (x + 1e-25) + lowPassF * lowPassState;
  const double plate = record->Lookup(lowPassState - inputBias);
  // The plate's swing around its quiescent voltage: supply minus the drop of the bias current.
  const double swing = ratioNumerator / ratioDenominator * inputBias - outputOffset + plate;
  output = outputBlocker.Step(swing);
  return output;
}

// ---- stage ----

AnalogStage::AnalogStage() : AnalogStage(DrawComponentOffset()) {}

AnalogStage::AnalogStage(double offset) : componentOffset(offset)
{
  // Designed for the default rate at once, so that a stage is usable before its first SetSampleRate.
  SetSampleRate(sampleRate);
}

void AnalogStage::SetSampleRate(int rate) noexcept
{
  if (rate <= 0)
    return;
  sampleRate = rate;
  shelfRate = rate;
  for (std::size_t s = 0; s < shelves.size(); ++s)
  {
    // A corner at or above the Nyquist frequency has no design at this rate (the formulas would give an
    // unstable filter): that shelf passes the signal unchanged.
    const double frequency = kShelves[s].cornerHz / shelfRate;
    if (frequency < 0.5)
      shelves[s].Setup(frequency, kShelves[s].gainDb, kShelves[s].slope);
    else
      shelves[s].SetPassThrough();
  }

  valve.Design();
  DesignLevel();
}

void AnalogStage::DesignLevel() noexcept
{
  designedDrive = drive;
  designedHeadroomDb = headroomDb;
  designedComponentOffset = componentOffset;
  const double corner = 80.0 * drive + 5.0 * componentOffset + 3.0;
  const double pole = DcBlocker::PoleFor(corner, sampleRate);
  dcBlocker1.SetPole(pole);
  dcBlocker2.SetPole(pole);
  levelGain = Decibels::lin(-0.5 * drive * headroomDb + headroomDb);
}

void AnalogStage::DesignLevelIfChanged() noexcept
{
  if (drive != designedDrive || headroomDb != designedHeadroomDb ||
      componentOffset != designedComponentOffset)
    DesignLevel();
}

void AnalogStage::Reset() noexcept
{
  dcBlocker1.Clear();
  dcBlocker2.Clear();
  valve.Clear();
  for (auto& shelf : shelves)
    shelf.Clear();
  noiseState = NoiseState{};
}

void AnalogStage::Process(double* samples, int count) noexcept
{
  if (samples == nullptr || count <= 0)
    return;
  DesignLevelIfChanged();
  const std::size_t n = static_cast<std::size_t>(count);
  const bool off = analogOff.load(std::memory_order_relaxed);
  const bool hiss = hissOn.load(std::memory_order_relaxed);
  const double gain = stageGain.load(std::memory_order_relaxed);

  if (mode == 0)
  {
    const std::array<AnalogStage*, 1> stage{this};
    const std::array<double*, 1> block{samples};
    const std::array<double, 1> gains{gain};
    if (off)
      hiss ? ProcessNormal<double, true, true>(stage, block, gains, 0, n)
           : ProcessNormal<double, true, false>(stage, block, gains, 0, n);
    else
      hiss ? ProcessNormal<double, false, true>(stage, block, gains, 0, n)
           : ProcessNormal<double, false, false>(stage, block, gains, 0, n);
    return;
  }

  // The recursive filters would keep a NaN or an infinity for ever, and carry an absurd value for
  // seconds: see GuardedSample.
  const double toHeadroom = 1.0 / levelGain;
  for (std::size_t i = 0; i < n; ++i)
    samples[i] = GuardedSample(samples[i]) * toHeadroom;

  dcBlocker1.Run(samples, n);

  switch (mode)
  {
  case 1:
    if (!off)
      Emphasis(samples, n);
    for (std::size_t i = 0; i < n; ++i)
    {
      double x = gain * samples[i];
      if (!off)
      {
        const double u = 0.5 * x + 0.5;
        const double v = u > 1.0 ? 1.0 : (u < -1.0 ? -1.0 : Curve(u));
        x = 2.0 * v - 1.0 + kShiftedCurveOffset;
      }
      samples[i] = x;
    }
    for (std::size_t i = 0; i < n; ++i)
      samples[i] *= kShiftedCurveGain;
    break;
  case 2:
    if (!off)
      Emphasis(samples, n);
    for (std::size_t i = 0; i < n; ++i)
    {
      double x = gain * samples[i];
      if (!off)
        x = valve.Step(5.0 * x) / -350.0;
      samples[i] = x;
    }
    break;
  default:
    break;
  }

  if (hiss)
    AddHiss(samples, n);

  dcBlocker2.Run(samples, n);

  for (std::size_t i = 0; i < n; ++i)
    samples[i] *= levelGain;

  if (!off)
    for (std::size_t i = 0; i < n; ++i)
    {
      const double half = samples[i] / 2.0;
      samples[i] = std::abs(half + 0.5) - std::abs(half - 0.5);
    }
}

// Mode 0's steps, each of which depends only on its own sample and its own filter's past, run as one pass:
// every sample goes through exactly the operations of the step-by-step form, in the same order, so the
// samples are the same, but the block is read and written once and the two blockers' recursions overlap.
template <typename V, bool kOff, bool kHiss>
void AnalogStage::ProcessNormal(const std::array<AnalogStage*, Lanes::kCount<V>>& stages,
                                const std::array<double*, Lanes::kCount<V>>& samples,
                                const std::array<double, Lanes::kCount<V>>& gains, std::size_t begin,
                                std::size_t count) noexcept
{
  NormalKernel<V, kOff, kHiss> kernel(stages, gains);
  for (std::size_t i = begin; i < count; ++i)
  {
    const V out =
        kernel.Step(Lanes::Each<V>([&](int lane) { return samples[static_cast<std::size_t>(lane)][i]; }));
    for (int lane = 0; lane < Lanes::kCount<V>; ++lane)
      samples[static_cast<std::size_t>(lane)][i] = Lanes::Lane(out, lane);
  }
  kernel.Save();
}

void AnalogStage::ProcessStereo(AnalogStage& left, AnalogStage& right, double* leftSamples,
                                double* rightSamples, int count) noexcept
{
#ifdef TARVIK_LANE_PAIR
  const bool off = left.analogOff.load(std::memory_order_relaxed);
  const bool hiss = left.hissOn.load(std::memory_order_relaxed);
  const bool paired = &left != &right && leftSamples != nullptr && rightSamples != nullptr &&
                      leftSamples != rightSamples && left.mode == 0 && right.mode == 0 &&
                      off == right.analogOff.load(std::memory_order_relaxed) &&
                      hiss == right.hissOn.load(std::memory_order_relaxed);
  if (paired && count > 0)
  {
    left.DesignLevelIfChanged();
    right.DesignLevelIfChanged();
    const std::size_t n = static_cast<std::size_t>(count);
    if (off)
      hiss ? ProcessNormalStereo<true, true>(left, right, leftSamples, rightSamples, n)
           : ProcessNormalStereo<true, false>(left, right, leftSamples, rightSamples, n);
    else
      hiss ? ProcessNormalStereo<false, true>(left, right, leftSamples, rightSamples, n)
           : ProcessNormalStereo<false, false>(left, right, leftSamples, rightSamples, n);
    return;
  }
#endif
  left.Process(leftSamples, count);
  if (&left != &right && leftSamples != rightSamples)
    right.Process(rightSamples, count);
}

#ifdef TARVIK_LANE_PAIR
// Two stages side by side, lane 0 the left one: two frames at a time in four lanes where the processor has
// AVX2, the frames left over (or all of them) in the two lanes of a LanePair.
template <bool kOff, bool kHiss>
void AnalogStage::ProcessNormalStereo(AnalogStage& left, AnalogStage& right, double* leftSamples,
                                      double* rightSamples, std::size_t count) noexcept
{
  const double leftGain = left.stageGain.load(std::memory_order_relaxed);
  const double rightGain = right.stageGain.load(std::memory_order_relaxed);
  std::size_t done = 0;
#ifdef TARVIK_LANE_QUAD
  if (kProcessorFeatures.avx2)
    done = analog_stage_lanes::FramePairs<kOff, kHiss>(left, right, leftGain, rightGain, leftSamples,
                                                       rightSamples, count);
#endif
  ProcessNormal<Lanes::LanePair, kOff, kHiss>({&left, &right}, {leftSamples, rightSamples},
                                              {leftGain, rightGain}, done, count);
}
#endif

void AnalogStage::Emphasis(double* samples, std::size_t count) noexcept
{
  shelves[0].Process(count, samples, 0);
  shelves[1].Process(count, samples, 0);
  for (std::size_t i = 0; i < count; ++i)
    samples[i] = Curve(samples[i]);
  shelves[2].Process(count, samples, 0);
  shelves[3].Process(count, samples, 0);
}

void AnalogStage::AddHiss(double* samples, std::size_t count) noexcept
{
  analog_stage_lanes::HissWords<double> words({this});
  for (std::size_t i = 0; i < count; ++i)
    samples[i] += words.Next() * hissLevel;
  words.Save({this});
}
