#include "tools/vst3host/SetupRefusal.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace tarvik::vst3host
{
namespace
{
// The rates a sound is commonly recorded or mixed at, in Hz, lowest first.
constexpr int kCommonRates[] = {8000,  11025, 16000,  22050,  32000,  44100,  48000,  64000,
                                88200, 96000, 176400, 192000, 352800, 384000, 705600, 768000};

// Whole rates from 1 Hz up to the largest a sound file's header holds: the ones a host may ever ask
// for. The bounds just outside are never asked; they stand for refused rates.
constexpr long long kBelowRates = 0;
constexpr long long kAboveRates = static_cast<long long>(INT_MAX) + 1;

bool Takes(IAudioProcessor& processor, ProcessSetup setup, long long rate)
{
  setup.sampleRate = static_cast<double>(rate);
  return processor.setupProcessing(setup) == kResultOk;
}

// Between a rate refused and one taken, the taken one next to a refused one: where the run of taken
// rates ends, as long as the plug-in takes every rate of it.
long long Edge(IAudioProcessor& processor, const ProcessSetup& setup, long long refused, long long taken)
{
  while (taken - refused > 1 || refused - taken > 1)
  {
    const long long middle = refused + (taken - refused) / 2;
    (Takes(processor, setup, middle) ? taken : refused) = middle;
  }
  return taken;
}

// 268435455 as "268,435,455".
std::string Grouped(long long number)
{
  std::string digits = std::to_string(number);
  for (auto at = static_cast<long long>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

std::string Hz(double rate)
{
  if (rate == std::floor(rate) && std::fabs(rate) < 1e15)
    return Grouped(static_cast<long long>(rate)) + " Hz";
  char text[32];
  std::snprintf(text, sizeof text, "%g Hz", rate);
  return text;
}

std::string ListOf(const std::vector<int>& rates)
{
  std::string text;
  for (std::size_t i = 0; i < rates.size(); ++i)
    text += (i == 0 ? "" : i + 1 == rates.size() ? " and " : ", ") + Hz(rates[i]);
  return text;
}

struct TakenRates
{
  // The common rates the plug-in takes.
  std::vector<int> common;
  // When the whole rates it takes look like one run (common ones in a row, and those halfway between
  // them too): the run's lowest and highest rate, found by bisection; 0 for rates apart.
  long long lowest = 0;
  long long highest = 0;
};

// The rates processor takes with the rest of setup as it is.
TakenRates FindTakenRates(IAudioProcessor& processor, const ProcessSetup& setup)
{
  TakenRates taken;
  std::size_t first = std::size(kCommonRates), last = 0;
  for (std::size_t i = 0; i < std::size(kCommonRates); ++i)
  {
    if (Takes(processor, setup, kCommonRates[i]))
    {
      taken.common.push_back(kCommonRates[i]);
      first = std::min(first, i);
      last = i;
    }
  }
  if (taken.common.empty() || last - first + 1 != taken.common.size())
    return taken;
  // A plug-in that takes only the common rates of a range must not be said to take the whole range.
  for (std::size_t i = first; i < last; ++i)
    if (!Takes(processor, setup, (kCommonRates[i] + kCommonRates[i + 1]) / 2))
      return taken;
  taken.lowest =
      Edge(processor, setup, first == 0 ? kBelowRates : kCommonRates[first - 1], kCommonRates[first]);
  taken.highest =
      Edge(processor, setup, last + 1 == std::size(kCommonRates) ? kAboveRates : kCommonRates[last + 1],
           kCommonRates[last]);
  return taken;
}
} // namespace

std::string WhySetupRefused(IAudioProcessor& processor, const ProcessSetup& setup)
{
  const std::string setupText =
      "(" + Hz(setup.sampleRate) + ", " + (setup.symbolicSampleSize == kSample64 ? "64" : "32") +
      "-bit samples, blocks of up to " + Grouped(setup.maxSamplesPerBlock) + " frames)";
  ProcessSetup again = setup;
  if (processor.setupProcessing(again) == kResultOk)
    return "refused the processing set-up " + setupText + ", then took it when asked again";
  const TakenRates taken = FindTakenRates(processor, setup);
  if (taken.common.empty())
    return "refused the processing set-up " + setupText + ", and at every common rate too: not for its rate";
  // A rate refused within the run found around it shows that the run has gaps the bisection missed.
  const bool run = taken.lowest > 0 && (setup.sampleRate < static_cast<double>(taken.lowest) ||
                                        setup.sampleRate > static_cast<double>(taken.highest));
  if (run && taken.lowest == taken.highest)
    return "refuses a rate of " + Hz(setup.sampleRate) + ": it takes only " +
           Hz(static_cast<double>(taken.lowest));
  if (run)
    return "refuses a rate of " + Hz(setup.sampleRate) + ": it takes " + Grouped(taken.lowest) + " to " +
           Hz(static_cast<double>(taken.highest));
  return "refuses a rate of " + Hz(setup.sampleRate) + ": of the common rates it takes " +
         ListOf(taken.common);
}
} // namespace tarvik::vst3host
