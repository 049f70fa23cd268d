#include "tools/ParameterListing.h"

#include "core/PluginConfig.h"
#include "core/TarvikX8VBusCompressor.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace
{

std::string FourCharText(int32_t code)
{
  std::string text(4, ' ');
  for (int i = 0; i < 4; ++i)
    text[static_cast<std::size_t>(i)] =
        static_cast<char>((static_cast<uint32_t>(code) >> (24 - 8 * i)) & 0xFF);
  return text;
}

} // namespace

void ListIdentityAndParameters(const TarvikX8VBusCompressor& plugin)
{
  const iplug::Config& config = plugin.GetConfig();
  const auto version = static_cast<uint32_t>(config.vendorVersion);
  std::printf("%s by %s, version %u.%u.%u (%s)\n", config.pluginName, config.mfrName, version >> 16,
              (version >> 8) & 0xFF, version & 0xFF, tarvik::kFlavourName);
  std::printf("unique id %s (0x%08X), manufacturer %s, channels \"%s\", editor %dx%d\n",
              FourCharText(config.uniqueID).c_str(), static_cast<uint32_t>(config.uniqueID),
              FourCharText(config.mfrID).c_str(), config.channelIOStr, config.plugWidth, config.plugHeight);
  std::printf("\n%3s  %-17s %-28s %-9s %s\n", "#", "name", "range", "default", "shown as");
  for (int i = 0; i < plugin.NParams(); ++i)
  {
    const iplug::IParam& param = *plugin.ParamAt(i);
    std::string range;
    if (param.DisplayTexts().empty())
    {
      range = iplug::DisplayTextOfValue(param, param.Min()) + " to " +
              iplug::DisplayTextOfValue(param, param.Max());
      if (!param.Label().empty())
        range += " " + param.Label();
    }
    else
    {
      for (const auto& entry : param.DisplayTexts())
        range += (range.empty() ? "" : "|") + entry.text;
    }
    std::string shown = iplug::DisplayTextOfValue(param, iplug::ParamValue(param));
    if (!param.Label().empty())
      shown += " " + param.Label();
    char defaultText[32];
    std::snprintf(defaultText, sizeof defaultText, "%g", param.Default());
    std::printf("%3d  %-17s %-28s %-9s %s\n", i, param.Name().c_str(), range.c_str(), defaultText,
                shown.c_str());
  }
}
