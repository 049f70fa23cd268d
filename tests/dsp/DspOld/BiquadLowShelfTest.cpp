/*
 * Tests the one-stage low shelf, BiquadLowShelf<1>. Its coefficients are checked against
 * CookbookLowShelf, its shelf gains at 0 Hz and Nyquist, and its in-place Process against a
 * settled sine response. Further tests cover a 0 dB shelf passing noise unchanged, a construction
 * state of one stage with zero history, and copies and assignments that carry their own stage and
 * history. The design and the runner read the same stage record, so Setup must precede Process for
 * the output to follow the design.
 */
#include "dsp/DspOld/BiquadLowShelf.h"

#include "tests/dsp/DspOld/CascadeTestSupport.h"
#include "tests/support/ParamPrinting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <vector>

namespace
{

using DspOldTest::Coefficients;
using DspOldTest::CookbookLowShelf;
using DspOldTest::SectionResponse;

struct ShelfCase
{
  double frequency;
  double gainDb;
  double slope;
};

void PrintTo(const ShelfCase& c, std::ostream* os)
{
  *os << "f " << c.frequency << ", " << c.gainDb << " dB, slope " << c.slope;
}

const ShelfCase kShelfCases[] = {
    {120.0 / 44100.0, 10.0, 1.4},
    {850.0 / 44100.0, 6.0, 0.4},
    {120.0 / 96000.0, -10.0, 1.4},
    {850.0 / 22050.0, -6.0, 0.4},
    {0.1, 0.0, 1.0},
    {0.25, 12.0, 1.0},
    {0.45, -24.0, 0.7},
    {1000.0 / 48000.0, 3.0, 0.1},
};

class BiquadLsDesign : public testing::TestWithParam<ShelfCase>
{
};

TEST_P(BiquadLsDesign, MatchesTheCookbookAndItsShelfGains)
{
  const ShelfCase c = GetParam();
  DspOld::BiquadLowShelf<1> shelf;
  shelf.Setup(c.frequency, c.gainDb, c.slope);

  const Coefficients want = CookbookLowShelf(c.frequency, c.gainDb, c.slope);
  const Coefficients got = DspOldTest::CurrentSet(shelf.GetStages()[0]);
  // The denominator terms get an absolute bound; the numerator terms, which scale with the gain,
  // get a relative bound plus a floor for values near zero.
  const double tol = 1e-12;
  EXPECT_NEAR(got.a1, want.a1, tol);
  EXPECT_NEAR(got.a2, want.a2, tol);
  EXPECT_NEAR(got.b0, want.b0, tol * std::abs(want.b0) + tol);
  EXPECT_NEAR(got.b1, want.b1, tol * std::abs(want.b1) + tol);
  EXPECT_NEAR(got.b2, want.b2, tol * std::abs(want.b2) + tol);

  // The shelf's gain is A^2 (gainDb) at 0 Hz and 1 at the Nyquist frequency.
  const double dcGain = std::pow(10.0, c.gainDb / 20.0);
  // The bound is relative because the gain spans about 0.063 at -24 dB to 3.98 at 12 dB.
  EXPECT_NEAR(std::abs(shelf.Response(0.0)), dcGain, 1e-9 * dcGain);
  EXPECT_NEAR(std::abs(shelf.Response(std::numbers::pi)), 1.0, 1e-9);
  EXPECT_NEAR(std::abs(SectionResponse(want, 0.0)), dcGain, 1e-9 * dcGain);

  // The previous set, used only by the two-channel runner, is left alone by the design.
  const DspOld::CascadeStage& s = shelf.GetStages()[0];
  // A default-constructed stage starts with a zero previous set, and Setup must leave it that way.
  EXPECT_EQ(s.prevA1, 0.0);
  EXPECT_EQ(s.prevA2, 0.0);
  EXPECT_EQ(s.prevB0, 0.0);
  EXPECT_EQ(s.prevB1, 0.0);
  EXPECT_EQ(s.prevB2, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Shelves, BiquadLsDesign, testing::ValuesIn(kShelfCases), tarvik::test::PrintedName());

// Runs a sine through the filter and compares the settled output with |H| sin(wn + arg H), H taken from
// the cookbook's own coefficients: this checks the runner's recursion and signs as well as the design.
TEST(BiquadLowShelf, SettledSineFollowsTheCookbookResponse)
{
  struct SineCase
  {
    ShelfCase shelf;
    double w;
  };
  // The cases cover a tone below the 120 Hz corner (60 Hz), one well above it (5000 Hz), one at
  // the corner itself, and one near Nyquist (2.9 rad).
  const SineCase cases[] = {
      {{120.0 / 44100.0, 10.0, 1.4}, 2.0 * std::numbers::pi * 60.0 / 44100.0},
      {{120.0 / 44100.0, 10.0, 1.4}, 2.0 * std::numbers::pi * 5000.0 / 44100.0},
      {{850.0 / 44100.0, -6.0, 0.4}, 2.0 * std::numbers::pi * 850.0 / 44100.0},
      {{0.2, 12.0, 1.0}, 2.9},
  };
  for (const SineCase& c : cases)
  {
    SCOPED_TRACE(c.w);
    DspOld::BiquadLowShelf<1> shelf;
    shelf.Setup(c.shelf.frequency, c.shelf.gainDb, c.shelf.slope);
    const std::complex<double> h =
        SectionResponse(CookbookLowShelf(c.shelf.frequency, c.shelf.gainDb, c.shelf.slope), c.w);

    // 40000 samples let the start-up transient decay so only the steady state is compared, over
    // the last 500 samples.
    const int n = 40000;
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i)
      x[i] = std::sin(c.w * i);
    // Process overwrites x with the filtered signal.
    shelf.Process(n, x.data(), 0);
    for (int i = n - 500; i < n; ++i)
      ASSERT_NEAR(x[i], std::abs(h) * std::sin(c.w * i + std::arg(h)), 1e-9) << i;
  }
}

TEST(BiquadLowShelf, ZeroGainIsAWire)
{
  for (const double frequency : {120.0 / 44100.0, 0.05, 0.3})
  {
    DspOld::BiquadLowShelf<1> shelf;
    shelf.Setup(frequency, 0.0, 0.8);
    const DspOld::CascadeStage& s = shelf.GetStages()[0];
    // The stage stores its denominator terms negated, so b1 = -a1 and b2 = -a2 make the numerator
    // equal the denominator, giving H = 1 at every frequency.
    EXPECT_NEAR(s.b0, 1.0, 1e-15);
    EXPECT_NEAR(s.b1, -s.a1, 1e-15);
    EXPECT_NEAR(s.b2, -s.a2, 1e-15);

    // Seeded noise, so the check is reproducible and exercises every frequency at once.
    std::vector<double> x = tarvik::test::UniformNoise(2000, 7);
    const std::vector<double> in = x;
    shelf.Process(x.size(), x.data(), 0);
    for (std::size_t i = 0; i < x.size(); ++i)
      ASSERT_NEAR(x[i], in[i], 1e-12) << i;
  }
}

TEST(BiquadLowShelf, ConstructionLeavesOneSilentStage)
{
  DspOld::BiquadLowShelf<1> shelf;
  EXPECT_EQ(shelf.GetNumStages(), 1);
  EXPECT_EQ(shelf.GetCapacity(), 1);
  EXPECT_EQ(shelf.GetNumChannels(), 1);
  // Design and runner see one shared stage record.
  EXPECT_EQ(static_cast<DspOld::BiquadLs&>(shelf).GetStages(),
            static_cast<DspOld::CascadeFilter&>(shelf).GetStages());
  const DspOld::CascadeHistory& h = shelf.GetStates()[0];
  EXPECT_EQ(h.h0, 0.0);
  EXPECT_EQ(h.h1, 0.0);
  EXPECT_EQ(h.h2, 0.0);
  EXPECT_EQ(h.h3, 0.0);
}

TEST(BiquadLowShelf, CopyOwnsItsStageAndHistory)
{
  DspOld::BiquadLowShelf<1> original;
  original.Setup(120.0 / 44100.0, 10.0, 1.4);
  // Warm-up fills the history with nonzero values, so the copy below has real state to carry over.
  std::vector<double> warm = tarvik::test::UniformNoise(300, 3);
  original.Process(warm.size(), warm.data(), 0);

  DspOld::BiquadLowShelf<1> copy(original);
  // Distinct pointers show that the copy holds its own stage and history storage rather than
  // sharing the original's.
  EXPECT_NE(copy.GetStages(), original.GetStages());
  EXPECT_NE(copy.GetStates(), original.GetStates());

  // Both continue the same way from the same past.
  std::vector<double> a = tarvik::test::UniformNoise(500, 4);
  std::vector<double> b = a;
  original.Process(a.size(), a.data(), 0);
  copy.Process(b.size(), b.data(), 0);
  // Bit-identical output shows that the copy took over the original's history exactly.
  EXPECT_EQ(a, b);

  // Redesigning and running the copy leaves the original untouched.
  DspOld::BiquadLowShelf<1> assigned;
  // The assignment is taken before the copy is redesigned. Equal d and e afterwards show two
  // things: assignment copies state, and the copy's Setup and Process never reach the original.
  assigned = original;
  copy.Setup(850.0 / 44100.0, -6.0, 0.4);
  std::vector<double> c = tarvik::test::UniformNoise(500, 5);
  copy.Process(c.size(), c.data(), 0);
  std::vector<double> d = tarvik::test::UniformNoise(500, 6);
  std::vector<double> e = d;
  original.Process(d.size(), d.data(), 0);
  assigned.Process(e.size(), e.data(), 0);
  EXPECT_EQ(d, e);
}

} // namespace
