// The plug-in driven as a VST 3 host on Linux drives it: the macOS flavour's bundle is loaded through its
// exports only, and every call goes through the interface declarations and the host's own objects.

#include "core/RenderReport.h"
#include "platform/vst3/Vst/IAudioProcessor.h"
#include "platform/vst3/Vst/IComponent.h"
#include "platform/vst3/Vst/IEditController.h"
#include "platform/vst3/Vst/IInfoListener.h"
#include "platform/vst3/Vst/IMidiMapping.h"
#include "tests/support/Vst3ProcessCall.h"
#include "tools/vst3host/HostObjects.h"
#include "tools/vst3host/Vst3Module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace tarvik::vst3host;

// The host-bypass parameter's id, kept apart from the plug-in's own ids 0 to 19; the parameter
// list reports it last, at index 20, after the twenty plug-in parameters.
constexpr ParamID kBypassId = 65536;
constexpr ParamID kThresholdId = 0;
constexpr ParamID kRatioId = 1;
constexpr ParamID kDryWetId = 19;

// The std::u16string constructor reads only up to the first zero character, so comparisons ignore
// whatever the rest of the fixed buffer holds, such as the 0xCC fill left after a short title.
std::u16string Text(const String128 text)
{
  return std::u16string(text);
}

// One plug-in instance as a host holds it: the component and the interfaces queried from it, each with
// its own reference, all given back when the fixture ends.
class Vst3HostHarness : public ::testing::Test
{
protected:
  // A failed ASSERT here ends SetUp and skips the test body, but TearDown still runs, which is why
  // TearDown checks each pointer for null before using it.
  void SetUp() override
  {
    ASSERT_TRUE(module.Loaded()) << module.Error();
    factory = module.Factory();
    ASSERT_NE(factory, nullptr);
    component = Create();
    ASSERT_NE(component, nullptr);
    // Both interfaces are queried from the one component object, so the processor and the
    // controller are views of that same instance, each holding its own reference.
    processor = Query<IAudioProcessor>(component);
    controller = Query<IEditController>(component);
    ASSERT_NE(processor, nullptr);
    ASSERT_NE(controller, nullptr);
  }

  void TearDown() override
  {
    // The two queried interfaces go back first; the component keeps the last reference so that
    // terminate can still be called through it.
    for (FUnknown* held : {static_cast<FUnknown*>(controller), static_cast<FUnknown*>(processor)})
    {
      if (held)
      {
        held->release();
      }
    }
    if (component)
    {
      component->terminate();
      // A count of 0 shows that the harness held the final reference, because every other
      // interface taken in a test must already have been released.
      EXPECT_EQ(component->release(), 0u);
    }
    // The plug-in gave back every reference it took on the host's objects.
    EXPECT_EQ(host.ForeignReferences(), 0);
    EXPECT_EQ(handler.ForeignReferences(), 0);
    if (factory)
    {
      // The only reference left is the module's own, so any reference the plug-in or a test kept
      // on the factory would show up here as a count above 1.
      EXPECT_EQ(factory->release(), 1u) << "the module holds its factory until its exit";
    }
  }

  // Always instantiates the factory's class at index 0. A failure of getClassInfo or
  // createInstance gives nullptr, which callers assert against, and the caller owns the one
  // reference that is returned.
  IComponent* Create()
  {
    PClassInfo info;
    if (factory->getClassInfo(0, &info) != kResultOk)
    {
      return nullptr;
    }
    void* obj = nullptr;
    return factory->createInstance(info.cid, IComponent::iid, &obj) == kResultOk ? static_cast<IComponent*>(obj)
                                                                                  : nullptr;
  }

  // Initialises, sets up and starts processing, as hosts do before the first block.
  void Start(double rate, int32 maxBlock, int32 sampleSize)
  {
    // A failed ASSERT returns from Start alone, not from the calling test. The order matters:
    // setupProcessing comes before setActive, and setProcessing comes last.
    ASSERT_EQ(component->initialize(&host), kResultOk);
    ASSERT_EQ(controller->setComponentHandler(&handler), kResultOk);
    // The aggregate fields are, in order, process mode, symbolic sample size, the largest block
    // size and the sample rate.
    ProcessSetup setup{kRealtime, sampleSize, maxBlock, rate};
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    ASSERT_EQ(component->setActive(true), kResultOk);
    ASSERT_EQ(processor->setProcessing(true), kResultOk);
  }

