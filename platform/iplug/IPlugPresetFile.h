#pragma once

// The preset file of the classic VST program form, as the framework writes and reads it. All integers
// of the 60-byte header are big-endian:
//   0 "CcnK"  4 byte size (chunk size + 60)  8 "FPCh" (chunk form) or "FxCk" (parameter form)
//   12 format version 1  16 plug-in unique ID  20 plug-in version (major*10000 + minor*100 + patch)
//   24 parameter count  28 program name (28 bytes, NUL-padded, at most 27 of name)  56 chunk size
// then the chunk: "tffp", the framework chunk version 0x00010000 (little-endian), then the plug-in's
// state as WriteState appends it. The parameter form holds, from offset 56, one big-endian float per
// parameter: its normalized value.

#include "platform/iplug/IByteChunk.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace iplug
{

inline constexpr std::size_t kPresetHeaderSize = 60;
inline constexpr std::size_t kPresetNameSize = 28;
inline constexpr int32_t kPresetChunkVersion = 0x00010000;
// Far above any preset this plug-in writes (a few kilobytes); a larger file is not read at all.
inline constexpr std::size_t kMaxPresetFileBytes = 1024 * 1024;

// The file's bytes for a plug-in state chunk (what WriteState appended after "tffp" and the version).
std::vector<uint8_t> MakePresetFileBytes(int32_t uniqueId, int32_t vendorVersion, int nParams,
                                         std::string_view programName, const IByteChunk& state);

// What a preset file holds for this plug-in.
struct PresetFileContent
{
  std::string programName;
  bool chunkForm = false;
  // Chunk form: where the plug-in's state starts in the file's bytes; -1 when the file ends before it.
  int stateStart = -1;
  // Parameter form: the normalized values present, in index order (possibly fewer than the parameters).
  std::vector<double> normalizedValues;
};

// Reads the header and locates the content; never reads outside the bytes. No content for a file of
// another kind, version or plug-in, or a parameter form value that is not a finite number.
std::optional<PresetFileContent> ParsePresetFileBytes(const uint8_t* data, std::size_t size, int32_t uniqueId,
                                                      int nParams);

} // namespace iplug
