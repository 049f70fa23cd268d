#include "platform/os/Files.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The file system calls that decide whether a replaced file survives a power cut, as the code under test
// makes them: this executable's own fsync and rename stand in front of the C library's and note each call
// (with the path the descriptor stands for) while a test listens.
namespace
{
bool listening = false;
std::vector<std::string> calls;

std::string PathOfDescriptor(int fd)
{
  char path[4096];
  const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
  return length < 0 ? "?" : std::string(path, static_cast<std::size_t>(length));
}
} // namespace

extern "C" int fsync(int fd)
{
  if (listening)
    calls.push_back("fsync " + PathOfDescriptor(fd));
  static const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
  return real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept
{
  if (listening)
    calls.push_back(std::string("rename ") + from + " " + to);
  static const auto real = reinterpret_cast<int (*)(const char*, const char*)>(::dlsym(RTLD_NEXT, "rename"));
  return real(from, to);
}

namespace
{

namespace fs = std::filesystem;

class Files : public ::testing::Test
{
protected:
  void SetUp() override
  {
    std::string pattern = (fs::temp_directory_path() / "tarvik-files-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    // The path the system gives back for descriptors, links resolved.
    folder = fs::canonical(pattern);
  }
  void TearDown() override
  {
    listening = false;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  void Write(const std::string& name, const std::string& bytes, int ageSeconds = 0) const
  {
    std::ofstream(folder / name, std::ios::binary) << bytes;
    const timespec times[2] = {{::time(nullptr) - ageSeconds, 0}, {::time(nullptr) - ageSeconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder / name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }
  std::string Read(const std::string& name) const
  {
    std::ifstream in(folder / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<std::string> Names() const
  {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder;
};

TEST_F(Files, AReplacementReachesTheDiskThenTakesTheNameThenTheFolderReachesTheDisk)
{
  Write("Mine.fxp", "old");
  const std::string target = (folder / "Mine.fxp").string();
  calls.clear();
  listening = true;
  ASSERT_EQ(tarvik::os::ReplaceFile(target, "new", 3), 0);
  listening = false;
  EXPECT_EQ(Read("Mine.fxp"), "new");
  ASSERT_EQ(calls.size(), 3u) << testing::PrintToString(calls);
  // The temporary file is hidden beside the target, and named after it.
  const std::string temporaryPrefix = "fsync " + (folder / ".Mine.fxp.").string();
  EXPECT_TRUE(calls[0].starts_with(temporaryPrefix)) << calls[0];
  const std::string temporary = calls[0].substr(6);
  EXPECT_EQ(temporary.size(), (folder / ".Mine.fxp.XXXXXX").string().size());
  EXPECT_EQ(calls[1], "rename " + temporary + " " + target);
  EXPECT_EQ(calls[2], "fsync " + folder.string());
  EXPECT_EQ(Names(), std::vector<std::string>{"Mine.fxp"});
}

TEST_F(Files, AReplacedFileKeepsItsPermissionsAndANewOneIsTheUsersAlone)
{
  for (const mode_t mode : {0644, 0600, 0640, 0444})
  {
    SCOPED_TRACE(mode);
    Write("kept", "old");
    ASSERT_EQ(::chmod((folder / "kept").c_str(), mode), 0);
    ASSERT_EQ(tarvik::os::ReplaceFile((folder / "kept").string(), "new", 3), 0);
    struct stat status{};
    ASSERT_EQ(::stat((folder / "kept").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode);
    EXPECT_EQ(Read("kept"), "new");
  }
  ASSERT_EQ(tarvik::os::ReplaceFile((folder / "new").string(), "x", 1), 0);
  struct stat status{};
  ASSERT_EQ(::stat((folder / "new").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
}

// Only what a replacement cut short leaves behind goes: a temporary file of an accepted target that no
// writer holds and that nobody has touched for a minute.
TEST_F(Files, StaleTemporariesAreRemovedAndNothingElse)
{
  struct Entry
  {
    const char* name;
    int ageSeconds;
    bool removed;
  };
  const Entry entries[] = {
      {".Mine.fxp.a1B2c3", 3600, true},
      {".Mine.fxp.Zz9Yy8", 61, true},
      {".preferences.json.000000", 3600, true},
      {".Mine.fxp.a1B2c3-fresh", 3600, false}, // not of the form
      {".Mine.fxp.q1w2e3", 30, false},         // may still be written
      {".Mine.fxp.a1B2c", 3600, false},
      {".Mine.fxp.a1B2c!", 3600, false},
      {"Mine.fxp.a1B2c3", 3600, false},
      {".notes.txt.a1B2c3", 3600, false}, // a target not accepted
      {".a1B2c3", 3600, false},
      {"Mine.fxp", 3600, false},
      {".hidden", 3600, false},
  };
  for (const Entry& e : entries)
    Write(e.name, "x", e.ageSeconds);
  // A writer holds its temporary file locked for as long as it exists, however long that takes.
  Write(".Held.fxp.h0LdIt", "x", 3600);
  const int held = ::open((folder / ".Held.fxp.h0LdIt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  // Folders and links are never temporaries of a replacement.
  fs::create_directory(folder / ".Dir.fxp.d1r2c3");
  fs::create_symlink(folder / "Mine.fxp", folder / ".Link.fxp.l1n2k3");

  tarvik::os::RemoveStaleTemporaries(folder.string(), [](std::string_view target)
                                     { return target.ends_with(".fxp") || target == "preferences.json"; });
  ::close(held);

  std::vector<std::string> expected = {".Held.fxp.h0LdIt", ".Dir.fxp.d1r2c3", ".Link.fxp.l1n2k3"};
  for (const Entry& e : entries)
    if (!e.removed)
      expected.push_back(e.name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(), expected);
  EXPECT_EQ(Read("Mine.fxp"), "x");
}

TEST_F(Files, TheListingHoldsRegularFilesAndLinksToThem)
{
  Write("file.fxp", "x");
  fs::create_directory(folder / "folder.fxp");
  fs::create_symlink(folder / "file.fxp", folder / "link to file.fxp");
  fs::create_directory_symlink(folder / "folder.fxp", folder / "link to folder.fxp");
  fs::create_symlink(folder / "missing", folder / "dangling.fxp");
  ASSERT_EQ(::mkfifo((folder / "pipe.fxp").c_str(), 0600), 0);
  std::vector<std::string> listed = tarvik::os::ListFiles(folder.string());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"file.fxp", "link to file.fxp"}));
  EXPECT_TRUE(tarvik::os::ListFiles((folder / "missing").string()).empty());
}

} // namespace
