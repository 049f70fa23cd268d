#include "core/TarvikX8VBusCompressor.h"
#include "editor/PluginDataFolder.h"
#include "editor/UserPresetName.h"
#include "platform/os/Files.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <string_view>

void TarvikX8VBusCompressor::ScanUserPresets()
{
  userPresetNames.clear();
  const std::string folder = PluginDataFolder();
  if (folder.empty())
    return;
  tarvik::os::EnsureUserFolder(folder);
  // In the order the system lists the entries; only the names that a load would accept.
  std::string name;
  for (const std::string& entry : tarvik::os::ListFolder(folder))
  {
    if (PresetNameOfEntry(entry, name))
      userPresetNames.push_back(name);
  }
}

void TarvikX8VBusCompressor::LoadUserPreset(std::string_view name)
{
  const std::string path = UserPresetPath(name);
  if (!path.empty())
    ReadPresetFile(path.c_str());
}

void TarvikX8VBusCompressor::SaveUserPreset(std::string_view name)
{
  const std::string path = UserPresetPath(name);
  if (path.empty())
    return;
  {
    std::lock_guard lock(fileMutex);
    WritePresetFile(path.c_str());
  }
  ScanUserPresets();
  SendUserPresetNames();
}

bool TarvikX8VBusCompressor::IsStateDocument(const iplug::IByteChunk& chunk, int startPos) const
{
  // The document's framing: a little-endian length of at least 1 and the whole text inside the chunk.
  if (startPos < 0 || int64_t{startPos} + 4 > chunk.Size())
    return false;
  const uint8_t* at = chunk.Data() + startPos;
  const auto length =
      static_cast<int32_t>(uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24);
  if (length < 1 || int64_t{startPos} + 4 + length > chunk.Size())
    return false;
  std::string_view text(reinterpret_cast<const char*>(at + 4), static_cast<std::size_t>(length));
  text = text.substr(0, text.find('\0'));

  // The document's shape, as the state reader takes it: elements are objects with a string name, and
  // an element that names a parameter holds a finite number.
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false, false);
  if (doc.is_discarded() || !(doc.is_object() || doc.is_null()))
    return false;
  const auto elements = doc.find("params");
  if (elements == doc.end() || elements->empty())
    return true;
  if (!elements->is_array())
    return false;
  for (const nlohmann::json& element : *elements)
  {
    if (!element.is_object())
      return false;
    const auto elementName = element.find("name");
    if (elementName == element.end() || !elementName->is_string())
      return false;
    for (int i = 0; i < NParams(); ++i)
    {
      if (ParamAt(i)->Name() != elementName->get_ref<const std::string&>())
        continue;
      const auto value = element.find("value");
      if (value == element.end() || !value->is_number() || !std::isfinite(value->get<double>()))
        return false;
    }
  }
  return true;
}