  // Runs one block through the plug-in on the host's buffers (2 channels each way unless told otherwise).
  template <class Sample>
  tresult Process(std::vector<std::vector<Sample>>& in, std::vector<std::vector<Sample>>& out, int32 frames,
                  IParameterChanges* changes = nullptr, ProcessContext* context = nullptr)
  {
    // Vst3ProcessCall receives raw pointers into these arrays, so they must outlive RunOn; the
    // input channel count is taken from in.size().
    std::vector<Sample*> inPtrs, outPtrs;
    for (auto& channel : in)
      inPtrs.push_back(channel.data());
    for (auto& channel : out)
      outPtrs.push_back(channel.data());
    tarvik::test::Vst3ProcessCall call(inPtrs.data(), outPtrs.data(), static_cast<int32>(inPtrs.size()),
                                       frames, changes, context);
    // The output count is set on its own, from outPtrs, so the input and output channel counts may
    // differ.
    call.outBus.numChannels = static_cast<int32>(outPtrs.size());
    call.data.processMode = kRealtime;
    return call.RunOn(*processor);
  }

  // A 1 kHz tone at amplitude 0.5, about -6 dBFS. Channel c is shifted by 7·c samples so the
  // channels differ: channel 1's first sample equals channel 0's sample 7.
  template <class Sample> static std::vector<std::vector<Sample>> Sine(int channels, int frames, double rate)
  {
    std::vector<std::vector<Sample>> buffers(static_cast<std::size_t>(channels));
    for (int c = 0; c < channels; ++c)
    {
      for (int i = 0; i < frames; ++i)
        buffers[static_cast<std::size_t>(c)].push_back(
            static_cast<Sample>(0.5 * std::sin(2.0 * M_PI * 1000.0 * (i + 7 * c) / rate)));
    }
    return buffers;
  }

  // Declared first, so it is destroyed after every other member, and the bundle stays loaded while
  // host and handler are destroyed.
  Vst3Module module{TARVIK_VST3_BUNDLE_MAC_VST3};
  IPluginFactory* factory = nullptr;
  IComponent* component = nullptr;
  IAudioProcessor* processor = nullptr;
  IEditController* controller = nullptr;
  // Host-side objects whose ForeignReferences count the references the plug-in took on them and
  // still holds.
  HostApplication host{u"Harness Host"};
  ComponentHandler handler;
};

TEST_F(Vst3HostHarness, ReachesEveryInterfaceAndAnswersTheLifecycleOnEveryCall)
{
  // Each Query adds a reference; all four are given back together at the end of this block.
  auto* requirements = Query<IProcessContextRequirements>(component);
  auto* midiMapping = Query<IMidiMapping>(component);
  auto* infoListener = Query<ChannelContext::IInfoListener>(component);
  auto* connection = Query<IConnectionPoint>(component);
  ASSERT_TRUE(requirements && midiMapping && infoListener && connection);
  EXPECT_NE(requirements->getProcessContextRequirements() & IProcessContextRequirements::kNeedTransportState, 0u);
  ParamID mapped = 99;
  // The arguments are bus 0, MIDI channel 0 and controller 7; kResultFalse means no parameter is
  // mapped to that controller.
  EXPECT_EQ(midiMapping->getMidiControllerAssignment(0, 0, 7, mapped), kResultFalse);
  AttributeList channel;
  channel.setString(ChannelContext::kChannelNameKey, u"Drum Bus");
  EXPECT_EQ(infoListener->setChannelContextInfos(&channel), kResultOk);
  // A null view means there is no editor for the "editor" view type.
  EXPECT_EQ(controller->createView("editor"), nullptr);
  for (FUnknown* extra : std::initializer_list<FUnknown*>{requirements, midiMapping, infoListener, connection})
    extra->release();

  // Initialise through the component, again through the controller; terminate twice; initialise again.
  EXPECT_EQ(component->initialize(&host), kResultOk);
  // Exactly one reference on the host is held while the plug-in is initialised, and it is dropped
  // again by terminate.
  EXPECT_EQ(host.ForeignReferences(), 1);
  // The controller is the same object that the component call has just initialised, so this second
  // initialize is refused.
  EXPECT_EQ(controller->initialize(&host), kResultFalse);
  EXPECT_EQ(component->terminate(), kResultOk);
  // A second terminate still answers kResultOk, and initialising again afterwards works.
  EXPECT_EQ(controller->terminate(), kResultOk);
  EXPECT_EQ(host.ForeignReferences(), 0);
  EXPECT_EQ(component->initialize(&host), kResultOk);

  EXPECT_EQ(processor->canProcessSampleSize(kSample32), kResultTrue);
  EXPECT_EQ(processor->canProcessSampleSize(kSample64), kResultTrue);
  // 7 is neither kSample32 nor kSample64.
  EXPECT_EQ(processor->canProcessSampleSize(7), kResultFalse);
  ProcessSetup setup{kRealtime, kSample32, 256, 44100.0};
  EXPECT_EQ(processor->setupProcessing(setup), kResultOk);
  // Repeating the same state is accepted each time, for activation and for processing alike.
  for (int state : {1, 1, 0, 0})
    EXPECT_EQ(component->setActive(static_cast<TBool>(state)), kResultOk);
  for (int state : {1, 0, 0, 1, 0})
    EXPECT_EQ(processor->setProcessing(static_cast<TBool>(state)), kResultOk);
  EXPECT_EQ(processor->getLatencySamples(), 0u);
}

