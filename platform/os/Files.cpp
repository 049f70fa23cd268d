#include "platform/os/Files.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
  std::string temporary = FolderOf(path) + "/." + NameOf(path) + ".XXXXXX";
  Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
  if (file.Get() < 0)
    return errno;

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
  if (const int closeError = file.Close(); error == 0)
    error = closeError;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
    error = errno;
  if (error != 0)
    ::unlink(temporary.c_str());
  return error;
}

std::vector<std::string> ListFolder(const std::string& path)
{
  std::vector<std::string> names;
  DIR* folder = ::opendir(path.c_str());
  if (!folder)
    return names;
  while (const dirent* entry = ::readdir(folder))
  {
    const std::string name = entry->d_name;
    if (name != "." && name != "..")
      names.push_back(name);
  }
  ::closedir(folder);
  return names;
}

} // namespace tarvik::os
