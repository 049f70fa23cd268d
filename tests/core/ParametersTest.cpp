/*
 * Checks the plugin's parameter set against a fixed table of twenty entries: name, kind, range,
 * default, step, label, unit, precision and display texts. Further tests cover normalised
 * defaults, how ApplyNormalized clamps and rounds edge inputs, and whether the single "Empty"
 * factory preset restores the defaults. Each test builds its own plugin through MakePlugin, so
 * changes made in one test never reach another.
 */
#include "core/CreatePluginObject.h"
#include "core/TarvikX8VBusCompressor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using iplug::IParam;

namespace
{

// The unique_ptr takes ownership of the object returned by CreatePluginObject, so it is freed when
// the test ends.
std::unique_ptr<TarvikX8VBusCompressor> MakePlugin()
{
  return std::unique_ptr<TarvikX8VBusCompressor>(CreatePluginObject({}));
}

// One row per parameter; texts lists the display strings in order, and the string at position i
// belongs to value i.
struct Expected
{
  int index;
  const char* name;
  IParam::Type type;
  double defaultValue, min, max, step;
  bool stepped;
  const char* label;
  IParam::Unit unit;
  int precision;
  std::vector<std::string> texts;
};

constexpr auto kFloat = IParam::Type::kDouble;
constexpr auto kEnum = IParam::Type::kEnum;
constexpr auto kBool = IParam::Type::kBool;
constexpr auto kDB = IParam::Unit::kDB;
constexpr auto kPct = IParam::Unit::kPercentage;
constexpr auto kCustom = IParam::Unit::kCustom;

const std::vector<std::string> kOffOn{"off", "on"};

// Rows are looked up by their index field, not by their position in this vector.
const std::vector<Expected> kTable{
    {0, "threshold", kFloat, 0, -50, 0, 0.1, false, "dB", kDB, 1, {}},
    {1, "ratio", kEnum, 0, 0, 2, 1, true, "", kCustom, 0, {"2", "4", "10"}},
    {2, "attack", kEnum, 0, 0, 5, 1, true, "", kCustom, 0, {".1ms", ".3ms", "1ms", "3ms", "10ms", "30ms"}},
    {3, "release", kEnum, 0, 0, 4, 1, true, "", kCustom, 0, {".1s", ".3s", ".6s", "1.2s", "Auto"}},
    {4, "makeup", kFloat, 0, 0, 40, 0.1, false, "dB", kDB, 1, {}},
    {5, "comp. in", kBool, 1, 0, 1, 1, true, "", kCustom, 0, kOffOn},
    {6, "analog", kBool, 1, 0, 1, 1, true, "", kCustom, 0, kOffOn},
    {7, "hiss", kBool, 1, 0, 1, 1, true, "", kCustom, 0, kOffOn},
    {8, "target GR", kFloat, -5, -20, 0, 0.5, false, "dB", kDB, 1, {}},
    {9, "auto GR", kBool, 0, 0, 1, 1, true, "", kCustom, 0, kOffOn},
    {10, "auto Att/Rel", kBool, 0, 0, 1, 1, true, "", kCustom, 0, kOffOn},
    {11, "input trim", kFloat, 0, -30, 15, 0.1, false, "dB", kDB, 1, {}},
    {12, "output trim", kFloat, 0, -30, 15, 0.1, false, "dB", kDB, 1, {}},
    {13, "link I/O", kBool, 0, 0, 1, 1, true, "", kCustom, 0, kOffOn},
    {14, "makeup gain", kBool, 0, 0, 1, 1, true, "", kCustom, 0, kOffOn},
    {15, "auto gain", kBool, 0, 0, 1, 1, true, "", kCustom, 0, kOffOn},
    {16, "auto gain target", kEnum, 0, 0, 3, 1, true, "", kCustom, 0, {"0VU", "+1VU", "+2VU", "+3VU"}},
    {17, "Bypass", kBool, 0, 0, 1, 1, true, "", kCustom, 0, kOffOn},
    {18, "oversampling", kEnum, 0, 0, 3, 1, true, "", kCustom, 0, {"Auto", "2x", "4x", "8x"}},
    {19, "Dry/Wet", kFloat, 100, 0, 100, 1, false, "%", kPct, 0, {}},
};

TEST(Parameters, EveryParameterHasItsNameKindRangeDefaultStepLabelAndTexts)
{
  auto plugin = MakePlugin();
  // Both counts are asserted so that a missing row, or a parameter with no row, stops the test
  // before the loop.
  ASSERT_EQ(plugin->NParams(), 20);
  ASSERT_EQ(kTable.size(), 20u);
  for (const Expected& e : kTable)
  {
    SCOPED_TRACE(e.name);
    const IParam* p = plugin->ParamAt(e.index);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Name(), e.name);
    EXPECT_EQ(p->GetType(), e.type);
    EXPECT_EQ(p->Default(), e.defaultValue);
    // A freshly created plugin must hold each default as its current value, not just report it.
    EXPECT_EQ(iplug::ParamValue(*p), e.defaultValue);
    EXPECT_EQ(p->Min(), e.min);
    EXPECT_EQ(p->Max(), e.max);
    EXPECT_EQ(p->Step(), e.step);
    EXPECT_EQ(p->Stepped(), e.stepped);
    EXPECT_EQ(p->Label(), e.label);
    EXPECT_EQ(p->GetUnit(), e.unit);
    EXPECT_EQ(p->DisplayPrecision(), e.precision);
    EXPECT_TRUE(p->CanAutomate());
    EXPECT_TRUE(p->Group().empty());
    ASSERT_EQ(p->DisplayTexts().size(), e.texts.size());
    for (std::size_t i = 0; i < e.texts.size(); ++i)
    {
      EXPECT_EQ(p->DisplayTexts()[i].value, static_cast<double>(i));
      EXPECT_EQ(p->DisplayTexts()[i].text, e.texts[i]);
    }
  }
  // Indices just outside 0..19 on either side must give nullptr rather than a parameter.
  EXPECT_EQ(plugin->ParamAt(20), nullptr);
  EXPECT_EQ(plugin->ParamAt(-1), nullptr);
}