TEST_F(Vst3HostHarness, HasOneMainBusEachWayThatFollowsTheAcceptedArrangement)
{
  ASSERT_EQ(component->initialize(&host), kResultOk);
  EXPECT_EQ(component->getBusCount(kAudio, kInput), 1);
  EXPECT_EQ(component->getBusCount(kAudio, kOutput), 1);
  EXPECT_EQ(component->getBusCount(kEvent, kInput), 0);
  EXPECT_EQ(component->getBusCount(kEvent, kOutput), 0);
  BusInfo info;
  EXPECT_NE(component->getBusInfo(kAudio, kInput, 1, info), kResultOk);
  EXPECT_NE(component->getBusInfo(kEvent, kInput, 0, info), kResultOk);

  struct Case
  {
    const char* what;
    SpeakerArrangement in, out;
    bool accepted;
    int32 channels;
  };
  // Passed as both the input and the output arrangement of the 5.1 case, which is refused.
  const SpeakerArrangement k51 = 0x3F;
  // The cases run in order on one instance. The final stereo case shows stereo is accepted again
  // after the refusals. "Left only" is accepted and then read back as kMono at the arrangement
  // check.
  const Case cases[] = {
      {"stereo", SpeakerArr::kStereo, SpeakerArr::kStereo, true, 2},
      {"mono", SpeakerArr::kMono, SpeakerArr::kMono, true, 1},
      {"left only, as mono", SpeakerArr::kSpeakerL, SpeakerArr::kSpeakerL, true, 1},
      {"mono to stereo", SpeakerArr::kMono, SpeakerArr::kStereo, false, 1},
      {"stereo to mono", SpeakerArr::kStereo, SpeakerArr::kMono, false, 1},
      {"5.1", k51, k51, false, 1},
      {"right only", SpeakerArr::kSpeakerR, SpeakerArr::kSpeakerR, false, 1},
      {"back to stereo", SpeakerArr::kStereo, SpeakerArr::kStereo, true, 2},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    SpeakerArrangement in = c.in, out = c.out;
    const tresult result = processor->setBusArrangements(&in, 1, &out, 1);
    EXPECT_EQ(result == kResultTrue, c.accepted);
    if (!c.accepted)
    {
      continue;
    }
    for (BusDirection dir : {kInput, kOutput})
    {
      BusInfo first, second;
      // The two copies start from different fill bytes, so any byte of BusInfo that getBusInfo
      // leaves unwritten makes the memcmp fail. That includes the name buffer beyond its
      // terminator.
      std::memset(&first, 0xA5, sizeof first);
      std::memset(&second, 0x5A, sizeof second);
      ASSERT_EQ(component->getBusInfo(kAudio, dir, 0, first), kResultOk);
      ASSERT_EQ(component->getBusInfo(kAudio, dir, 0, second), kResultOk);
      EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0) << "the same bytes on every call";
      EXPECT_EQ(first.mediaType, kAudio);
      EXPECT_EQ(first.direction, dir);
      EXPECT_EQ(first.channelCount, c.channels);
      EXPECT_EQ(first.busType, kMain);
      EXPECT_EQ(first.flags, static_cast<uint32>(BusInfo::kDefaultActive));
      EXPECT_EQ(Text(first.name), dir == kInput ? u"Input" : u"Output");
      SpeakerArrangement arr = 0;
      ASSERT_EQ(processor->getBusArrangement(dir, 0, arr), kResultOk);
      // An accepted single-speaker arrangement is reported as kMono, so kSpeakerL in gives kMono
      // out.
      EXPECT_EQ(arr, c.channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo);
      EXPECT_EQ(component->activateBus(kAudio, dir, 0, true), kResultOk);
    }
  }
  SpeakerArrangement two[2] = {SpeakerArr::kStereo, SpeakerArr::kStereo};
  // With one bus each way, two input arrangements are refused, and so are zero.
  EXPECT_EQ(processor->setBusArrangements(two, 2, two, 1), kResultFalse);
  EXPECT_EQ(processor->setBusArrangements(two, 0, two, 1), kResultFalse);
}

