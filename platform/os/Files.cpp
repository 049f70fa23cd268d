#include "platform/os/Files.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

namespace tarvik::os
{
namespace
{

// Closes a descriptor once, keeping the first error.
class Descriptor
{
public:
  explicit Descriptor(int descriptor) : fd(descriptor) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor()
  {
    if (fd >= 0)
      ::close(fd);
  }
  int Get() const { return fd; }
  // 0, or the errno of the close.
  int Close()
  {
    const int result = ::close(fd);
    fd = -1;
    return result == 0 ? 0 : errno;
  }

private:
  int fd;
};

std::string FolderOf(const std::string& path)
{
  const auto slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether a name has the form of ReplaceFile's temporary files: the prefix, a target name and the suffix
// with its X's replaced by letters and digits.
bool IsTemporaryName(std::string_view name)
{
  if (name.size() <= kTemporaryPrefix.size() + kTemporarySuffix.size() || !name.starts_with(kTemporaryPrefix))
    return false;
  const std::string_view suffix = name.substr(name.size() - kTemporarySuffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i)
  {
    const char c = suffix[i];
    const bool letterOrDigit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (kTemporarySuffix[i] == 'X' ? !letterOrDigit : c != kTemporarySuffix[i])
      return false;
  }
  return true;
}

std::string_view TargetOfTemporary(std::string_view name)
{
  return name.substr(kTemporaryPrefix.size(),
                     name.size() - kTemporaryPrefix.size() - kTemporarySuffix.size());
}

} // namespace

bool EnsureUserFolder(const std::string& path)
{
  if (path.empty())
    return false;
  struct stat status{};
  if (::stat(path.c_str(), &status) == 0)
    return S_ISDIR(status.st_mode);
  if (::mkdir(path.c_str(), S_IRWXU) == 0)
    return true;
  // Another instance may have created it meanwhile.
  return errno == EEXIST && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

FileContent ReadRegularFile(const std::string& path, std::size_t maxBytes)
{
  FileContent content;
  // Opened without following the caller into a device or a pipe: a FIFO would block the open, and a
  // device could stream without end.
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.Get() < 0)
  {
    content.error = errno;
    return content;
  }
  struct stat status{};
  if (::fstat(file.Get(), &status) != 0)
  {
    content.error = errno;
    return content;
  }
  if (!S_ISREG(status.st_mode))
  {
    content.error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    return content;
  }
  if (status.st_size < 0 || static_cast<uint64_t>(status.st_size) > maxBytes)
  {
    content.error = EFBIG;
    return content;
  }
  // Read to the end, never beyond the limit: the file may have grown since the status query.
  content.bytes.resize(static_cast<std::size_t>(status.st_size) + 1);
  std::size_t filled = 0;
  while (true)
  {
    if (filled == content.bytes.size())
    {
      if (content.bytes.size() > maxBytes)
      {
        content.bytes.clear();
        content.error = EFBIG;
        return content;
      }
      content.bytes.resize(content.bytes.size() + 1);
    }
    const ssize_t got = ::read(file.Get(), content.bytes.data() + filled, content.bytes.size() - filled);
    if (got < 0)
    {
      if (errno == EINTR)
        continue;
      content.bytes.clear();
      content.error = errno;
      return content;
    }
    if (got == 0)
      break;
    filled += static_cast<std::size_t>(got);
  }
  content.bytes.resize(filled);
  content.ok = true;
  return content;
}

int ReplaceFile(const std::string& path, const void* data, std::size_t size)
{
  if (path.empty() || NameOf(path).empty())
    return EINVAL;
  // The temporary name never ends like a preset or preferences file, so no listing ever shows it.
  const std::string folder = FolderOf(path);
  std::string temporary = folder + "/";
  temporary += kTemporaryPrefix;
  temporary += NameOf(path);
  temporary += kTemporarySuffix;
  Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
  if (file.Get() < 0)
    return errno;
  // Held until the temporary file is renamed or removed: no other instance takes it for a stale one.
  ::flock(file.Get(), LOCK_EX);

  // A replaced file keeps who may read and write it, where the file system keeps permissions at all: a
  // file system without them is no reason to lose the save.
  struct stat old{};
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
    ::fchmod(file.Get(), old.st_mode & 0777);

  int error = 0;
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::size_t written = 0;
  while (written < size && error == 0)
  {
    const ssize_t put = ::write(file.Get(), bytes + written, size - written);
    if (put < 0 && errno != EINTR)
      error = errno;
    else if (put > 0)
      written += static_cast<std::size_t>(put);
  }
  if (error == 0 && ::fsync(file.Get()) != 0)
    error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
    error = errno;
  if (error != 0)
  {
    ::unlink(temporary.c_str());
    return error;
  }
  // The new name lives in the folder: until the folder reaches the disk, a power cut can bring the old
  // file back. A folder that cannot be flushed (some file systems refuse) still holds the new file.
  if (Descriptor folderDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      folderDescriptor.Get() >= 0)
    ::fsync(folderDescriptor.Get());
  // The bytes are on the disk and in place; closing the descriptor releases the lock.
  return 0;
}

void RemoveStaleTemporaries(const std::string& folder, const std::function<bool(std::string_view)>& isTarget)
{
  constexpr time_t kStaleSeconds = 60;
  DIR* listing = ::opendir(folder.c_str());
  if (!listing)
    return;
  std::vector<std::string> candidates;
  while (const dirent* entry = ::readdir(listing))
  {
    const std::string_view name = entry->d_name;
    if (IsTemporaryName(name) && isTarget(TargetOfTemporary(name)))
      candidates.emplace_back(name);
  }
  const int folderDescriptor = ::dirfd(listing);
  const time_t now = ::time(nullptr);
  for (const std::string& name : candidates)
  {
    Descriptor file(
        ::openat(folderDescriptor, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    struct stat opened{};
    if (file.Get() < 0 || ::fstat(file.Get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        now - opened.st_mtime < kStaleSeconds || ::flock(file.Get(), LOCK_EX | LOCK_NB) != 0)
      continue;
    // Still the file that was opened under that name, not one that took its place meanwhile.
    struct stat named{};
    if (::fstatat(folderDescriptor, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
      ::unlinkat(folderDescriptor, name.c_str(), 0);
  }
  ::closedir(listing);
}

std::vector<std::string> ListFiles(const std::string& path)
{
  std::vector<std::string> names;
  DIR* folder = ::opendir(path.c_str());
  if (!folder)
    return names;
  while (const dirent* entry = ::readdir(folder))
  {
    bool regular = entry->d_type == DT_REG;
    // Links, and file systems that do not tell the kind in the listing: the kind of what the name opens.
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
    {
      struct stat status{};
      regular = ::fstatat(::dirfd(folder), entry->d_name, &status, 0) == 0 && S_ISREG(status.st_mode);
    }
    if (regular)
      names.emplace_back(entry->d_name);
  }
  ::closedir(folder);
  return names;
}

} // namespace tarvik::os
