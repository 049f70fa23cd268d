#include "core/TarvikX8VBusCompressor.h"
#include "editor/MessageTags.h"
#include "editor/Preferences.h"
#include "platform/iplug/IPlugConstants.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace
{

// The payload's text: its bytes up to the first NUL or to its size, whichever comes first, and never
// beyond (the decoded buffer need not end with a NUL).
std::string_view PayloadText(int dataSize, const void* data)
{
  if (dataSize <= 0 || !data)
    return {};
  const auto* bytes = static_cast<const char*>(data);
  const auto size = static_cast<std::size_t>(dataSize);
  const void* nul = std::memchr(bytes, '\0', size);
  return {bytes, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes) : size};
}

// The decimal integer at the start of a text, as atoi reads it (white space, a sign, digits; 0 when
// there are none), held within the 32-bit range instead of overflowing.
int32_t LeadingInteger(std::string_view text)
{
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    negative = text[i++] == '-';
  int64_t magnitude = 0;
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    magnitude = std::min(kLimit, magnitude * 10 + (text[i] - '0'));
  const int64_t value = negative ? -magnitude : std::min(magnitude, kLimit - 1);
  return static_cast<int32_t>(value);
}

// A page size member as whole pixels: truncated toward zero; none for a number that is not finite.
bool WholePixels(const nlohmann::json& member, int64_t& pixels)
{
  if (!member.is_number())
    return false;
  const double value = member.get<double>();
  if (!std::isfinite(value))
    return false;
  pixels = static_cast<int64_t>(std::clamp(value, -1e9, 1e9));
  return true;
}

} // namespace

bool TarvikX8VBusCompressor::HandleUIMessage(int msgTag, int, int dataSize, const void* data)
{
  const std::string text(PayloadText(dataSize, data));
  // Malformed payloads end the message without effect; nothing leaves the handler.
  try
  {
    switch (msgTag)
    {
    case kMsgTagFactoryPreset:
      // The slot's stored state follows the last loaded user preset, so "Empty" always means the
      // defaults, never the slot. The page learns the values as after any preset recall.
      if (text == "Empty")
      {
        DefaultParamValues();
        ApplyEveryParam(iplug::kSourceRecall);
        SendParamValuesToPage();
      }
      else
      {
        RestorePresetByName(text);
      }
      break;
    case kMsgTagLoadUserPreset:
      LoadUserPreset(text);
      break;
    case kMsgTagSaveUserPreset:
      SaveUserPreset(text);
      break;
    case kMsgTagPreferences:
    {
      const nlohmann::json doc = nlohmann::json::parse(text);
      const nlohmann::json& dark = doc.at("dark");
      if (!dark.is_string())
        break;
      darkMode = LeadingInteger(dark.get_ref<const std::string&>());
      SavePreferences(darkMode);
      break;
    }
    case kMsgTagResize:
    {
      const nlohmann::json doc = nlohmann::json::parse(text);
      int64_t width = 0;
      int64_t height = 0;
      if (!WholePixels(doc.at("x"), width) || !WholePixels(doc.at("y"), height))
        break;
      // Never beyond the editor's configured limits, whatever the page asks for.
      const iplug::Config& config = GetConfig();
      ResizeEditorFromPage(static_cast<int>(std::clamp<int64_t>(width, config.plugMinWidth, config.plugMaxWidth)),
                           static_cast<int>(std::clamp<int64_t>(height, config.plugMinHeight, config.plugMaxHeight)));
      break;
    }
    default:
      break;
    }
  }
  catch (const std::exception&)
  {
  }
  return true;
}
