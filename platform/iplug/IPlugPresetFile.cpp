/*
 * Builds and parses the classic program preset file laid out in IPlugPresetFile.h and connects it
 * to the plug-in's state. Writing wraps WriteState's output in the header, with its integers
 * emitted big-endian, and replaces the file through the OS layer. Reading goes from path to bytes
 * to ParsePresetFileBytes, then applies the chunk form through ReadState or the parameter form as
 * stored values. The outcome is then written into the current preset slot and restored from there.
 */
#include "platform/iplug/IPlugPresetFile.h"

#include "platform/iplug/IPlugConstants.h"
#include "platform/iplug/IPlugPluginBase.h"
#include "platform/os/Files.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace iplug
{
namespace
{

// Most significant byte first: 0x01020304 is emitted as 01 02 03 04.
void PutBigEndian(std::vector<uint8_t>& out, uint32_t value)
{
  out.push_back(static_cast<uint8_t>(value >> 24));
  out.push_back(static_cast<uint8_t>(value >> 16));
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

uint32_t BigEndianAt(const uint8_t* data)
{
  return uint32_t{data[0]} << 24 | uint32_t{data[1]} << 16 | uint32_t{data[2]} << 8 | uint32_t{data[3]};
}

void PutTag(std::vector<uint8_t>& out, const char (&tag)[5])
{
  out.insert(out.end(), tag, tag + 4);
}

bool TagAt(const uint8_t* data, const char (&tag)[5])
{
  return std::memcmp(data, tag, 4) == 0;
}

// The high 16 bits, the next 8 and the low 8 become decimal fields: 0x00010203 gives 1*10000 +
// 2*100 + 3 = 10203.
int32_t PresetVersion(int32_t vendorVersion)
{
  const auto v = static_cast<uint32_t>(vendorVersion);
  return static_cast<int32_t>((v >> 16) * 10000 + ((v >> 8) & 0xFF) * 100 + (v & 0xFF));
}

} // namespace

std::vector<uint8_t> MakePresetFileBytes(int32_t uniqueId, int32_t vendorVersion, int nParams,
                                         std::string_view programName, const IByteChunk& state)
{
  // The chunk is the four-byte tag and four-byte version ahead of the state: a 100-byte state
  // gives 108, and the size field below gives 168, the whole file's length.
  const auto chunkSize = static_cast<uint32_t>(8 + state.Size());
  std::vector<uint8_t> file;
  file.reserve(kPresetHeaderSize + chunkSize);
  PutTag(file, "CcnK");
  PutBigEndian(file, chunkSize + static_cast<uint32_t>(kPresetHeaderSize));
  PutTag(file, "FPCh");
  PutBigEndian(file, 1);
  PutBigEndian(file, static_cast<uint32_t>(uniqueId));
  PutBigEndian(file, static_cast<uint32_t>(PresetVersion(vendorVersion)));
  PutBigEndian(file, static_cast<uint32_t>(nParams));
  // At most 27 bytes of name, padded with zeros to 28, so the field always ends in a zero; a
  // 30-byte name loses its last three bytes.
  const std::string_view name = programName.substr(0, kPresetNameSize - 1);
  file.insert(file.end(), name.begin(), name.end());
  file.resize(file.size() + kPresetNameSize - name.size(), 0);
  PutBigEndian(file, chunkSize);
  PutTag(file, "tffp");
  // The chunk's own integers are little-endian.
  for (int shift = 0; shift < 32; shift += 8)
    file.push_back(static_cast<uint8_t>(static_cast<uint32_t>(kPresetChunkVersion) >> shift));
  file.insert(file.end(), state.Data(), state.Data() + state.Size());
  return file;
}

std::optional<PresetFileContent> ParsePresetFileBytes(const uint8_t* data, std::size_t size, int32_t uniqueId,
                                                      int nParams)
{
  // The first 20 bytes hold every field read here; another format version or unique ID is refused
  // before the name or content is looked at.
  if (!data || size < 20 || !TagAt(data, "CcnK") || BigEndianAt(data + 12) != 1 ||
      BigEndianAt(data + 16) != static_cast<uint32_t>(uniqueId))
    return std::nullopt;

  PresetFileContent content;
  // The name is read only when the whole 28-byte field lies inside the data; strnlen stops at the
  // field's end when it holds no zero.
  if (size >= 56)
  {
    const auto* name = reinterpret_cast<const char*>(data + 28);
    content.programName.assign(name, strnlen(name, kPresetNameSize));
  }

  if (TagAt(data + 8, "FPCh"))
  {
    content.chunkForm = true;
    std::size_t start = kPresetHeaderSize;
    // With the framework's tag, its 8-byte prefix is skipped; without it the state starts at
    // offset 60. A tagged file of 64 to 67 bytes leaves stateStart at -1.
    if (size >= 64 && TagAt(data + 60, "tffp"))
      start = 68; // the framework chunk's version is not read
    content.stateStart = size >= start ? static_cast<int>(start) : -1;
    return content;
  }
  if (TagAt(data + 8, "FxCk"))
  {
    for (int i = 0; i < nParams; ++i)
    {
      // Values stop at the data's end, so a short file yields fewer values than parameters; one
      // non-finite value refuses the whole file.
      const std::size_t at = 56 + 4 * static_cast<std::size_t>(i);
      if (at + 4 > size)
        break;
      const uint32_t bits = BigEndianAt(data + at);
      float value;
      std::memcpy(&value, &bits, sizeof value);
      if (!std::isfinite(value))
        return std::nullopt;
      content.normalizedValues.push_back(value);
    }
    return content;
  }
  return std::nullopt;
}

bool IPluginBase::WritePresetFile(const char* path)
{
  if (!path || !*path)
    return false;
  IByteChunk state;
  WriteState(state);
  // The name comes from the current preset slot, or is empty when there is none.
  const IPreset* current = PresetAt(currentPresetIdx);
  const std::vector<uint8_t> bytes = MakePresetFileBytes(pluginConfig.uniqueID, pluginConfig.vendorVersion,
                                                         NParams(), current ? current->name : "", state);
  // A nonzero result is the error number, printed before returning false.
  if (const int error = tarvik::os::ReplaceFile(path, bytes.data(), bytes.size()); error != 0)
  {
    ReportFileError(error);
    return false;
  }
  return true;
}

void IPluginBase::ReportFileError(int error)
{
  std::printf("Error %d \n", error);
  std::fflush(stdout);
}

int IPluginBase::ReadPresetFile(const char* path)
{
  if (!path || !*path)
    return 0;
  const tarvik::os::FileContent file = tarvik::os::ReadRegularFile(path, kMaxPresetFileBytes);
  // A failed read, whatever its cause, gives 0 with nothing changed.
  if (!file.ok)
    return 0;
  return ReadPresetBytes(file.bytes.data(), file.bytes.size());
}

int IPluginBase::ReadPresetBytes(const uint8_t* data, std::size_t size)
{
  // Checked here too, for bytes that did not come through ReadPresetFile.
  if (size > kMaxPresetFileBytes)
    return 0;
  const std::optional<PresetFileContent> content =
      ParsePresetFileBytes(data, size, pluginConfig.uniqueID, NParams());
  if (!content)
    return 0;

  if (content->chunkForm)
  {
    IByteChunk chunk;
    // The whole file is copied, so stateStart, a file offset, is a valid position in the chunk.
    chunk.PutBytes(data, static_cast<int>(size));
    // A state is taken when it is the plug-in's document or the binary layout of older files with every
    // value inside its range; anything else is refused whole, as the binary fallback would take damaged
    // text for parameter values.
    if (content->stateStart >= 0 && !IsStateDocument(chunk, content->stateStart) &&
        BinaryParamsEnd(chunk, content->stateStart) < 0)
      return 0;
    ReadState(chunk, content->stateStart);
  }
  else
  {
    for (std::size_t i = 0; i < content->normalizedValues.size(); ++i)
    {
      // normalizedValues has at most NParams() entries, so each index names a parameter; values
      // map linearly, e.g. 0.25 on a 20 to 100 range gives 40.
      IParam& param = *ParamAt(static_cast<int>(i));
      SetParamValue(param, param.Min() + content->normalizedValues[i] * (param.Max() - param.Min()));
    }
  }

  // The loaded state takes the current preset's place, and its name when it has one.
  if (IPreset* current = currentPresetIdx >= 0 && currentPresetIdx < NPresets()
                             ? &presets[static_cast<std::size_t>(currentPresetIdx)]
                             : nullptr)
  {
    // The slot is filled from WriteState after the read, so it holds the plug-in's own form rather
    // than the file's bytes.
    current->initialised = true;
    current->state.Clear();
    WriteState(current->state);
    if (!content->programName.empty())
      current->name = content->programName;
  }
  // Reads the slot back and sends every value to the page; with no valid current slot nothing is
  // restored or sent.
  RestorePreset(currentPresetIdx);
  return 1;
}

} // namespace iplug
