// Whatever the parameters, a design built into a cascade has finite coefficients: parameters that
// describe no filter give a wire. These sweeps run every prototype through the maps where rounding
// used to let 0/0 reach the cascade's gain.

#include "dsp/DspOld/AnalogPrototypes.h"
#include "dsp/DspOld/BilinearTransforms.h"
#include "dsp/DspOld/CascadeLayout.h"

#include "tests/dsp/DspOld/CascadeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

constexpr int kMaxOrder = 16;
constexpr double kRate = 44100.0;

enum class Map
{
  kLowPass,
  kHighPass,
  kBandPass,
};

const char* NameOf(Map map)
{
  switch (map)
  {
  case Map::kLowPass:
    return "low-pass map";
  case Map::kHighPass:
    return "high-pass map";
  case Map::kBandPass:
    return "band-pass map";
  }
  return "?";
}

DspOld::DesignParams Params(int order, double cutoff, double rippleDb, double gainDb)
{
  return {.order = order,
          .sampleRate = kRate,
          .cutoffFrequency = cutoff,
          .rippleDb = rippleDb,
          .stopDb = 40.0,
          .centerFrequency = cutoff,
          .widthFrequency = 0.05,
          .gainDb = gainDb};
}

// The cascade a design of Design gives through map.
template <class Design> class Built
{
public:
  Built(const DspOld::DesignParams& params, Map map)
  {
    prototype.Design(params);
    DspOld::BandEdges edges;
    if (map == Map::kLowPass)
      DspOld::BilinearLowPass(params, digital, prototype);
    else if (map == Map::kHighPass)
      DspOld::BilinearHighPass(params, digital, prototype);
    else
      DspOld::BilinearBandPass(edges, params, digital, prototype);
    DspOld::SetLayout(filter, digital);
  }

  // The first stage whose coefficients are not all finite, or -1.
  int FirstNonFiniteStage() const
  {
    for (int k = 0; k < filter.GetNumStages(); ++k)
    {
      const DspOld::CascadeStage& s = filter.GetStages()[k];
      for (const double c : {s.a1, s.a2, s.b0, s.b1, s.b2})
        if (!std::isfinite(c))
          return k;
    }
    return -1;
  }

  DspOld::AnalogPrototype<Design, kMaxOrder> prototype;
  DspOld::PoleZeroLayoutSpace<2 * kMaxOrder> digital;
  DspOldTest::MultiStageFilter<kMaxOrder, 1> filter;
};

std::string Where(const std::string& design, int order, double cutoff, Map map)
{
  return std::string(design) + ", order " + std::to_string(order) + ", " + std::to_string(cutoff) + " Hz, " +
         NameOf(map);
}

// A Chebyshev II shelf whose gain is -2 x its ripple is flat; its roots would sit on the imaginary axis,
// and every map put each pole on its zero on the unit circle (the high-pass map right on the normal
// frequency, where the gain came out 0/0). It is a wire, in every order and through every map.
TEST(FlatChebyshevIIShelf, IsAWireThroughEveryMap)
{
  struct Flat
  {
    double rippleDb;
    double gainDb;
  };
  for (const Flat flat : {Flat{0.0, 0.0}, Flat{3.0, -6.0}, Flat{0.5, -1.0}, Flat{12.0, -24.0}})
    for (int order = 1; order <= kMaxOrder; ++order)
      for (const double cutoff : {50.0, 200.0, 1000.0, 5000.0, 12000.0})
        for (const Map map : {Map::kLowPass, Map::kHighPass, Map::kBandPass})
        {
          const Built<DspOld::ChebyshevIILowShelf> built(Params(order, cutoff, flat.rippleDb, flat.gainDb), map);
          const std::string where = Where("ripple " + std::to_string(flat.rippleDb), order, cutoff, map);
          ASSERT_EQ(built.FirstNonFiniteStage(), -1) << where;
          for (const double w : {0.0, 0.01, 0.5, 2.0, 3.1})
            EXPECT_NEAR(std::abs(built.filter.Response(w)), 1.0, 1e-12) << where << ", w " << w;
        }
}

// Below about 0.006 Hz at 44.1 kHz the stages' sums at the normal frequency cancel to rounding noise, and
// their ratio could come out 0/0.
template <class Design> void ExpectFiniteAtTinyCutoffs(const char* name, double rippleDb, double gainDb)
{
  for (int order = 1; order <= kMaxOrder; ++order)
    for (const double cutoff : {0.006, 0.004, 0.002, 0.001, 1e-4})
      for (const Map map : {Map::kLowPass, Map::kHighPass})
      {
        const Built<Design> built(Params(order, cutoff, rippleDb, gainDb), map);
        ASSERT_EQ(built.FirstNonFiniteStage(), -1) << Where(name, order, cutoff, map);
        EXPECT_TRUE(std::isfinite(std::abs(built.filter.Response(1.0)))) << Where(name, order, cutoff, map);
      }
}

TEST(TinyCutoffs, GiveFiniteCoefficientsInEveryDesign)
{
  ExpectFiniteAtTinyCutoffs<DspOld::ButterworthLowPass>("Butterworth", 0.0, 0.0);
  ExpectFiniteAtTinyCutoffs<DspOld::ButterworthLowShelf>("Butterworth shelf", 0.0, 6.0);
  ExpectFiniteAtTinyCutoffs<DspOld::ChebyshevILowPass>("Chebyshev I", 1.0, 0.0);
  ExpectFiniteAtTinyCutoffs<DspOld::ChebyshevILowShelf>("Chebyshev I shelf", 1.0, 6.0);
  ExpectFiniteAtTinyCutoffs<DspOld::ChebyshevIILowPass>("Chebyshev II", 1.0, 0.0);
  ExpectFiniteAtTinyCutoffs<DspOld::ChebyshevIILowShelf>("Chebyshev II shelf", 3.0, 6.0);
  ExpectFiniteAtTinyCutoffs<DspOld::ChebyshevIILowShelf>("Chebyshev II cut", 3.0, -9.0);
}

} // namespace
