// The two commands around the render tool as a new user meets them: scripts/run from any folder, its
// build's progress and errors, and what it and scripts/test install. They run in a copy of the checkout
// whose installer and build tools are stand-ins that note how they were called, with the tool of this
// build in place of the release build's.
#include "tests/tools/RenderToolFixture.h"

namespace
{
using namespace tarvik::test;

const fs::path kSourceDir = TARVIK_SOURCE_DIR;

void WriteProgram(const fs::path& path, const std::string& text)
{
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "#!/usr/bin/env bash\n" << text;
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                  fs::perm_options::add);
}

class RunScript : public RenderTool
{
protected:
  void SetUp() override
  {
    RenderTool::SetUp();
    checkout = dir / "checkout";
    fs::create_directories(checkout / "scripts");
    fs::copy_file(kSourceDir / "scripts" / "run", checkout / "scripts" / "run");
    fs::create_directories(checkout / "build" / "release" / "tools");
    fs::create_symlink(TARVIK_HOST_PROGRAM, checkout / "build" / "release" / "tools" / "tarvik-host");
    const std::string note =
        "echo \"$(basename \"$0\") $* (in $PWD)\" >>" + Quote((dir / "calls").string()) + "\n";
    WriteProgram(checkout / "scripts" / "install-deps", note + "echo Installing: nothing\n");
    // A configure or build that fails as the tools do: the message on the way out, a failing status.
    WriteProgram(dir / "bin" / "cmake", note + R"(if [ "$1" = --preset ] && [ "${FAIL:-}" = configure ]; then
  echo "CMake Error at CMakeLists.txt:20 (find_package): nlohmann_json not found"; exit 1
fi
if [ "$1" = --build ] && [ "${FAIL:-}" = build ]; then
  echo "[3/90] Building CXX object core/x.cpp.o"; echo "core/x.cpp:7:3: error: 'y' was not declared"; exit 1
fi
[ "$1" != --build ] || echo "ninja: no work to do."
)");
  }

  // scripts/run of the copy with args, from the folder from.
  ToolRun Run(const std::vector<std::string>& args, const fs::path& from, const std::string& fail = "")
  {
    return Shell("FAIL=" + Quote(fail) + " PATH=" + Quote((dir / "bin").string()) + ":\"$PATH\" " +
                     CommandLine((checkout / "scripts" / "run").string(), args),
                 from);
  }

  std::string Calls() const { return Slurp(dir / "calls"); }

  fs::path checkout;
};

// A user in a folder of their own gives paths from there: the input is read and the output written
// there, not in the checkout. What it installs and builds goes to standard error.
TEST_F(RunScript, TakesPathsFromTheFolderItIsCalledFrom)
{
  fs::create_directories(dir / "mix");
  WriteSine("mix/song.wav", 2, 44100, 0.3, -6.0);
  const ToolRun run = Run({"song.wav", "out.flac", "--block", "256"}, dir / "mix");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  SF_INFO info;
  ReadAll(dir / "mix" / "out.flac", info);
  EXPECT_EQ(info.frames, static_cast<sf_count_t>(0.3 * 44100));
  EXPECT_FALSE(fs::exists(checkout / "out.flac"));
  EXPECT_EQ(run.out.rfind("plug-in: ", 0), 0u) << run.out;
  EXPECT_NE(run.err.find("Installing: nothing"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("ninja: no work to do."), std::string::npos) << run.err;
  // The installer for the main job alone; configuring and building in the checkout.
  const std::string calls = Calls();
  EXPECT_NE(calls.find("install-deps --main-job (in " + (dir / "mix").string() + ")"), std::string::npos)
      << calls;
  EXPECT_NE(calls.find("cmake --preset release (in " + checkout.string() + ")"), std::string::npos) << calls;
  EXPECT_NE(calls.find("cmake --build --preset release (in " + checkout.string() + ")"), std::string::npos) << calls;
}

// Help is at once: nothing installed, configured or built, wherever the option stands.
TEST_F(RunScript, HelpInstallsAndBuildsNothing)
{
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"-h"}, {"in.wav", "out.wav", "--help"}})
  {
    SCOPED_TRACE(args.back());
    const ToolRun run = Run(args, dir);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.rfind("usage: scripts/run", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("existing OUT is replaced"), std::string::npos) << run.out;
    EXPECT_EQ(Calls(), "");
  }
}

