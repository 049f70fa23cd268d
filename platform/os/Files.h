#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::os
{

// ReplaceFile writes the bytes first to a hidden temporary file beside the target, named the prefix, the
// target's name and the suffix (whose X's the system replaces with letters and digits).
inline constexpr std::string_view kTemporaryPrefix = ".";
inline constexpr std::string_view kTemporarySuffix = ".XXXXXX";
// The longest name of one file that every file system the plug-in's folder lies on takes.
inline constexpr std::size_t kMaxFileNameBytes = 255;
// The longest target name that ReplaceFile can write, its temporary file's affixes added.
inline constexpr std::size_t kMaxReplaceableNameBytes =
    kMaxFileNameBytes - kTemporaryPrefix.size() - kTemporarySuffix.size();

// Main thread (all of these). Creates the folder, one level, for the user alone (read, write and search
// for the owner only) when it does not exist. The process's file-creation mask is left alone. True when
// the folder exists afterwards.
bool EnsureUserFolder(const std::string& path);

// The whole content of a regular file of at most maxBytes bytes. Anything else (a missing file, a folder,
// a device or a pipe, a larger file, a read error) gives no content and the reason: an errno value, or
// EFBIG for a file over the limit.
struct FileContent
{
  bool ok = false;
  int error = 0;
  std::vector<uint8_t> bytes;
};
FileContent ReadRegularFile(const std::string& path, std::size_t maxBytes);

// Replaces the file with the bytes, or leaves it exactly as it was: the bytes go to a temporary file
// beside it (locked while it exists, with the old file's permissions, or owner read and write only for a
// new file), which is flushed to the disk and then renamed over the old one; the folder is flushed after
// the rename, so that the new name survives a power cut. Returns 0, or the errno value of the first step
// that failed; nothing of the new file is left behind then.
int ReplaceFile(const std::string& path, const void* data, std::size_t size);

// Removes the temporary files that a ReplaceFile cut short (a crash, a kill) left in the folder, for the
// targets whose names isTarget accepts: those that no writer holds and that have not changed for a minute.
void RemoveStaleTemporaries(const std::string& folder, const std::function<bool(std::string_view)>& isTarget);

// The names of the folder's regular files (links to them included) in the order the system lists them;
// empty when the folder cannot be listed.
std::vector<std::string> ListFiles(const std::string& path);

} // namespace tarvik::os