TEST(Parameters, NormalisedDefaults)
{
  auto plugin = MakePlugin();
  // Each entry is (default − min) / (max − min). For example, threshold 0 in [−50, 0] gives 1.0,
  // target GR −5 in [−20, 0] gives 0.75, and trim 0 in [−30, 15] gives 30/45 = 2/3.
  const double expected[20] = {1.0, 0,         0,         0, 0.0, 1, 1, 1, 0.75, 0,
                               0,   2.0 / 3.0, 2.0 / 3.0, 0, 0,   0, 0, 0, 0,    1.0};
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(iplug::NormalizedValue(*plugin->ParamAt(i)), expected[i]) << plugin->ParamAt(i)->Name();
  // The same 2/3 is written out as a literal double to pin the exact bits.
  EXPECT_EQ(iplug::NormalizedValue(*plugin->ParamAt(kInputTrim)), 0.6666666666666666);
}

TEST(Parameters, ApplyNormalizedEdgeCases)
{
  auto plugin = MakePlugin();
  // Value is min + normalized × (max − min), rounded only for stepped kinds. Ratio at 0.74 gives
  // 1.48, which becomes 1, and at 0.75 gives 1.5, which becomes 2. Dry/Wet at 1.3 and −0.2 is
  // clamped to 100 and 0.
  const struct
  {
    ParamId id;
    double normalized;
    double value;
    const char* shown;
  } cases[] = {
      {kRatio, 0.74, 1, "4"},
      {kRatio, 0.75, 2, "10"}, // nearest(1.5) rounds away from zero
      {kCompIn, 0.5, 1, "on"},
      {kCompIn, 0.49, 0, "off"},
      {kThreshold, 0.5, -25, "-25.0"}, // gain parameters are not rounded to their step
      {kThreshold, 0.123, -50 + 0.123 * 50, nullptr},
      {kDryWet, 1.3, 100, "100"},
      {kDryWet, -0.2, 0, "0"},
      {kRelease, 1.0, 4, "Auto"},
      {kAutoGainTarget, 0.5, 2, "+2VU"}, // 1.5 rounds up
  };
  for (const auto& c : cases)
  {
    iplug::IParam& p = *plugin->ParamAt(c.id);
    iplug::ApplyNormalized(p, c.normalized);
    EXPECT_EQ(iplug::ParamValue(p), c.value) << p.Name() << " at " << c.normalized;
    // A null shown skips the text check, as for threshold at 0.123, where only the value is
    // compared.
    if (c.shown)
    {
      EXPECT_EQ(iplug::DisplayTextOfValue(p, iplug::ParamValue(p)), c.shown) << p.Name();
    }
  }
}

TEST(Parameters, FactoryPresetEmptyRestoresEveryDefault)
{
  auto plugin = MakePlugin();
  ASSERT_EQ(plugin->NPresets(), 1);
  ASSERT_NE(plugin->PresetAt(0), nullptr);
  EXPECT_TRUE(plugin->PresetAt(0)->initialised);
  EXPECT_EQ(plugin->PresetAt(0)->name, "Empty");

  // Moving every parameter to normalised 0.3 takes many off their defaults; comp. in, analog and
  // hiss drop from 1 to 0. The check below therefore shows what the preset put back.
  for (int i = 0; i < plugin->NParams(); ++i)
    iplug::ApplyNormalized(*plugin->ParamAt(i), 0.3);
  // ReadState reads the preset's stored state starting at position 0, and the test requires a
  // return of at least 1.
  ASSERT_GE(plugin->ReadState(plugin->PresetAt(0)->state, 0), 1);
  for (int i = 0; i < plugin->NParams(); ++i)
    EXPECT_EQ(iplug::ParamValue(*plugin->ParamAt(i)), plugin->ParamAt(i)->Default())
        << plugin->ParamAt(i)->Name();
}

} // namespace
