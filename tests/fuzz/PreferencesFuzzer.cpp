// The preferences reader on arbitrary text: ParsePreferencesDocument on the bytes, and LoadPreferences on
// the same bytes as the preferences file. Both give the same mode, and the document the writer makes of
// that mode reads back as it. A text that is the writer's document of a mode reads as that mode.
#include "core/CreatePluginObject.h"
#include "core/TarvikX8VBusCompressor.h"
#include "editor/Preferences.h"
#include "tests/fuzz/FuzzChecks.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

namespace
{

using tarvik::fuzz::Require;

// The mode a text of the writer's exact form {"dark":<integer>} holds, when it is one.
bool WritersMode(std::string_view text, UiMode& mode)
{
  constexpr std::string_view kOpening = R"({"dark":)";
  if (!text.starts_with(kOpening) || !text.ends_with('}'))
    return false;
  const std::string_view number = text.substr(kOpening.size(), text.size() - kOpening.size() - 1);
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), mode);
  return error == std::errc() && end == number.data() + number.size() &&
         PreferencesDocument(mode) == text; // no leading zeros or "-0"
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
  if (size > 64 * 1024)
    return -1;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const UiMode mode = ParsePreferencesDocument(text);
  Require(ParsePreferencesDocument(PreferencesDocument(mode)) == mode,
          "the written mode reads back as another");
  UiMode written = 0;
  if (WritersMode(text, written))
    Require(mode == written, "the writer's document reads as another mode");

  // One plug-in object for the whole run; each input is its preferences file.
  static const std::unique_ptr<TarvikX8VBusCompressor> plugin = []
  {
    tarvik::fuzz::ScratchPluginFolder();
    return std::unique_ptr<TarvikX8VBusCompressor>(CreatePluginObject({}));
  }();
  {
    std::ofstream file(tarvik::fuzz::ScratchPluginFolder() / kPreferencesFileName,
                       std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  Require(plugin->LoadPreferences() == mode, "the file reads as another mode than its text");
  return 0;
}
