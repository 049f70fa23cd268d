// What the render tool writes and where: the format the output's name asks for, the input never taken
// for the output, and nothing left behind when a render is interrupted; on a terminal, a progress bar
// that makes way for the summary.
#include "tests/tools/RenderToolFixture.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <thread>

namespace
{
using namespace tarvik::test;

struct FormatCase
{
  const char* what;
  const char* in;
  int inFormat;
  const char* out;
  int outFormat;
};

// The output's extension chooses its container; the input's sample format stays where the container
// takes it.
TEST_F(RenderTool, TheOutputsExtensionChoosesItsFormat)
{
  const FormatCase cases[] = {
      {"Vorbis into WAV", "in.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "out.wav",
       SF_FORMAT_WAV | SF_FORMAT_PCM_24},
      {"float into FLAC, which has none", "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "out.flac",
       SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
      {"16-bit into FLAC", "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "out.flac",
       SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
      {"float into AIFF", "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "out.aiff",
       SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
      {"16-bit into Ogg", "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "out.ogg",
       SF_FORMAT_OGG | SF_FORMAT_VORBIS},
      {"an extension in capitals", "in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "OUT.WAV",
       SF_FORMAT_WAV | SF_FORMAT_PCM_16},
      {"an extension of libsndfile's own list", "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, "out.caf",
       SF_FORMAT_CAF | SF_FORMAT_PCM_24},
  };
  for (const FormatCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    const auto in = WriteSine(c.in, 2, 48000, 0.2, -6.0, c.inFormat);
    const auto out = dir / c.out;
    const ToolRun run = Tool({in.string(), out.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    SF_INFO inInfo, outInfo;
    ReadAll(in, inInfo);
    const auto output = ReadAll(out, outInfo);
    EXPECT_EQ(outInfo.format, c.outFormat);
    EXPECT_EQ(outInfo.channels, 2);
    EXPECT_EQ(outInfo.samplerate, 48000);
    EXPECT_EQ(outInfo.frames, inInfo.frames);
    EXPECT_GT(*std::max_element(output.begin(), output.end()), 0.1);
    fs::remove(in);
    fs::remove(out);
  }
}

// The input named again as the output, however it is spelled, is refused before anything is written:
// the input stays as it was. Another existing file is replaced.
TEST_F(RenderTool, RefusesTheInputAsItsOwnOutput)
{
  const auto in = WriteSine("in.wav", 2, 44100, 0.2, -6.0);
  fs::create_directories(dir / "sub");
  fs::create_symlink(in, dir / "link.wav");
  fs::create_hard_link(in, dir / "hard.wav");
  const std::string before = Slurp(in);
  const std::pair<const char*, std::string> spellings[] = {
      {"the same path", in.string()},
      {"relative to the current folder", "in.wav"},
      {"with ./", "./in.wav"},
      {"through another folder", "sub/../in.wav"},
      {"through a symbolic link", "link.wav"},
      {"through a hard link", "hard.wav"},
  };
  for (const auto& [what, out] : spellings)
  {
    SCOPED_TRACE(what);
    const ToolRun run = Tool({in.string(), out}, dir);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("it is the input file"), std::string::npos) << run.err;
    EXPECT_EQ(Slurp(in), before);
    EXPECT_TRUE(fs::is_symlink(dir / "link.wav"));
    EXPECT_EQ(PartialFiles(), std::vector<std::string>{});
  }

  std::ofstream(dir / "other.wav") << "earlier";
  const ToolRun run = Tool({"in.wav", "other.wav"}, dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  SF_INFO inInfo, outInfo;
  ReadAll(in, inInfo);
  ReadAll(dir / "other.wav", outInfo);
  EXPECT_EQ(outInfo.frames, inInfo.frames);
}

// The tool started as a shell starts a program, with its output and errors in files of dir.
pid_t Spawn(const std::vector<std::string>& args, const fs::path& dir)
{
  std::vector<std::string> words = {TARVIK_HOST_PROGRAM};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, (dir / "stdout").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, (dir / "stderr").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The signals act as they do for a program a shell starts in the foreground, whatever the test runner
  // set for itself.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, argv[0], &files, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&files);
  return failed ? -1 : pid;
}

// Ctrl-C or SIGTERM during a render: the tool stops, leaves neither its temporary file nor an output,
// and ends by the signal, as a program that has no handler for it does.
TEST_F(RenderTool, ASignalDuringARenderLeavesNothingBehind)
{
  // A minute of silence in blocks of one frame: a render that lasts far longer than it takes to
  // interrupt it.
  const std::vector<std::vector<double>> silence(2, std::vector<double>(60 * 48000, 0.0));
  const auto in = WriteSamples("in.flac", silence, 48000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  for (int signal : {SIGINT, SIGTERM})
  {
    SCOPED_TRACE(strsignal(signal));
    const fs::path out = dir / "out.flac";
    const pid_t pid = Spawn({in.string(), out.string(), "--block", "1", "--set", "oversampling=8x"}, dir);
    ASSERT_GT(pid, 0);
    // The temporary output appears once the render is under way.
    int status = 0;
    bool ended = false;
    while (PartialFiles().empty() && !ended)
    {
      ended = waitpid(pid, &status, WNOHANG) == pid;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(ended) << "the render ended before it could be interrupted: " << Slurp(dir / "stderr");
    kill(pid, signal);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 0, signal);
    EXPECT_EQ(PartialFiles(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(Slurp(dir / "stdout"), "");
  }
}

// What a terminal shows of text written to it: carriage returns start the line over, and what follows
// writes over what was there. Trailing spaces dropped.
std::vector<std::string> ScreenLines(const std::string& written)
{
  std::vector<std::string> lines(1);
  std::size_t column = 0;
  for (char c : written)
  {
    if (c == '\n')
    {
      lines.emplace_back();
      column = 0;
    }
    else if (c == '\r')
    {
      column = 0;
    }
    else
    {
      std::string& line = lines.back();
      if (column < line.size())
        line[column] = c;
      else
        line += c;
      ++column;
    }
  }
  for (std::string& line : lines)
    line.erase(line.find_last_not_of(' ') + 1);
  return lines;
}

// On a terminal a long render shows a progress bar, and the bar is gone before the summary: the summary
// starts on a line of its own.
TEST_F(RenderTool, TheProgressBarMakesWayForTheSummaryOnATerminal)
{
  const auto in = WriteSine("in.wav", 2, 8000, 6.0, -6.0); // longer than renders that show no bar
  const std::string out = (dir / "out.wav").string();
  const char* argv[] = {TARVIK_HOST_PROGRAM, in.c_str(), out.c_str(), nullptr};
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid < 0)
    GTEST_SKIP() << "no pseudo-terminal here: " << std::strerror(errno);
  if (pid == 0)
  {
    execv(argv[0], const_cast<char* const*>(argv));
    _exit(127);
  }
  std::string written;
  char buffer[4096];
  for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;)
    written.append(buffer, static_cast<std::size_t>(got));
  close(terminal);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << written;

  EXPECT_NE(written.find("100%"), std::string::npos) << "the bar was shown";
  const auto lines = ScreenLines(written);
  const auto summary =
      std::find_if(lines.begin(), lines.end(),
                   [](const std::string& line) { return line.find("plug-in:") != std::string::npos; });
  ASSERT_NE(summary, lines.end()) << written;
  EXPECT_EQ(summary->rfind("plug-in: ", 0), 0u) << *summary;
  for (const std::string& line : lines)
    EXPECT_EQ(line.find('['), std::string::npos) << "a bar is left on screen: " << line;
}

} // namespace
