/*
 * Tests DescribeAaxEffect, which fills an AAX effect collection with the package data, one effect
 * and one component per I/O configuration, along with the name splitting and the per-configuration
 * setup record it relies on. Faults are injected through FaultyCollection, whose MakeDescriptor
 * hook hands the description a FaultyDescriptor that fails one chosen call before deferring to the
 * base descriptor. The fixture installs RecordingHostServices, so each error check that fails
 * inside the description leaves the note "err == AAX_SUCCESS" in host.notes, and the tests count
 * those notes. The two tests outside the fixture run with no host services installed.
 */
#include "core/AaxDescription.h"
#include "core/TarvikX8VBusCompressor.h"
#include "platform/aax/AAX_CEffectCollection.h"
#include "platform/aax/AAX_CEffectGUI.h"
#include "platform/aax/AAX_HostServices.h"
#include "tests/core/RecordingAaxHostServices.h"
#include "platform/iplug/AAX_CEffectGUI_IPLUG.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Installs the recording services for one test and removes them again.
class AaxDescription : public ::testing::Test
{
protected:
  // Installed before each test body so the description's error checks report into this test's
  // host; TearDown clears the pointer so no later test reaches the destroyed member.
  void SetUp() override { AAX_CHostServices::Set(&host); }
  void TearDown() override { AAX_CHostServices::Set(nullptr); }
  RecordingHostServices host;
};

// A nonzero result that the faulty overrides return; tests compare against it to show the failure
// comes back unchanged.
constexpr AAX_Result kFailure = -30000;

// A descriptor whose named call fails: on every call, or only on the given one (counted from 1).
class FaultyDescriptor : public AAX_CEffectDescriptor
{
public:
  // failingCallNumber 0 fails every call of that name, while n fails only the nth; for example, 2
  // with "AddComponent" accepts the first component and refuses the second.
  FaultyDescriptor(std::string failingCall, int failingCallNumber)
      : call(std::move(failingCall)), callNumber(failingCallNumber)
  {
  }

  AAX_IComponentDescriptor* NewComponentDescriptor() override
  {
    // A failed component descriptor shows as nullptr rather than an error code, which the table
    // below expects DescribeAaxEffect to turn into AAX_ERROR_NULL_OBJECT.
    return Fails("NewComponentDescriptor") ? nullptr : AAX_CEffectDescriptor::NewComponentDescriptor();
  }
  AAX_Result AddComponent(AAX_IComponentDescriptor* c) override
  {
    return Fails("AddComponent") ? kFailure : AAX_CEffectDescriptor::AddComponent(c);
  }
  AAX_Result AddName(const char* n) override { return Fails("AddName") ? kFailure : AAX_CEffectDescriptor::AddName(n); }
  AAX_Result AddCategory(uint32_t c) override
  {
    return Fails("AddCategory") ? kFailure : AAX_CEffectDescriptor::AddCategory(c);
  }
  AAX_Result AddProcPtr(AAX_CreateEffectParametersProc p) override
  {
    // The two AddProcPtr overloads carry distinct names so one can fail while the other still
    // succeeds.
    return Fails("AddProcPtr(parameters)") ? kFailure : AAX_CEffectDescriptor::AddProcPtr(p);
  }
  AAX_Result AddProcPtr(AAX_CreateEffectGUIProc p) override
  {
    return Fails("AddProcPtr(GUI)") ? kFailure : AAX_CEffectDescriptor::AddProcPtr(p);
  }

private:
  // Only calls with the matching name advance the counter, so calls of other names never shift
  // which call fails.
  bool Fails(const std::string& name)
  {
    if (name != call)
      return false;
    ++calls;
    return callNumber == 0 || calls == callNumber;
  }

  std::string call;
  int callNumber;
  int calls = 0;
};

// A collection that hands out no descriptor, a faulty one, or refuses the effect.
class FaultyCollection : public AAX_CEffectCollection
{
public:
  // When set, the description gets no descriptor to fill.
  bool noDescriptor = false;
  bool refuseEffect = false;
  // Copied into each descriptor that MakeDescriptor builds, so both fields must be set before
  // DescribeAaxEffect runs.
  std::string failingCall;
  int failingCallNumber = 0;

  AAX_IEffectDescriptor* NewDescriptor() override
  {
    return noDescriptor ? nullptr : AAX_CEffectCollection::NewDescriptor();
  }
  AAX_Result AddEffect(const char* id, AAX_IEffectDescriptor* d) override
  {
    return refuseEffect ? kFailure : AAX_CEffectCollection::AddEffect(id, d);
  }

protected:
  // The hook through which the base collection creates its descriptors, so the faulty overrides
  // are the ones the description calls.
  std::unique_ptr<AAX_CEffectDescriptor> MakeDescriptor() override
  {
    return std::make_unique<FaultyDescriptor>(failingCall, failingCallNumber);
  }
};