TEST_F(Vst3HostHarness, DescribesTwentyParametersAndTheHostBypass)
{
  ASSERT_EQ(component->initialize(&host), kResultOk);
  // 21 is the twenty plug-in parameters plus the host bypass.
  ASSERT_EQ(controller->getParameterCount(), 21);
  struct Expected
  {
    int32 index;
    ParamID id;
    const char16_t* title;
    const char16_t* units;
    int32 stepCount;
    double defaultNormalized;
    int32 flags;
  };
  const int32 automate = ParameterInfo::kCanAutomate;
  // A sample of indices. Index equals id for the plug-in's own parameters. The threshold default
  // of 1.0 is 0 dB on its -50..0 dB scale. The input trim default of 30/45 is 0 dB under the (dB +
  // 30) / 45 normalisation that the run-loop tests use.
  const Expected expected[] = {
      {0, 0, u"threshold", u"dB", 0, 1.0, automate},
      {1, 1, u"ratio", u"", 2, 0.0, automate | ParameterInfo::kIsList},
      {3, 3, u"release", u"", 4, 0.0, automate | ParameterInfo::kIsList},
      {5, 5, u"comp. in", u"", 1, 1.0, automate},
      {8, 8, u"target GR", u"dB", 0, 0.75, automate},
      {11, 11, u"input trim", u"dB", 0, 30.0 / 45.0, automate},
      {17, 17, u"Bypass", u"", 1, 0.0, automate},
      {19, 19, u"Dry/Wet", u"%", 0, 1.0, automate},
      {20, kBypassId, u"Bypass", u"", 1, 0.0, automate | ParameterInfo::kIsBypass},
  };
  for (const Expected& e : expected)
  {
    SCOPED_TRACE(e.index);
    ParameterInfo info;
    // The 0xCC fill makes any field that getParameterInfo leaves unwritten fail its check.
    std::memset(&info, 0xCC, sizeof info);
    ASSERT_EQ(controller->getParameterInfo(e.index, info), kResultOk);
    EXPECT_EQ(info.id, e.id);
    EXPECT_EQ(Text(info.title), e.title);
    EXPECT_EQ(Text(info.units), e.units);
    EXPECT_EQ(info.stepCount, e.stepCount);
    EXPECT_NEAR(info.defaultNormalizedValue, e.defaultNormalized, 1e-12);
    EXPECT_EQ(info.unitId, 0);
    EXPECT_EQ(info.flags, e.flags);
  }
  ParameterInfo info;
  // 21 is one past the last index; both it and -1 give kInvalidArgument.
  EXPECT_EQ(controller->getParameterInfo(21, info), kInvalidArgument);
  EXPECT_EQ(controller->getParameterInfo(-1, info), kInvalidArgument);
}

