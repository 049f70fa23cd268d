/*
 * Checks the valve table's records against fixed values and layout rules, and its lookup's
 * interpolation and end handling. It then checks the stage's valve model step by step against
 * ValveReference, and modes 1 and 2 end to end against RunShelvedMode. RunShelvedMode is a
 * sample-by-sample reference built from the blockers, cookbook low shelves, the curve and that
 * valve. Rates too low for the shelves, where they become wires, are also covered.
 */
#include "engine/AnalogStage.h"
#include "engine/AnalogStageValveTable.h"

#include "tests/dsp/DspOld/CascadeTestSupport.h"
#include "tests/engine/AnalogStageReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <ostream>
#include <random>
#include <vector>

namespace
{

namespace Ref = AnalogStageReference;

const AnalogValveTable& Table()
{
  return GetAnalogValveTable();
}

// ---- the table ----

TEST(AnalogValveTable, HoldsTheMeasuredRows)
{
  struct Row
  {
    int record;
    float low, high, cornerHz, first, middle, last;
  };
  // Records 0, 1 and 12 are spot-checked at data indices 0, 1000 and 2000.
  const Row rows[] = {
      {0, -5.0f, 5.0f, 16264.86328125f, 338.496826171875f, 133.59596252441406f, 106.65428924560547f},
      {1, -5.0f, 5.0f, 4424.04296875f, 338.496826171875f, 142.27621459960938f, 118.52923583984375f},
      {12, -42.0f, 42.0f, 19834.86328125f, 380.27667236328125f, 150.06304931640625f, 146.0067901611328f},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.record);
    const AnalogValveRecord& r = *Table().index[row.record];
    EXPECT_EQ(r.low, row.low);
    EXPECT_EQ(r.high, row.high);
    EXPECT_EQ(r.cornerHz, row.cornerHz);
    EXPECT_EQ(r.data[0], row.first);
    EXPECT_EQ(r.data[1000], row.middle);
    EXPECT_EQ(r.data[2000], row.last);
  }
}

TEST(AnalogValveTable, EveryRecordIsAFallingCurveInTheFixedLayout)
{
  for (int k = 0; k < AnalogValveTable::kRecords; ++k)
  {
    SCOPED_TRACE(k);
    const AnalogValveRecord& r = *Table().index[k];
    // The index must point into the records array in order, each record holding 2001 points.
    EXPECT_EQ(&r, &Table().records[k]);
    EXPECT_EQ(r.count, 2001);
    if (k < 12)
    {
      EXPECT_EQ(r.low, -5.0f);
      EXPECT_EQ(r.high, 5.0f);
      EXPECT_EQ(r.stepsPerUnit, 200.0f);
    }
    else
    {
      EXPECT_EQ(r.low, -42.0f);
      EXPECT_EQ(r.high, 42.0f);
      EXPECT_EQ(r.stepsPerUnit, 23.809499740600586f);
    }
    // 2000 steps span the range: 2000 / 10 = 200 for -5..5, and 2000 / 84 ≈ 23.8095 for -42..42.
    EXPECT_NEAR(r.stepsPerUnit, 2000.0 / (double(r.high) - r.low), 1e-4);
    for (int i = 1; i < r.count; ++i)
      ASSERT_LT(r.data[i], r.data[i - 1]) << i;
    EXPECT_GT(r.data[r.count - 1], 0.0f);
    if (k % 2 == 1)
    {
      // A pair shares its valve: same cut-off voltage, the second corner about 3.7 times lower.
      const AnalogValveRecord& first = *Table().index[k - 1];
      EXPECT_EQ(r.data[0], first.data[0]);
      EXPECT_NEAR(first.cornerHz / r.cornerHz, 3.7, 0.1);
    }
  }
}

struct LookupCase
{
  const char* name;
  double p; // position in steps from the low end
};

