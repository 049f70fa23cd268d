// What the host says of a processing set-up a plug-in refused, found by asking the plug-in again: the
// rates it takes as one run or as the common rates apart, or that the rate is not the cause. Plug-ins
// that take rates of every kind stand in for the bundles a user may load.

#include "tools/vst3host/SetupRefusal.h"
#include "tools/vst3host/HostObjects.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <utility>

namespace
{
using namespace Steinberg;
using namespace Steinberg::Vst;
using tarvik::vst3host::HostObject;
using tarvik::vst3host::WhySetupRefused;

// A processor that takes the set-ups at the rates takes says it takes, and notes whatever else a host
// changed in them.
struct Processor : HostObject<IAudioProcessor>
{
  Processor(std::function<bool(long long)> t, const ProcessSetup& s) : takes(std::move(t)), refused(s) {}

  tresult PLUGIN_API setupProcessing(ProcessSetup& setup) override
  {
    const double rate = setup.sampleRate;
    if (setup.processMode != refused.processMode || setup.symbolicSampleSize != refused.symbolicSampleSize ||
        setup.maxSamplesPerBlock != refused.maxSamplesPerBlock)
      ADD_FAILURE() << "asked at " << rate << " Hz with another set-up";
    // A plug-in need not survive a rate no sound file can have.
    if (rate != std::floor(rate) || rate < 1.0 || rate > INT_MAX)
      ADD_FAILURE() << "asked at " << rate << " Hz";
    return takes(static_cast<long long>(rate)) ? kResultOk : kInvalidArgument;
  }
  tresult PLUGIN_API setBusArrangements(SpeakerArrangement*, int32, SpeakerArrangement*, int32) override
  {
    return kNotImplemented;
  }
  tresult PLUGIN_API getBusArrangement(BusDirection, int32, SpeakerArrangement&) override
  {
    return kNotImplemented;
  }
  tresult PLUGIN_API canProcessSampleSize(int32) override { return kResultTrue; }
  uint32 PLUGIN_API getLatencySamples() override { return 0; }
  tresult PLUGIN_API setProcessing(TBool) override { return kNotImplemented; }
  tresult PLUGIN_API process(ProcessData&) override { return kNotImplemented; }
  uint32 PLUGIN_API getTailSamples() override { return 0; }

  std::function<bool(long long)> takes;
  ProcessSetup refused;
};

struct Case
{
  const char* what;
  std::function<bool(long long)> takes;
  double refusedRate;
  const char* why;
};

TEST(SetupRefusal, TellsTheRatesThePluginTakesOrThatTheRateIsNotTheCause)
{
  const Case cases[] = {
      {"a run from 1 Hz", [](long long r) { return r >= 1 && r <= 268435455; }, 400000000,
       "refuses a rate of 400,000,000 Hz: it takes 1 to 268,435,455 Hz"},
      {"a run whose ends lie between common rates", [](long long r) { return r >= 20000 && r <= 200001; },
       8000, "refuses a rate of 8,000 Hz: it takes 20,000 to 200,001 Hz"},
      {"a run up to the largest rate a sound file holds", [](long long r) { return r >= 44100; }, 22050,
       "refuses a rate of 22,050 Hz: it takes 44,100 to 2,147,483,647 Hz"},
      {"one rate alone", [](long long r) { return r == 48000; }, 44100,
       "refuses a rate of 44,100 Hz: it takes only 48,000 Hz"},
      {"common rates apart", [](long long r) { return r == 44100 || r == 96000 || r == 192000; }, 48000,
       "refuses a rate of 48,000 Hz: of the common rates it takes 44,100 Hz, 96,000 Hz and 192,000 Hz"},
      // Neighbours in the list of common rates are no run when the rates between them are refused.
      {"common rates in a row, none between them", [](long long r) { return r == 44100 || r == 48000; },
       32000, "refuses a rate of 32,000 Hz: of the common rates it takes 44,100 Hz and 48,000 Hz"},
      // The refused rate itself shows a gap in what would otherwise look like one run.
      {"every rate but the one refused", [](long long r) { return r != 44101; }, 44101,
       "refuses a rate of 44,101 Hz: of the common rates it takes 8,000 Hz, 11,025 Hz, 16,000 Hz, 22,050 Hz, "
       "32,000 Hz, 44,100 Hz, 48,000 Hz, 64,000 Hz, 88,200 Hz, 96,000 Hz, 176,400 Hz, 192,000 Hz, "
       "352,800 Hz, 384,000 Hz, 705,600 Hz and 768,000 Hz"},
      {"no rate", [](long long) { return false; }, 48000,
       "refused the processing set-up (48,000 Hz, 32-bit samples, blocks of up to 4,096 frames), and at "
       "every common rate too: not for its rate"},
      {"the refused rate when asked again", [](long long) { return true; }, 96000,
       "refused the processing set-up (96,000 Hz, 32-bit samples, blocks of up to 4,096 frames), then took "
       "it when asked again"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    const ProcessSetup setup{kOffline, kSample32, 4096, c.refusedRate};
    Processor processor(c.takes, setup);
    EXPECT_EQ(WhySetupRefused(processor, setup), c.why);
  }
}

} // namespace
