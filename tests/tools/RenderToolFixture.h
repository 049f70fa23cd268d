#pragma once

// The render tool run as a user runs it: its program (or a script) in a shell, from a folder of the
// test's own, with its output and errors caught, and sound files written and read with libsndfile.
//   class MyTest : public tarvik::test::RenderTool {};
//   const auto in = WriteSine("in.wav", 2, 44100, 1.0, -6.0);
//   const ToolRun run = Tool({in.string(), (dir / "out.wav").string()});

#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tarvik::test
{
namespace fs = std::filesystem;

struct ToolRun
{
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string Quote(const std::string& arg)
{
  std::string quoted = "'";
  for (char c : arg)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

inline std::string Slurp(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The summary's numbers for one channel row: peak in, RMS in, peak out, RMS out.
inline std::array<double, 4> SummaryRow(const std::string& summary, int channel)
{
  std::istringstream lines(summary);
  std::string line;
  std::array<double, 4> row{};
  while (std::getline(lines, line))
  {
    std::istringstream words(line);
    int c = 0;
    if (words >> c && c == channel && words >> row[0] >> row[1] >> row[2] >> row[3])
      return row;
  }
  ADD_FAILURE() << "no row for channel " << channel << " in\n" << summary;
  return row;
}

// The rest of the summary's line that starts with label, e.g. SummaryLine(out, "settings:").
inline std::string SummaryLine(const std::string& summary, const std::string& label)
{
  std::istringstream lines(summary);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(label, 0) == 0)
      return line.substr(label.size());
  ADD_FAILURE() << "no line \"" << label << "\" in\n" << summary;
  return "";
}

class RenderTool : public testing::Test
{
protected:
  void SetUp() override
  {
    // The process id keeps the same test of two builds that run at once apart.
    dir = fs::temp_directory_path() /
          ("tarvik-render-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
           "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // A shell command line, run from the folder from (the test's current folder when empty).
  ToolRun Shell(const std::string& commandLine, const fs::path& from = {})
  {
    std::string command = from.empty() ? "" : "cd " + Quote(from.string()) + " && ";
    command +=
        commandLine + " >" + Quote((dir / "stdout").string()) + " 2>" + Quote((dir / "stderr").string());
    const int status = std::system(command.c_str());
    ToolRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = Slurp(dir / "stdout");
    run.err = Slurp(dir / "stderr");
    fs::remove(dir / "stdout");
    fs::remove(dir / "stderr");
    return run;
  }

  static std::string CommandLine(const std::string& program, const std::vector<std::string>& args)
  {
    std::string command = Quote(program);
    for (const auto& a : args)
      command += " " + Quote(a);
    return command;
  }

  ToolRun Tool(const std::vector<std::string>& args, const fs::path& from = {})
  {
    return Shell(CommandLine(TARVIK_HOST_PROGRAM, args), from);
  }

  // Channels of samples in a sound file of the given format.
  fs::path WriteSamples(const std::string& name, const std::vector<std::vector<double>>& channels, int rate,
                        int format)
  {
    const fs::path path = dir / name;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = static_cast<int>(channels.size());
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    if (!file)
      return path;
    const std::size_t frames = channels[0].size();
    std::vector<double> samples(frames * channels.size());
    for (std::size_t f = 0; f < frames; ++f)
      for (std::size_t c = 0; c < channels.size(); ++c)
        samples[f * channels.size() + c] = channels[c][f];
    sf_writef_double(file, samples.data(), static_cast<sf_count_t>(frames));
    sf_close(file);
    return path;
  }

  // A sine per channel at the given peak level, in 32-bit float WAV unless another format is given.
  fs::path WriteSine(const std::string& name, int channels, int rate, double seconds, double peakDb,
                     int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT)
  {
    const auto frames = static_cast<std::size_t>(seconds * rate);
    const double amplitude = std::pow(10.0, peakDb / 20.0);
    std::vector<std::vector<double>> samples(static_cast<std::size_t>(channels), std::vector<double>(frames));
    for (std::size_t f = 0; f < frames; ++f)
      for (int c = 0; c < channels; ++c)
        samples[static_cast<std::size_t>(c)][f] =
            amplitude *
            std::sin(2.0 * std::numbers::pi * (441.0 + 100.0 * c) * static_cast<double>(f) / rate +
                     0.5 * std::numbers::pi);
    return WriteSamples(name, samples, rate, format);
  }

  static std::vector<double> ReadAll(const fs::path& path, SF_INFO& info)
  {
    info = SF_INFO{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr) << path;
    std::vector<double> samples(static_cast<std::size_t>(info.frames * info.channels));
    if (file)
    {
      sf_readf_double(file, samples.data(), info.frames);
      sf_close(file);
    }
    return samples;
  }

  // The names in dir of the temporary files a render writes before its output is complete.
  std::vector<std::string> PartialFiles() const
  {
    std::vector<std::string> partial;
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path().filename().string().find(".partial") != std::string::npos)
        partial.push_back(entry.path().filename().string());
    return partial;
  }

  fs::path dir;
};

} // namespace tarvik::test