TEST_F(Vst3HostHarness, ConvertsBetweenNormalisedPlainAndText)
{
  ASSERT_EQ(component->initialize(&host), kResultOk);
  struct Case
  {
    ParamID id;
    double normalized;
    double plain;
    const char16_t* text;
  };
  // List parameters map as plain = normalised × stepCount. So ratio 0.5 × 2 = 1 ("4"), id 2 at 0.2
  // gives 1 and id 16 at 1/3 gives 1. The threshold is linear: -50 + 50 × 0.5 = -25.
  const Case cases[] = {
      {kThresholdId, 0.5, -25.0, u"-25.0"},
      {kThresholdId, 0.0, -50.0, u"-50.0"},
      {kRatioId, 0.5, 1.0, u"4"},
      {kRatioId, 1.0, 2.0, u"10"},
      {2, 0.2, 1.0, u".3ms"},
      {3, 1.0, 4.0, u"Auto"},
      {5, 0.0, 0.0, u"off"},
      {16, 1.0 / 3.0, 1.0, u"+1VU"},
      {kDryWetId, 0.25, 25.0, u"25"},
      {kBypassId, 1.0, 1.0, u"on"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.id);
    // Each value makes three round trips at 1e-12: normalised to plain, normalised to text and
    // back, and set then get.
    EXPECT_NEAR(controller->normalizedParamToPlain(c.id, c.normalized), c.plain, 1e-12);
    EXPECT_NEAR(controller->plainParamToNormalized(c.id, c.plain), c.normalized, 1e-12);
    String128 text{};
    ASSERT_EQ(controller->getParamStringByValue(c.id, c.normalized, text), kResultOk);
    EXPECT_EQ(Text(text), c.text);
    Vst::ParamValue back = -1.0;
    ASSERT_EQ(controller->getParamValueByString(c.id, text, back), kResultOk);
    EXPECT_NEAR(back, c.normalized, 1e-12);
    ASSERT_EQ(controller->setParamNormalized(c.id, c.normalized), kResultOk);
    EXPECT_NEAR(controller->getParamNormalized(c.id), c.normalized, 1e-12);
  }
  // A number with the unit after it reads too; words that are no value of the parameter do not.
  String128 withUnit{u"-12.5 dB"};
  Vst::ParamValue value = 0.0;
  // -12.5 dB gives (-12.5 + 50) / 50 = 0.75 on the threshold's linear -50..0 scale.
  ASSERT_EQ(controller->getParamValueByString(kThresholdId, withUnit, value), kResultOk);
  EXPECT_NEAR(value, 0.75, 1e-12);
  String128 nonsense{u"loud"};
  EXPECT_EQ(controller->getParamValueByString(kRatioId, nonsense, value), kResultFalse);
  String128 text{};
  // 20 is no parameter id, because the bypass is kBypassId and the plug-in's ids stop at 19.
  EXPECT_EQ(controller->getParamStringByValue(20, 0.5, text), kInvalidArgument);
  EXPECT_EQ(controller->setParamNormalized(20, 0.5), kInvalidArgument);
}

// Host buffers in either sample size; with the host bypass on, the plug-in passes its input through, so
// the output is known exactly and every sample of the plumbing is checked.
TEST_F(Vst3HostHarness, ProcessesThirtyTwoAndSixtyFourBitBlocksOfEveryLength)
{
  for (int32 sampleSize : {kSample32, kSample64})
  {
    SCOPED_TRACE(sampleSize);
    // A fresh instance for each sample size, because setupProcessing fixes the sample size once
    // per instance.
    IComponent* other = Create();
    ASSERT_NE(other, nullptr);
    auto* otherProcessor = Query<IAudioProcessor>(other);
    ASSERT_EQ(other->initialize(&host), kResultOk);
    // The block lengths tested include 3 × 64 + 5 = 197, which is beyond the announced maximum.
    constexpr int32 kMaxBlock = 64;
    ProcessSetup setup{kRealtime, sampleSize, kMaxBlock, 48000.0};
    ASSERT_EQ(otherProcessor->setupProcessing(setup), kResultOk);
    ASSERT_EQ(otherProcessor->setProcessing(true), kResultOk);

    ParameterChanges bypassOn;
    // One bypass point at offset 0, reused for every block of the loop.
    bypassOn.Add(kBypassId, 0, 1.0);
    // Block lengths: empty, one frame, short, the announced maximum, and longer than announced.
    for (int32 frames : {0, 1, 17, kMaxBlock, 3 * kMaxBlock + 5})
    {
      SCOPED_TRACE(frames);
      const auto check = [&](auto sample)
      {
        using Sample = decltype(sample);
        // Buffers are frames + 1 long. The extra output sample starts at 9 and must survive the
        // call, and with 0 frames it is the only sample.
        auto in = Sine<Sample>(2, frames + 1, 48000.0);
        std::vector<std::vector<Sample>> out(2, std::vector<Sample>(static_cast<std::size_t>(frames) + 1, Sample(9)));
        // Process always uses the member processor, so the swap points it at the other instance
        // for one call. Swapping back leaves TearDown releasing the fixture's own processor.
        std::swap(processor, otherProcessor);
        EXPECT_EQ(Process(in, out, frames, &bypassOn), kResultOk);
        std::swap(processor, otherProcessor);
        for (std::size_t c = 0; c < 2; ++c)
        {
          for (int32 i = 0; i < frames; ++i)
            ASSERT_EQ(out[c][static_cast<std::size_t>(i)], in[c][static_cast<std::size_t>(i)]) << c << ":" << i;
          EXPECT_EQ(out[c][static_cast<std::size_t>(frames)], Sample(9)) << "written past the block";
        }
      };
      if (sampleSize == kSample64)
        check(double{});
      else
        check(float{});
    }
    EXPECT_EQ(bypassOn.ForeignQueueReferences(), 0);
    // The instance is shut down in order: processing off, processor released, terminate, then the
    // final release down to 0.
    otherProcessor->setProcessing(false);
    otherProcessor->release();
    other->terminate();
    EXPECT_EQ(other->release(), 0u);
  }
}