// Checks that one component describes a single configuration: the same stem format in and out, no
// aux outputs or meters, only a transport MIDI node, the fixed manufacturer and product IDs, the
// given native and AudioSuite type IDs, bypass allowed and no latency.
void ExpectComponent(const AAX_CComponentDescriptor& c, AAX_EStemFormat stem, AAX_CTypeID nativeType,
                     AAX_CTypeID audioSuiteType)
{
  EXPECT_EQ(c.AudioIns(), std::vector<AAX_EStemFormat>{stem});
  EXPECT_EQ(c.AudioOuts(), std::vector<AAX_EStemFormat>{stem});
  EXPECT_TRUE(c.AuxOutputs().empty());
  EXPECT_TRUE(c.Meters().empty());
  // The transport is the only node: no MIDI in, out or global.
  ASSERT_EQ(c.MIDINodes().size(), 1u);
  EXPECT_EQ(c.MIDINodes()[0].type, AAX_EMIDINodeType::kTransport);
  EXPECT_EQ(c.MIDINodes()[0].name, "Transport");
  EXPECT_EQ(c.Property(AAX_EProperty::kManufacturerID), int64_t{0x5461566B}); // 'TaVk'
  EXPECT_EQ(c.Property(AAX_EProperty::kProductID), int64_t{0x65737A70});
  EXPECT_EQ(c.Property(AAX_EProperty::kPlugInID_Native), int64_t{nativeType});
  EXPECT_EQ(c.Property(AAX_EProperty::kPlugInID_AudioSuite), int64_t{audioSuiteType});
  EXPECT_EQ(c.Property(AAX_EProperty::kCanBypass), int64_t{1});
  EXPECT_EQ(c.Property(AAX_EProperty::kLatencyContribution), int64_t{0});
}

TEST_F(AaxDescription, AWorkingCollectionGetsOneEffectWithTwoConfigurations)
{
  AAX_CEffectCollection collection;
  EXPECT_EQ(DescribeAaxEffect(&collection), AAX_SUCCESS);
  // Each note is a failed check, so a description without faults must leave none.
  EXPECT_TRUE(host.notes.empty());

  ASSERT_EQ(collection.Effects().size(), 1u);
  EXPECT_EQ(collection.Effects()[0].id, "com.Tarvik.aax.TarvikX8VBusCompressor");
  const AAX_CEffectDescriptor& effect = *collection.Effects()[0].descriptor;
  EXPECT_EQ(effect.Names(), std::vector<std::string>{"TarvikX8VBusCompressor"});
  EXPECT_EQ(collection.PackageNames(), std::vector<std::string>{"TarvikX8VBusCompressor"});
  EXPECT_EQ(effect.Categories(), std::vector<uint32_t>{2});
  EXPECT_EQ(collection.ManufacturerName(), "Tarvik");
  EXPECT_EQ(collection.PackageVersion(), 0x00010001u);

  ASSERT_EQ(effect.Components().size(), 2u);
  // Components follow the configuration order, with the mono one first and the stereo one second.
  ExpectComponent(*effect.Components()[0], AAX_eStemFormat_Mono, 0x49454631, 0x49454131); // 'IEF1', 'IEA1'
  ExpectComponent(*effect.Components()[1], AAX_eStemFormat_Stereo, 0x49454632, 0x49454132); // 'IEF2', 'IEA2'
  EXPECT_EQ(effect.CreateEffectParameters(), &CreateAaxEffectParameters);
  EXPECT_EQ(effect.CreateEffectGUI(), &iplug::AAX_CEffectGUI_IPLUG::Create);
}