TEST(AnalogValveTable, LookupInterpolatesAndHoldsItsEnds)
{
  for (const int k : {0, 12})
  {
    SCOPED_TRACE(k);
    const AnalogValveRecord& r = *Table().index[k];
    // Maps a position in steps back to an input: for record 0, p = 1000 gives -5 + 1000 / 200 = 0.
    const auto at = [&](double p) { return double(r.low) + p / double(r.stepsPerUnit); };
    const double d0 = r.data[0], d1 = r.data[1], dLast = r.data[2000];

    EXPECT_NEAR(r.Lookup(at(0.0)), d0, 1e-9);
    EXPECT_NEAR(r.Lookup(at(2000.0)), dLast, 1e-9);
    // Past either end the lookup holds the end value exactly; NaN yields the first value.
    EXPECT_EQ(r.Lookup(at(2000.5)), dLast);
    EXPECT_EQ(r.Lookup(1e300), dLast);
    EXPECT_EQ(r.Lookup(std::numeric_limits<double>::infinity()), dLast);
    EXPECT_EQ(r.Lookup(at(-1.5)), d0);
    EXPECT_EQ(r.Lookup(-1e300), d0);
    EXPECT_EQ(r.Lookup(std::numeric_limits<double>::quiet_NaN()), d0);
    // Within one step below the low end the index truncates to 0: the first segment extends a little.
    EXPECT_NEAR(r.Lookup(at(-0.5)), 1.5 * d0 - 0.5 * d1, 1e-9);
    for (const double p : {0.25, 999.5, 1234.75, 1999.9})
    {
      const int i = int(p);
      const double frac = p - i;
      // For example, p = 999.5 gives the midpoint of data[999] and data[1000].
      EXPECT_NEAR(r.Lookup(at(p)), (1.0 - frac) * r.data[i] + frac * r.data[i + 1], 1e-9) << p;
    }
  }
}

// ---- the valve model ----

struct ValveReference
{
  const AnalogValveRecord& record = *GetAnalogValveTable().index[0];
  // Fixed at 44100 Hz: the low-pass pole comes from record 0's corner, and the output blocker from
  // 10 Hz.
  double f = Ref::Pole(16264.86328125, 44100);
  double l = 0.0;
  Ref::Blocker blocker{Ref::Pole(10.0, 44100)};

  double operator()(double x)
  {
    l = (1.0 - f) * x + f * l;
    // Step position in record 0 (low -5, 200 steps per unit): l = 1.205726 gives p = 1000, the
    // middle of the table.
    const double p = (l - 1.205726 - (-5.0)) * 200.0;
    double plate;
    if (p <= -1.0)
      plate = record.data[0];
    else if (p >= 2000.0)
      plate = record.data[2000];
    else
    {
      // For p in (-1, 0), trunc gives 0, so the first segment is extended, as the lookup test
      // expects.
      const int i = int(std::trunc(p));
      plate = record.data[i] + (p - i) * (double(record.data[i + 1]) - record.data[i]);
    }
    // 100000 / 820 * 1.205726 - 350 is about -202.96. This is added to the plate value, and the 10
    // Hz blocker removes what stays constant.
    return blocker(100000.0 / 820.0 * 1.205726 - 350.0 + plate);
  }
};

TEST(AnalogStageValve, IsDesignedForItsOwnRateAndFollowsItsCurve)
{
  AnalogStage stage(0.0);
  stage.SetSampleRate(48000);
  // The stage runs at 48000 Hz, yet the valve's constants must still be those designed for 44100
  // Hz.
  const AnalogStage::ValveModel& valve = stage.valve;
  EXPECT_EQ(valve.recordIndex, 0);
  EXPECT_EQ(valve.valveRate, 44100);
  EXPECT_NEAR(valve.lowPassF, Ref::Pole(16264.86328125, 44100), 1e-15);
  EXPECT_NEAR(valve.outputBlocker.b, Ref::Pole(10.0, 44100), 1e-15);
  EXPECT_EQ(valve.inputBias, 1.205726);
  EXPECT_EQ(valve.outputOffset, 350.0);
  EXPECT_EQ(valve.ratioNumerator, 100000.0);
  EXPECT_EQ(valve.ratioDenominator, 820.0);

  AnalogStage::ValveModel model = stage.valve;
  ValveReference reference;
  std::mt19937 gen(3);
  // Inputs from -8 to 8 reach both held ends: x = 8 gives p near (8 - 1.2 + 5) * 200 ≈ 2359, and x
  // = -8 gives p below -1.
  std::uniform_real_distribution<double> input(-8.0, 8.0);
  for (int i = 0; i < 3000; ++i)
  {
    const double x = input(gen);
    ASSERT_NEAR(model.Step(x), reference(x), 1e-9) << i;
  }
}

