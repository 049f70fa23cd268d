#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvik::os
{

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

// Replaces the file with the bytes, or leaves it exactly as it was: the bytes go to a new file beside it
// (owner read and write only), which is flushed to the disk and then renamed over the old one. Returns 0,
// or the errno value of the first step that failed; nothing of the new file is left behind then.
int ReplaceFile(const std::string& path, const void* data, std::size_t size);

// The names of the folder's entries in the order the system lists them, "." and ".." left out; empty
// when the folder cannot be listed.
std::vector<std::string> ListFolder(const std::string& path);

} // namespace tarvik::os
