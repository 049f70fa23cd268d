/*
 * Finds the per-user data folder by trying sources in order: an in-process override guarded by a
 * mutex, the variable named by kUserDataFolderVariable, an absolute XDG_DATA_HOME, then the home
 * folder with .local/share added. The home folder comes from an absolute $HOME, else from the
 * password database.
 */
#include "platform/os/UserFolders.h"

#include <cstdlib>
#include <mutex>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace tarvik::os
{
namespace
{
std::mutex gOverrideMutex;
std::string gOverride;

std::string HomeFolder()
{
  if (const char* home = std::getenv("HOME"); home && *home == '/')
    return home;
  // No usable $HOME: the password database's entry for this user.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when the system sets no limit, and 16384 bytes are used then.
  std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
  passwd entry{};
  passwd* result = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir &&
      *result->pw_dir == '/')
    return result->pw_dir;
  return {};
}
} // namespace

std::string UserDataFolder()
{
  {
    std::lock_guard lock(gOverrideMutex);
    if (!gOverride.empty())
      return gOverride;
  }
  // Any non-empty value is taken, relative paths included, while XDG_DATA_HOME and the home
  // folders must start with a slash.
  if (const char* variable = std::getenv(kUserDataFolderVariable); variable && *variable)
    return variable;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
    return xdg;
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/.local/share";
}

void OverrideUserDataFolder(std::string path)
{
  std::lock_guard lock(gOverrideMutex);
  gOverride = std::move(path);
}

} // namespace tarvik::os