// A configure or build that fails shows its error and stops: the tool does not run.
TEST_F(RunScript, AFailedBuildShowsItsErrorAndRunsNothing)
{
  const std::pair<const char*, const char*> failures[] = {
      {"configure", "CMake Error at CMakeLists.txt:20 (find_package): nlohmann_json not found"},
      {"build", "core/x.cpp:7:3: error: 'y' was not declared"},
  };
  for (const auto& [step, message] : failures)
  {
    SCOPED_TRACE(step);
    const ToolRun run = Run({"--list"}, dir, step);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(std::string(step == std::string("build") ? "build failed" : "configuring")),
              std::string::npos)
        << run.err;
  }
}

struct InstallCase
{
  const char* what;
  const char* option;
  bool installed; // whether every package is there already
  std::vector<std::string> installs;
  std::vector<std::string> leaves;
};

// scripts/install-deps with the package tools as stand-ins: the packages it finds missing are all there
// are, or none.
class InstallDeps : public RenderTool
{
};

// The main job installs what building and running it needs, and not what only the tests need; the tests
// install both; nothing is installed when everything is there.
TEST_F(InstallDeps, TheMainJobInstallsOnlyWhatItNeeds)
{
  const std::vector<std::string> build = {"cmake",      "ninja-build",        "g++",
                                          "pkg-config", "nlohmann-json3-dev", "libsndfile1-dev"};
  const std::vector<std::string> testsOnly = {
      "clang",   "libclang-rt-14-dev", "libgtest-dev", "libgmock-dev", "libbenchmark-dev", "ccache",
      "locales", "zam-plugins",        "chromium",     "ardour"};
  std::vector<std::string> everything = build;
  everything.insert(everything.end(), testsOnly.begin(), testsOnly.end());
  const InstallCase cases[] = {
      {"the main job", "--main-job", false, build, testsOnly},
      {"the tests", "", false, everything, {}},
      {"everything there", "--main-job", true, {}, everything},
  };
  const std::string note = "echo \"$(basename \"$0\") $*\" >>" + Quote((dir / "calls").string()) + "\n";
  WriteProgram(dir / "bin" / "dpkg-query", "[ -n \"${INSTALLED:-}\" ] && printf 'install ok installed'\n");
  WriteProgram(dir / "bin" / "apt-get", note);
  WriteProgram(dir / "bin" / "sudo", "exec \"$@\"\n");
  WriteProgram(dir / "bin" / "node", "\n");
  WriteProgram(dir / "bin" / "npm", "\n");
  for (const InstallCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    fs::remove(dir / "calls");
    const ToolRun run =
        Shell(std::string(c.installed ? "INSTALLED=1 " : "") + "PATH=" + Quote((dir / "bin").string()) +
              ":\"$PATH\" " + Quote((kSourceDir / "scripts" / "install-deps").string()) + " " + c.option);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string installLine;
    std::istringstream calls(Slurp(dir / "calls"));
    for (std::string line; std::getline(calls, line);)
      if (line.rfind("apt-get install", 0) == 0)
        installLine = line + " ";
    EXPECT_EQ(installLine.empty(), c.installs.empty()) << installLine;
    for (const std::string& package : c.installs)
      EXPECT_NE(installLine.find(" " + package + " "), std::string::npos) << package;
    for (const std::string& package : c.leaves)
      EXPECT_EQ(installLine.find(" " + package + " "), std::string::npos) << package;
  }
}

} // namespace
