// Every engine object clears the same way: after Reset it behaves exactly as a freshly set-up object, as
// if its input had been silent forever, whatever it heard before.
#include "tests/engine/EngineObjectCases.h"

#include <gtest/gtest.h>

namespace
{
using namespace engine_cases;

template <typename Case> class Lifecycle : public testing::Test
{
};

TYPED_TEST_SUITE(Lifecycle, Cases, CaseNames);

TYPED_TEST(Lifecycle, ResetEqualsAFreshObject)
{
  using Case = TypeParam;
  const Stereo probe = Noise(2, 0.2, kRate / 2);
  for (double historyLevel : {0.01, 0.5, 3.0})
  {
    auto fresh = Case::Make();
    const std::vector<double> expected = Case::Run(*fresh, probe);
    ASSERT_FALSE(expected.empty());

    auto used = Case::Make();
    Case::Run(*used, Noise(1, historyLevel, kRate));
    auto kept = Case::Make();
    Case::Run(*kept, Noise(1, historyLevel, kRate));
    EXPECT_NE(Case::Run(*kept, probe), expected) << "the history leaves a trace unless cleared";

    used->Reset();
    EXPECT_EQ(Case::Run(*used, probe), expected) << "after a history at " << historyLevel;
  }
}
} // namespace
