// A user preset load on arbitrary file bytes (the reader behind ReadPresetFile, from memory). A file
// that is refused changes nothing: not a value, not the preset slot, and the page hears nothing. A file
// that is read leaves every parameter inside its range and on its step grid, gives the slot its program
// name when it has one and a state that restores the current values, sends every value to the page once in index order, and
// saves to a file that loads back to the same values.
#include "core/CreatePluginObject.h"
#include "core/TarvikX8VBusCompressor.h"
#include "platform/iplug/IPlugPresetFile.h"
#include "tests/editor/RecordingWebView.h"
#include "tests/fuzz/FuzzChecks.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

using tarvik::fuzz::Require;

std::vector<double> Values(const TarvikX8VBusCompressor& plugin)
{
  std::vector<double> values;
  for (int i = 0; i < plugin.NParams(); ++i)
    values.push_back(iplug::ParamValue(*plugin.ParamAt(i)));
  return values;
}

std::vector<uint8_t> Bytes(const iplug::IByteChunk& chunk)
{
  return std::vector<uint8_t>(chunk.Data(), chunk.Data() + chunk.Size());
}

std::unique_ptr<TarvikX8VBusCompressor> MakePlugin()
{
  tarvik::fuzz::ScratchPluginFolder();
  return std::unique_ptr<TarvikX8VBusCompressor>(CreatePluginObject({}));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
  if (size > iplug::kMaxPresetFileBytes)
    return -1;
  std::unique_ptr<TarvikX8VBusCompressor> plugin = MakePlugin();
  RecordingWebView view;
  plugin->AttachWebView(&view);
  plugin->SetPageReady();
  const iplug::Config& config = plugin->GetConfig();

  const std::optional<iplug::PresetFileContent> content =
      iplug::ParsePresetFileBytes(data, size, config.uniqueID, plugin->NParams());
  if (content)
  {
    Require(content->stateStart >= -1 && content->stateStart <= static_cast<int>(size), "state outside the file");
    Require(content->normalizedValues.size() <= static_cast<std::size_t>(plugin->NParams()), "too many values");
    Require(content->programName.size() < iplug::kPresetNameSize + 1, "program name longer than its field");
  }

  const std::vector<double> valuesBefore = Values(*plugin);
  const std::string nameBefore = plugin->PresetAt(0)->name;
  const std::vector<uint8_t> slotBefore = Bytes(plugin->PresetAt(0)->state);

  if (plugin->ReadPresetBytes(data, size) == 0)
  {
    Require(Values(*plugin) == valuesBefore, "a refused file changed a value");
    Require(plugin->PresetAt(0)->name == nameBefore, "a refused file renamed the slot");
    Require(Bytes(plugin->PresetAt(0)->state) == slotBefore, "a refused file changed the slot");
    Require(view.scripts.empty(), "a refused file sent something to the page");
    return 0;
  }

  Require(content.has_value(), "a file the reader refuses was applied");
  for (int i = 0; i < plugin->NParams(); ++i)
    Require(tarvik::fuzz::InsideRangeAndGrid(*plugin->ParamAt(i)), "value outside its range or step grid");
  const std::string expectedName = content->programName.empty() ? nameBefore : content->programName;
  Require(plugin->PresetAt(0)->name == expectedName, "the slot did not take the program name");
  // The slot holds the values as read; applying them again gives what the plug-in holds now.
  std::unique_ptr<TarvikX8VBusCompressor> fromSlot = MakePlugin();
  Require(fromSlot->ReadState(plugin->PresetAt(0)->state, 0) > 0, "the slot does not read back");
  Require(Values(*fromSlot) == Values(*plugin), "the slot does not hold the loaded state");

  Require(view.scripts.size() == static_cast<std::size_t>(plugin->NParams()), "not every value sent to the page");
  for (int i = 0; i < plugin->NParams(); ++i)
  {
    char expected[64];
    std::snprintf(expected, sizeof expected, "SPVFD(%d, %.6f)", i, iplug::NormalizedValue(*plugin->ParamAt(i)));
    Require(view.scripts[static_cast<std::size_t>(i)] == expected, "the page was sent another value");
  }

  // What was loaded saves as a file that loads back to the same values.
  iplug::IByteChunk state;
  plugin->WriteState(state);
  const std::vector<uint8_t> file = iplug::MakePresetFileBytes(config.uniqueID, config.vendorVersion,
                                                               plugin->NParams(), expectedName, state);
  std::unique_ptr<TarvikX8VBusCompressor> reloaded = MakePlugin();
  Require(reloaded->ReadPresetBytes(file.data(), file.size()) == 1, "a saved preset does not load");
  Require(Values(*reloaded) == Values(*plugin), "a saved preset loads other values");
  return 0;
}