TEST_F(Vst3HostHarness, AnswersOkForBlocksWithoutBuffers)
{
  Start(44100.0, 64, kSample32);
  std::vector<float> left(64, 0.25f), right(64, 0.25f), outL(64, 7.0f), outR(64, 7.0f);
  float* ins[2] = {left.data(), right.data()};
  float* outs[2] = {outL.data(), outR.data()};

  // Zeroed data means no buses, null pointers and no parameter changes.
  ProcessData data{};
  data.symbolicSampleSize = kSample32;
  data.numSamples = 64;
  EXPECT_EQ(processor->process(data), kResultOk) << "no buses at all";

  AudioBusBuffers inBus{}, outBus{};
  // The buses report 2 channels, but their channel arrays stay null.
  data.numInputs = data.numOutputs = 1;
  data.inputs = &inBus;
  data.outputs = &outBus;
  inBus.numChannels = outBus.numChannels = 2;
  EXPECT_EQ(processor->process(data), kResultOk) << "buses with null channel arrays";

  // The output buffers start at 7.0, so zeros afterwards show the plug-in wrote silence into them.
  outBus.channelBuffers32 = outs;
  EXPECT_EQ(processor->process(data), kResultOk) << "outputs without inputs";
  for (float x : outL)
    ASSERT_EQ(x, 0.0f) << "an output with nothing to process is silent";

  // Inputs flagged silent are taken as silence whatever their buffers hold.
  inBus.channelBuffers32 = ins;
  // Bits 0 and 1 flag both input channels as silent. With bypass on, the pass-through gives zeros
  // even though the inputs hold 0.25.
  inBus.silenceFlags = 3;
  ParameterChanges bypassOn;
  bypassOn.Add(kBypassId, 0, 1.0);
  data.inputParameterChanges = &bypassOn;
  EXPECT_EQ(processor->process(data), kResultOk);
  for (float x : outR)
    ASSERT_EQ(x, 0.0f);
  // The output is not flagged silent, although it holds only zeros.
  EXPECT_EQ(outBus.silenceFlags, 0u);
}

TEST_F(Vst3HostHarness, HostAutomationKeepsTheLastPointOfEachQueue)
{
  Start(48000.0, 256, kSample64);
  ParameterChanges changes;
  // Three points on one queue: 0.1 at 0, 0.9 at 100 and 0.4 at 200. Only the last point, 0.4, is
  // expected to reach the controller.
  changes.Add(kThresholdId, 0, 0.1);
  changes.Add(kThresholdId, 100, 0.9);
  changes.Add(kThresholdId, 200, 0.4);
  changes.Add(kRatioId, 3, 1.0);
  // The point sits at offset 255, the last frame of the 256-frame block.
  changes.Add(kDryWetId, 255, 0.5);
  auto in = Sine<double>(2, 256, 48000.0);
  std::vector<std::vector<double>> out(2, std::vector<double>(256));
  ASSERT_EQ(Process(in, out, 256, &changes), kResultOk);
  // The controller is the processing object itself, so it reads back values that came through the
  // audio path.
  EXPECT_DOUBLE_EQ(controller->getParamNormalized(kThresholdId), 0.4);
  EXPECT_DOUBLE_EQ(controller->getParamNormalized(kRatioId), 1.0);
  EXPECT_DOUBLE_EQ(controller->getParamNormalized(kDryWetId), 0.5);
  EXPECT_EQ(changes.ForeignQueueReferences(), 0);
}

} // namespace