// ---- modes 1 and 2 end to end ----

struct Shelf
{
  // A direct-form biquad that adds the feedback terms a1 y1 + a2 y2. The wire's coefficients make
  // y equal x.
  explicit Shelf(const DspOldTest::Coefficients& coefficients) : c(coefficients) {}
  double operator()(double x)
  {
    const double y = c.b0 * x + c.b1 * x1 + c.b2 * x2 + c.a1 * y1 + c.a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
  DspOldTest::Coefficients c;
  double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
};

// A shelf whose corner lies at or above the Nyquist frequency has no design at the rate: it is a wire.
DspOldTest::Coefficients ShelfAt(double cornerHz, int rate, double gainDb, double slope)
{
  // 850 Hz at 1700 Hz gives exactly 0.5, which makes a wire; at 1701 Hz the ratio is about 0.4997
  // and a shelf is designed.
  if (cornerHz / rate >= 0.5)
    return {0.0, 0.0, 1.0, 0.0, 0.0};
  return DspOldTest::CookbookLowShelf(cornerHz / rate, gainDb, slope);
}

std::vector<double> RunShelvedMode(int mode, int rate, double offset, double gain, bool analogOff,
                                   std::vector<double> x)
{
  const double level = Ref::LevelGain(18.0, 0.0);
  const double pole = Ref::Pole(Ref::ComponentCorner(offset), rate);
  Ref::Blocker first(pole), second(pole);
  // Each boost before the curve has a matching cut after it, at the same corner and slope with the
  // opposite gain.
  Shelf boostLow(ShelfAt(120.0, rate, 10.0, 1.4));
  Shelf boostMid(ShelfAt(850.0, rate, 6.0, 0.4));
  Shelf cutLow(ShelfAt(120.0, rate, -10.0, 1.4));
  Shelf cutMid(ShelfAt(850.0, rate, -6.0, 0.4));
  ValveReference valve;
  for (double& v : x)
  {
    double s = first(v / level);
    // Analog off skips the shelves and the curve; the stage gain still applies.
    if (!analogOff)
      s = cutMid(cutLow(Ref::Curve(boostMid(boostLow(s)))));
    s *= gain;
    if (mode == 1)
    {
      if (!analogOff)
      {
        // Mode 1 shifts s into u = 0.5 s + 0.5 and clamps beyond ±1, or else bends u through the
        // curve. It maps back as 2c - 1 plus a fixed offset, and the scale 1.25458 applies even
        // with analog off.
        const double u = 0.5 * s + 0.5;
        const double c = u > 1.0 ? 1.0 : (u < -1.0 ? -1.0 : Ref::Curve(u));
        s = 2.0 * c - 1.0 + 0.07576568547998053;
      }
      s *= 1.25458;
    }
    else if (!analogOff)
      s = valve(5.0 * s) / -350.0;
    s = second(s) * level;
    v = analogOff ? s : Ref::HardClip(s);
  }
  return x;
}

struct ShelvedCase
{
  int mode;
  int rate;
  double amplitude;
  double hz;
  double gain;
  // Defaults to false, so the cases only name it when it is true.
  bool analogOff = false;
};

void PrintTo(const ShelvedCase& c, std::ostream* os)
{
  *os << "mode " << c.mode << ", " << c.rate << " Hz, " << c.amplitude << " at " << c.hz << " Hz, gain "
      << c.gain << (c.analogOff ? ", analog off" : "");
}

class AnalogStageShelvedModes : public testing::TestWithParam<ShelvedCase>
{
};

TEST_P(AnalogStageShelvedModes, MatchTheirShelvesCurveAndValve)
{
  const ShelvedCase c = GetParam();
  AnalogStage stage(-0.05);
  stage.mode = c.mode;
  stage.hissOn = false;
  stage.stageGain = c.gain;
  stage.analogOff = c.analogOff;
  stage.SetSampleRate(c.rate);
  const std::vector<double> input = Ref::Sine(12000, c.amplitude, c.hz, c.rate);
  const std::vector<double> want = RunShelvedMode(c.mode, c.rate, -0.05, c.gain, c.analogOff, input);
  std::vector<double> got = input;
  stage.Process(got.data(), int(got.size()));
  for (std::size_t i = 0; i < got.size(); ++i)
    ASSERT_NEAR(got[i], want[i], 1e-9) << i;
}

// The last six cases cover rates that hold both shelf corners, only the 120 Hz one, or neither, as
// the comment inside states.
INSTANTIATE_TEST_SUITE_P(
    Signals, AnalogStageShelvedModes,
    testing::Values(ShelvedCase{1, 44100, 0.5, 100.0, 1.0}, ShelvedCase{1, 48000, 6.0, 1000.0, 1.0},
                    ShelvedCase{1, 44100, 2.0, 3000.0, 3.0}, ShelvedCase{2, 44100, 0.5, 100.0, 1.0},
                    ShelvedCase{2, 96000, 5.0, 800.0, 1.0}, ShelvedCase{2, 44100, 1.0, 5000.0, 4.0},
                    ShelvedCase{1, 44100, 3.0, 200.0, 1.0, true},
                    ShelvedCase{2, 48000, 3.0, 200.0, 2.0, true},
                    // Rates that hold one shelf pair's corner, or none: 850 Hz needs more than 1700 Hz,
                    // 120 Hz more than 240 Hz.
                    ShelvedCase{1, 1701, 2.0, 300.0, 1.0}, ShelvedCase{1, 1700, 2.0, 300.0, 1.0},
                    ShelvedCase{2, 1000, 2.0, 100.0, 1.0}, ShelvedCase{1, 241, 2.0, 50.0, 1.0},
                    ShelvedCase{2, 240, 2.0, 50.0, 1.0}, ShelvedCase{1, 100, 2.0, 10.0, 2.0}));

// At rates too low for the emphasis shelves the shelved modes once turned to NaN, and the blockers they
// share with mode 0 carried it there until the next reset. Every mode stays finite, whatever mode ran
// before it.
TEST(AnalogStage, EveryModeStaysFiniteAtRatesTooLowForTheShelves)
{
  // All these rates are at or below 1700 Hz, so at least the 850 Hz shelves are wires. The tone
  // sits at 0.3 of the rate, below Nyquist.
  for (const int rate : {1, 7, 239, 240, 1000, 1699, 1700})
  {
    for (const int shelvedMode : {1, 2})
    {
      SCOPED_TRACE(testing::Message() << rate << " Hz after mode " << shelvedMode);
      AnalogStage stage(0.0);
      stage.SetSampleRate(rate);
      // One stage runs shelved, then 0, then shelved again, so any state left by one mode reaches
      // the next. The blockers' outputs are checked as well as the samples.
      for (const int mode : {shelvedMode, 0, shelvedMode})
      {
        stage.mode = mode;
        std::vector<double> x = Ref::Sine(4000, 3.0, 0.3 * rate, rate);
        stage.Process(x.data(), int(x.size()));
        for (std::size_t i = 0; i < x.size(); ++i)
          ASSERT_TRUE(std::isfinite(x[i])) << "mode " << mode << ", sample " << i;
        ASSERT_TRUE(std::isfinite(stage.dcBlocker1.y1) && std::isfinite(stage.dcBlocker2.y1)) << mode;
      }
    }
  }
}

TEST(AnalogStage, ShelvedModesRestAtSilence)
{
  for (const int mode : {1, 2})
  {
    AnalogStage stage(0.0);
    stage.mode = mode;
    stage.hissOn = false;
    std::vector<double> x(8 * 44100, 0.0);
    stage.Process(x.data(), int(x.size()));
    // After 8 s of silence the output must be near 0. The second blocker has to remove any
    // constant a shelved mode makes on silence, such as mode 1's 2c(0.5) - 1 plus its offset.
    EXPECT_LT(std::abs(x.back()), 1e-6) << mode;
  }
}

} // namespace
