/*
 * Prints a plug-in's identity to standard output: name, vendor, versions, class id in hex, bus
 * counts, and whether it takes mono and stereo. A table follows with one row per parameter. All
 * values come from the plug-in and its controller. Display texts go through ParameterText and
 * Utf8Of, so the listing shows values as --set reads them.
 */
#include "tools/ParameterListing.h"

#include "tools/ParameterSetting.h"
#include "tools/vst3host/Vst3Plugin.h"

#include <cstdio>
#include <string>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
// Each of the 16 bytes becomes two upper-case hex digits, in memory order, giving 32 characters.
std::string Hex(const TUID id)
{
  std::string text;
  char pair[3];
  for (int i = 0; i < 16; ++i)
  {
    std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned>(static_cast<uint8>(id[i])));
    text += pair;
  }
  return text;
}
} // namespace

void ListIdentityAndParameters(tarvik::vst3host::Vst3Plugin& plugin)
{
  const PClassInfo2& info = plugin.ClassInfo();
  // An empty vendor in the class description falls back to the factory's vendor.
  const char* vendor = info.vendor[0] ? info.vendor : plugin.FactoryInfo().vendor;
  std::printf("%s by %s, version %s (%s; %s)\n", info.name, vendor, info.version[0] ? info.version : "?",
              info.subCategories, info.sdkVersion[0] ? info.sdkVersion : "?");
  std::printf("class %s", Hex(info.cid).c_str());
  std::string takes;
  // Only one and two channels are asked about, so other layouts never appear in this line.
  for (int32 channels : {1, 2})
  {
    if (plugin.TakesChannels(channels))
      takes += std::string(takes.empty() ? "" : " and ") + (channels == 1 ? "mono" : "stereo");
  }
  std::printf(", buses %zu in and %zu out, takes %s\n", plugin.InputBuses().size(), plugin.OutputBuses().size(),
              takes.empty() ? "neither mono nor stereo" : takes.c_str());

  std::printf("\n%6s  %-17s %-28s %-9s %s\n", "id", "name", "range", "default", "shown as");
  IEditController& controller = *plugin.Controller();
  for (const ParameterInfo& param : plugin.Parameters())
  {
    const std::string unit = Utf8Of(param.units);
    std::string range;
    // A parameter with 1 to 16 steps lists every step's text at step/stepCount. For example,
    // stepCount 2 asks for the texts at 0, 0.5 and 1 and joins them with "|". Other parameters
    // show only the texts at both ends.
    if (param.stepCount > 0 && param.stepCount <= 16)
    {
      for (int32 step = 0; step <= param.stepCount; ++step)
        range += (range.empty() ? "" : "|") +
                 ParameterText(plugin, param.id, static_cast<double>(step) / param.stepCount);
    }
    else
    {
      range = ParameterText(plugin, param.id, 0.0) + " to " + ParameterText(plugin, param.id, 1.0);
      if (!unit.empty())
        range += " " + unit;
    }
    char defaultText[32];
    // The default is printed as a plain number from the controller's conversion. The current
    // value, in the next column, is the plug-in's own text.
    std::snprintf(defaultText, sizeof defaultText, "%g",
                  controller.normalizedParamToPlain(param.id, param.defaultNormalizedValue));
    std::string shown = ParameterText(plugin, param.id, controller.getParamNormalized(param.id));
    if (!unit.empty())
      shown += " " + unit;
    std::string flags;
    if (param.flags & ParameterInfo::kIsBypass)
      flags += " (host bypass)";
    if (param.flags & ParameterInfo::kIsReadOnly)
      flags += " (read-only)";
    // The widths only pad, so a longer title or range pushes the rest of the row to the right.
    std::printf("%6u  %-17s %-28s %-9s %s%s\n", param.id, Utf8Of(param.title).c_str(), range.c_str(), defaultText,
                shown.c_str(), flags.c_str());
  }
}