// The host's name reaches the framework through the application context given to initialize: a host
// whose name contains "logic" gets the long processing tail at set-up, any other keeps none.
TEST_F(Vst3HostHarness, TheHostsNameDecidesTheProcessingTail)
{
  struct Case
  {
    // With a null name, initialize gets no context at all, and named is not used.
    const char16_t* hostName; // null: the host hands over no context
    uint32 tail;
  };
  // The match ignores letter case and surrounding characters. A space inside the word, as in "Log
  // ic", breaks the match.
  const Case cases[] = {
      {u"Logic Pro X", 0xFFFFFFu},
      {u"\u00C4rger-Studio LOGIC \U0001F3B5", 0xFFFFFFu}, // non-ASCII around the name, any letter case
      {u"Harness Host", 0u},
      {u"Log ic", 0u},
      {nullptr, 0u},
  };
  for (const Case& c : cases)
  {
    // The trace shows the case's index, taken from the pointer difference.
    SCOPED_TRACE(&c - cases);
    IComponent* other = Create();
    ASSERT_NE(other, nullptr);
    auto* otherProcessor = Query<IAudioProcessor>(other);
    HostApplication named{c.hostName ? c.hostName : u""};
    ASSERT_EQ(other->initialize(c.hostName ? &named : nullptr), kResultOk);
    ProcessSetup setup{kRealtime, kSample32, 128, 48000.0};
    // The tail is decided here, at set-up, from the name received at initialize.
    ASSERT_EQ(otherProcessor->setupProcessing(setup), kResultOk);
    EXPECT_EQ(otherProcessor->getTailSamples(), c.tail);
    otherProcessor->release();
    other->terminate();
    EXPECT_EQ(other->release(), 0u);
    // The plug-in gave back every reference it took on this host.
    EXPECT_EQ(named.ForeignReferences(), 0);
  }
}

// The report this system's render tool reads: reached from the component, it answers for the plug-in
// object (the same identity, the plug-in kept alive while the host holds the report alone), and tells the
// last block's smallest gain and the oversampling that "Auto" chose at the set-up.
TEST_F(Vst3HostHarness, TheRenderReportSpeaksForThePlugInAndKeepsItAlive)
{
  Start(48000.0, 256, kSample64);
  auto* report = Query<tarvik::IRenderReport>(component);
  ASSERT_NE(report, nullptr);
  // Both queries must return the same FUnknown pointer, which makes report and component one
  // object; each query's reference is released straight away.
  FUnknown* identityOfReport = Query<FUnknown>(report);
  FUnknown* identityOfComponent = Query<FUnknown>(component);
  EXPECT_EQ(identityOfReport, identityOfComponent);
  identityOfReport->release();
  identityOfComponent->release();

  EXPECT_EQ(report->getBlockMinGain(), 1.0) << "nothing processed yet";
  EXPECT_EQ(report->getOversamplingFactor(), 4) << "picked by the set-up, before any block";
  ParameterChanges changes;
  // Threshold 0.0 is -50 dB, as the conversion cases show.
  changes.Add(kThresholdId, 0, 0.0);
  auto in = Sine<double>(2, 256, 48000.0);
  std::vector<std::vector<double>> out(2, std::vector<double>(256));
  ASSERT_EQ(Process(in, out, 256, &changes), kResultOk);
  EXPECT_LT(report->getBlockMinGain(), 0.5) << "a -6 dBFS tone against a -50 dB threshold";
  EXPECT_EQ(report->getOversamplingFactor(), 4);
  report->release();

  // A host that lets go of the component before the report: the report still answers, and its release
  // ends the plug-in.
  IComponent* other = Create();
  ASSERT_NE(other, nullptr);
  auto* otherReport = Query<tarvik::IRenderReport>(other);
  ASSERT_NE(otherReport, nullptr);
  // A count of 1 is the reference the report holds, which keeps the plug-in alive after the
  // component is let go.
  EXPECT_EQ(other->release(), 1u);
  EXPECT_EQ(otherReport->getOversamplingFactor(), 1) << "no reset yet";
  // A count of 0 means this release destroyed the plug-in.
  EXPECT_EQ(otherReport->release(), 0u);
}