TEST_F(AaxDescription, CreationProceduresBuildAPluginObjectAndAGuiThatReachesItsEditor)
{
  AAX_CEffectCollection collection;
  ASSERT_EQ(DescribeAaxEffect(&collection), AAX_SUCCESS);
  const AAX_CEffectDescriptor& effect = *collection.Effects()[0].descriptor;

  // CreateEffectParameters() yields a procedure pointer; the trailing () calls it, and the
  // unique_ptr takes ownership of the new object.
  std::unique_ptr<AAX_CEffectParameters> parameters(effect.CreateEffectParameters()());
  auto* plugin = dynamic_cast<TarvikX8VBusCompressor*>(parameters.get());
  ASSERT_NE(plugin, nullptr);
  // The host's master bypass is the SDK's own, none of the plug-in's 20 parameters.
  EXPECT_EQ(plugin->NParams(), 20);
  EXPECT_FALSE(parameters->MasterBypass());
  for (int i = 0; i < plugin->NParams(); ++i)
    EXPECT_NE(plugin->ParamAt(i)->Name(), AAX_CEffectParameters::kMasterBypassName);

  std::unique_ptr<AAX_CEffectGUI> gui(effect.CreateEffectGUI()());
  auto* iplugGui = dynamic_cast<iplug::AAX_CEffectGUI_IPLUG*>(gui.get());
  ASSERT_NE(iplugGui, nullptr);
  // The GUI has no editor until Initialize is given the parameters object; after that, its editor
  // delegate is the plug-in itself.
  EXPECT_EQ(iplugGui->Editor(), nullptr);
  gui->Initialize(parameters.get());
  EXPECT_EQ(iplugGui->Editor(), static_cast<iplug::IEditorDelegate*>(plugin));
  EXPECT_EQ(iplugGui->Editor()->EditorWidth(), 800);
  EXPECT_EQ(iplugGui->Editor()->EditorHeight(), 600);
}

