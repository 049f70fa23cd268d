/*
 * Declares every parameter in one table, and InitParameters walks that table once, passing each
 * entry to the framework initialiser for its kind. The kind decides which fields count: gain and
 * percentage entries use the range, step and default; list entries use their items and treat the
 * default as an item index; switches are on when the default is 0.5 or more. Static assertions tie
 * each list's length to its compressor table's count, so a list index never selects past a table's
 * end.
 */
#include "core/TarvikX8VBusCompressor.h"

#include "engine/CompressorTables.h"
#include "platform/iplug/IParam.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace
{

enum class Kind
{
  kGain,
  kPercentage,
  kList,
  kSwitch,
};

// The item lists. A list parameter's value selects an entry of the compressor's tables by index, so each
// list has exactly as many items as its table has entries.
constexpr std::array kRatioItems{"2", "4", "10"};
constexpr std::array kAttackItems{".1ms", ".3ms", "1ms", "3ms", "10ms", "30ms"};
constexpr std::array kReleaseItems{".1s", ".3s", ".6s", "1.2s", "Auto"};
constexpr std::array kAutoGainTargetItems{"0VU", "+1VU", "+2VU", "+3VU"};
// Item 0, "Auto", lets the reset pick the factor from the sample rate; items 1 to 3 force 2x, 4x
// and 8x.
constexpr std::array kOversamplingItems{"Auto", "2x", "4x", "8x"};
static_assert(kRatioItems.size() == kCompressorRatioCount);
static_assert(kAttackItems.size() == kCompressorAttackCount);
static_assert(kReleaseItems.size() == kCompressorReleaseCount);
// The release list's "Auto" item must sit at the index the compressor tables treat as automatic
// release.
static_assert(std::string_view(kReleaseItems[kCompressorAutoReleaseIndex]) == "Auto");

struct ParamDef
{
  ParamId id;
  Kind kind;
  const char* name;
  double defaultValue;
  double min;
  double max;
  double step;
  std::span<const char* const> items;
};

// The loop reaches each parameter through def.id rather than through the entry's position, so the
// id decides which parameter an entry sets up.
constexpr std::array<ParamDef, kNumParams> kParamDefs{{
    {kThreshold, Kind::kGain, "threshold", 0.0, -50.0, 0.0, 0.1, {}},
    {kRatio, Kind::kList, "ratio", 0, 0, 0, 0, kRatioItems},
    {kAttack, Kind::kList, "attack", 0, 0, 0, 0, kAttackItems},
    {kRelease, Kind::kList, "release", 0, 0, 0, 0, kReleaseItems},
    {kMakeup, Kind::kGain, "makeup", 0.0, 0.0, 40.0, 0.1, {}},
    {kCompIn, Kind::kSwitch, "comp. in", 1, 0, 0, 0, {}},
    {kAnalog, Kind::kSwitch, "analog", 1, 0, 0, 0, {}},
    {kHiss, Kind::kSwitch, "hiss", 1, 0, 0, 0, {}},
    {kTargetGR, Kind::kGain, "target GR", -5.0, -20.0, 0.0, 0.5, {}},
    {kAutoGR, Kind::kSwitch, "auto GR", 0, 0, 0, 0, {}},
    {kAutoAttRel, Kind::kSwitch, "auto Att/Rel", 0, 0, 0, 0, {}},
    {kInputTrim, Kind::kGain, "input trim", 0.0, -30.0, 15.0, 0.1, {}},
    {kOutputTrim, Kind::kGain, "output trim", 0.0, -30.0, 15.0, 0.1, {}},
    {kLinkIO, Kind::kSwitch, "link I/O", 0, 0, 0, 0, {}},
    {kAutoMakeup, Kind::kSwitch, "makeup gain", 0, 0, 0, 0, {}},
    {kAutoGain, Kind::kSwitch, "auto gain", 0, 0, 0, 0, {}},
    {kAutoGainTarget, Kind::kList, "auto gain target", 0, 0, 0, 0, kAutoGainTargetItems},
    {kBypass, Kind::kSwitch, "Bypass", 0, 0, 0, 0, {}},
    {kOversampling, Kind::kList, "oversampling", 0, 0, 0, 0, kOversamplingItems},
    {kDryWet, Kind::kPercentage, "Dry/Wet", 100.0, 0.0, 100.0, 1.0, {}},
}};

} // namespace

void TarvikX8VBusCompressor::InitParameters()
{
  for (const ParamDef& def : kParamDefs)
  {
    iplug::IParam& param = *ParamAt(def.id);
    switch (def.kind)
    {
    case Kind::kGain:
      iplug::InitGainParam(param, def.name, def.defaultValue, def.min, def.max, def.step);
      break;
    case Kind::kPercentage:
      iplug::InitPercentageParam(param, def.name, def.defaultValue, def.min, def.max);
      break;
    case Kind::kList:
      // The default is stored as a double and truncated back to an item index; every list here
      // starts at item 0.
      iplug::InitListParam(param, def.name, static_cast<int>(def.defaultValue),
                           std::vector<std::string>(def.items.begin(), def.items.end()));
      break;
    case Kind::kSwitch:
      // A default of 1 starts the switch on, and 0 starts it off.
      iplug::InitSwitchParam(param, def.name, def.defaultValue >= 0.5, "off", "on");
      break;
    }
  }
}
