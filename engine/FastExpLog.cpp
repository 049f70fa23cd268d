#include "engine/FastExpLog.h"

namespace FastExpLog
{
namespace
{
Tables Build() noexcept
{
  Tables t{};
  for (int j = 0; j < (1 << Tables::kExpBits); ++j)
    t.expScale[j] = std::exp2(static_cast<double>(j) / (1 << Tables::kExpBits));
  constexpr int kIntervals = 1 << Tables::kLogBits;
  for (int i = 0; i < kIntervals; ++i)
  {
    const double centre = 1.0 + (i + 0.5) / kIntervals;
    t.logInverse[i] = 1.0 / centre;
    t.logOfCentre[i] = static_cast<double>(-std::log(static_cast<long double>(t.logInverse[i])));
  }
  return t;
}
} // namespace

const Tables& GetTables() noexcept
{
  static const Tables tables = Build();
  return tables;
}

namespace
{
// Built while the program loads, so that the audio thread never runs the first-use initialisation.
[[maybe_unused]] const Tables& builtAtLoad = GetTables();
} // namespace
} // namespace FastExpLog