TEST_F(AaxDescription, WithoutADescriptorNothingIsDescribed)
{
  FaultyCollection collection;
  collection.noDescriptor = true;
  // A collection that yields no descriptor and a null collection both give AAX_ERROR_NULL_OBJECT,
  // with no package data set and no note left.
  EXPECT_EQ(DescribeAaxEffect(&collection), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(DescribeAaxEffect(nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_TRUE(collection.Effects().empty());
  EXPECT_TRUE(collection.PackageNames().empty());
  EXPECT_EQ(collection.ManufacturerName(), "");
  EXPECT_TRUE(host.notes.empty());
}

TEST_F(AaxDescription, AFailedCallIsReportedAndReturnedAndLeavesTheEffectOut)
{
  struct Case
  {
    const char* call;
    int callNumber; // 0: every call
    AAX_Result result;
    // Once after each configuration described while the error stands, once at the end.
    std::size_t assertions;
  };
  // Worked counts: a failure on every AddName call stands after both configurations and at the
  // end, giving 3 notes. With AddComponent failing only on call 2, the error first arises at the
  // second configuration, giving 2 notes. Both AddProcPtr calls come after the configurations, so
  // only the final note appears.
  const Case cases[] = {
      {"AddName", 0, kFailure, 3},
      {"AddCategory", 0, kFailure, 3},
      {"NewComponentDescriptor", 1, AAX_ERROR_NULL_OBJECT, 3},
      {"AddComponent", 2, kFailure, 2},
      {"AddProcPtr(parameters)", 0, kFailure, 1},
      {"AddProcPtr(GUI)", 0, kFailure, 1},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.call);
    // Every case shares the fixture's host, so notes from the previous case must go.
    host.notes.clear();
    FaultyCollection collection;
    collection.failingCall = c.call;
    collection.failingCallNumber = c.callNumber;

    EXPECT_EQ(DescribeAaxEffect(&collection), c.result);
    // Any failure keeps the effect out of the collection.
    EXPECT_TRUE(collection.Effects().empty());
    EXPECT_EQ(host.notes, std::vector<std::string>(c.assertions, "err == AAX_SUCCESS"));
    // The package is still described.
    EXPECT_EQ(collection.ManufacturerName(), "Tarvik");
    EXPECT_EQ(collection.PackageVersion(), 0x00010001u);
  }
}

TEST_F(AaxDescription, ErrorsOfSeveralCallsAccumulateByBitwiseOr)
{
  class TwoFaults : public AAX_CEffectDescriptor
  {
    AAX_Result AddName(const char*) override { return 0x0100; }
    AAX_Result AddCategory(uint32_t) override { return 0x0001; }
  };
  class TwoFaultsCollection : public AAX_CEffectCollection
  {
    std::unique_ptr<AAX_CEffectDescriptor> MakeDescriptor() override { return std::make_unique<TwoFaults>(); }
  };
  TwoFaultsCollection combined;
  // The failing AddName and AddCategory results, 0x0100 and 0x0001, come back combined as 0x0101,
  // and the effect is still left out.
  EXPECT_EQ(DescribeAaxEffect(&combined), 0x0101);
  EXPECT_TRUE(combined.Effects().empty());
}

TEST_F(AaxDescription, TheHostRefusingTheEffectIsReportedAndReturned)
{
  FaultyCollection collection;
  collection.refuseEffect = true;
  EXPECT_EQ(DescribeAaxEffect(&collection), kFailure);
  // A refused AddEffect fails a single check, and its result is returned as is.
  EXPECT_EQ(host.notes, std::vector<std::string>{"err == AAX_SUCCESS"});
  EXPECT_EQ(collection.ManufacturerName(), "Tarvik");
}

TEST(AaxDescriptionWithoutHostServices, FailuresStillReturnTheirResult)
{
  FaultyCollection collection;
  collection.failingCall = "AddCategory";
  // With no host services installed there is nowhere to report notes, but the failing result is
  // still returned and the effect left out.
  EXPECT_EQ(DescribeAaxEffect(&collection), kFailure);
  EXPECT_TRUE(collection.Effects().empty());
}

TEST(AaxNamePieces, EachLineIsANameUntilAnEmptyOne)
{
  using Names = std::vector<std::string>;
  // Pieces split at each newline, and the first empty piece ends the list. So a trailing newline
  // adds nothing, "A\n\nB" drops B, and a leading newline or empty text gives no names.
  EXPECT_EQ(tarvik::AaxNamePieces("TarvikX8VBusCompressor"), Names{"TarvikX8VBusCompressor"});
  EXPECT_EQ(tarvik::AaxNamePieces("Long name\nShort\nShr"), (Names{"Long name", "Short", "Shr"}));
  EXPECT_EQ(tarvik::AaxNamePieces("A\n"), Names{"A"});
  EXPECT_EQ(tarvik::AaxNamePieces("A\n\nB"), Names{"A"});
  EXPECT_EQ(tarvik::AaxNamePieces("\nA"), Names{});
  EXPECT_EQ(tarvik::AaxNamePieces(""), Names{});
}

TEST(AaxSetupRecord, EachConfigurationFillsItsOwnItemsAndKeepsTheDefaultsOfTheRest)
{
  AAX_SIPlugSetupInfo info;
  // The input side has one bus of 2 channels and the output side buses of 2, 1 and 2: the first
  // output bus gives the stereo output stem, and the remaining 1 and 2 give the mono and stereo
  // aux stems.
  DescribeAaxIO(iplug::IOConfig{{2}, {2, 1, 2}}, AAX_TypeID("IEF2"), AAX_TypeID("IEA2"), info);
  EXPECT_EQ(info.inputStemFormat, AAX_eStemFormat_Stereo);
  EXPECT_EQ(info.outputStemFormat, AAX_eStemFormat_Stereo);
  // Every output bus after the first is an auxiliary stem.
  EXPECT_EQ(info.auxOutputStemFormats, (std::vector<AAX_EStemFormat>{AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo}));
  EXPECT_EQ(info.manufacturerID, AAX_TypeID("TaVk"));
  EXPECT_EQ(info.productID, 0x65737A70u);
  EXPECT_EQ(info.pluginIDNative, 0x49454632u);
  EXPECT_EQ(info.pluginIDAudioSuite, 0x49454132u);
  EXPECT_TRUE(info.canBypass);
  EXPECT_FALSE(info.needsInputMIDI);
  EXPECT_STREQ(info.inputMIDINodeName, "TarvikX8VBusCompressor Midi");
  EXPECT_EQ(info.inputMIDIChannelMask, 1u);
  EXPECT_FALSE(info.needsOutputMIDI);
  EXPECT_STREQ(info.outputMIDINodeName, "TarvikX8VBusCompressor Midi");
  EXPECT_EQ(info.outputMIDIChannelMask, 0xFFFFu);
  EXPECT_TRUE(info.needsTransport);
  EXPECT_EQ(info.latency, 0);
  EXPECT_FALSE(info.needsGlobalMIDI);
  EXPECT_STREQ(info.globalMIDINodeName, "GlobalMIDI");
  EXPECT_EQ(info.globalMIDIEventMask, 0xFFFFu);
  EXPECT_STREQ(info.transportNodeName, "Transport");
  EXPECT_TRUE(info.meterIDs.empty());

  // A side without a bus, or with more channels than any layout, has no stem format.
  AAX_SIPlugSetupInfo none;
  DescribeAaxIO(iplug::IOConfig{{}, {17}}, AAX_TypeID("IEF1"), AAX_TypeID("IEA1"), none);
  EXPECT_EQ(none.inputStemFormat, AAX_eStemFormat_None);
  EXPECT_EQ(none.outputStemFormat, AAX_eStemFormat_None);
}

} // namespace
