#include <gtest/gtest.h>

#include <sndfile.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

struct ToolRun
{
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string Quote(const std::string& arg)
{
  std::string quoted = "'";
  for (char c : arg)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Slurp(const fs::path& path)
{
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class RenderTool : public testing::Test
{
protected:
  void SetUp() override
  {
    dir = fs::temp_directory_path() /
          ("tarvik-render-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  ToolRun Tool(const std::vector<std::string>& args)
  {
    std::string command = Quote(TARVIK_HOST_PROGRAM);
    for (const auto& a : args)
      command += " " + Quote(a);
    command += " >" + Quote((dir / "stdout").string()) + " 2>" + Quote((dir / "stderr").string());
    const int status = std::system(command.c_str());
    ToolRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = Slurp(dir / "stdout");
    run.err = Slurp(dir / "stderr");
    return run;
  }

  // A sine per channel at the given peak level, in 32-bit float WAV unless another format is given.
  fs::path WriteSine(const std::string& name, int channels, int rate, double seconds, double peakDb,
                     int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT)
  {
    const fs::path path = dir / name;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<double> samples(frames * static_cast<std::size_t>(channels));
    const double amplitude = std::pow(10.0, peakDb / 20.0);
    for (std::size_t f = 0; f < frames; ++f)
      for (int c = 0; c < channels; ++c)
        samples[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
            amplitude * std::sin(2.0 * std::numbers::pi * (441.0 + 100.0 * c) * static_cast<double>(f) / rate +
                                 0.5 * std::numbers::pi);
    sf_writef_double(file, samples.data(), static_cast<sf_count_t>(frames));
    sf_close(file);
    return path;
  }

  static std::vector<double> ReadAll(const fs::path& path, SF_INFO& info)
  {
    info = SF_INFO{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr);
    std::vector<double> samples(static_cast<std::size_t>(info.frames * info.channels));
    if (file)
    {
      sf_readf_double(file, samples.data(), info.frames);
      sf_close(file);
    }
    return samples;
  }

  fs::path dir;
};

// The summary's numbers for one channel row: peak in, RMS in, peak out, RMS out.
std::array<double, 4> SummaryRow(const std::string& summary, int channel)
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

TEST_F(RenderTool, RendersAFileAndSummarisesWhatItDid)
{
  const auto in = WriteSine("in.wav", 2, 44100, 2.0, -6.0);
  const auto out = dir / "out.wav";
  const ToolRun run = Tool({in.string(), out.string(), "--set", "threshold=-20", "--set", "RATIO=4", "--set",
                        "comp. in=on", "--set=oversampling=8x", "--set", "Dry/Wet=100%", "--block", "300"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");

  SF_INFO inInfo, outInfo;
  const auto input = ReadAll(in, inInfo);
  const auto output = ReadAll(out, outInfo);
  EXPECT_EQ(outInfo.format, inInfo.format);
  EXPECT_EQ(outInfo.channels, 2);
  EXPECT_EQ(outInfo.samplerate, 44100);
  EXPECT_EQ(outInfo.frames, inInfo.frames);

  // The summary agrees with levels measured here, and the output is compressed.
  for (int c = 0; c < 2; ++c)
  {
    double peakIn = 0, peakOut = 0, sumOut = 0;
    for (sf_count_t f = 0; f < inInfo.frames; ++f)
    {
      const auto i = static_cast<std::size_t>(f * 2 + c);
      peakIn = std::max(peakIn, std::fabs(input[i]));
      peakOut = std::max(peakOut, std::fabs(output[i]));
      sumOut += output[i] * output[i];
    }
    const auto row = SummaryRow(run.out, c + 1);
    EXPECT_NEAR(row[0], 20 * std::log10(peakIn), 0.01);
    EXPECT_NEAR(row[1], -6.0 - 3.0103, 0.02); // a sine's RMS
    EXPECT_NEAR(row[2], 20 * std::log10(peakOut), 0.01);
    EXPECT_NEAR(row[3], 10 * std::log10(sumOut / static_cast<double>(inInfo.frames)), 0.01);
    EXPECT_LT(row[3], row[1] - 3.0);
  }
  EXPECT_NE(run.out.find("oversampling: 8x"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("blocks of 300 frames"), std::string::npos) << run.out;
  double reduction = 0;
  ASSERT_EQ(std::sscanf(run.out.substr(run.out.find("largest gain reduction:")).c_str(),
                        "largest gain reduction: %lf dB", &reduction),
            1);
  EXPECT_GT(reduction, 3.0);
  EXPECT_NE(run.out.find("real time"), std::string::npos);
}

// The framework's idle timer ticks once per period of rendered audio: the automatic attack and release
// act during a render (the settings given are soon replaced), and a render does not depend on how fast
// the machine runs it.
TEST_F(RenderTool, AutomaticAttackAndReleaseActOnTheTimerOfTheRenderedAudio)
{
  const auto in = WriteSine("in.wav", 2, 44100, 1.0, 0.0);
  const std::vector<std::string> settings = {"--set", "threshold=-30", "--set", "attack=30ms", "--set",
                                             "release=1.2s"};
  auto args = [&](const char* out, const char* autoAttRel)
  {
    std::vector<std::string> a = {in.string(), (dir / out).string()};
    a.insert(a.end(), settings.begin(), settings.end());
    a.insert(a.end(), {"--set", std::string("auto Att/Rel=") + autoAttRel});
    return a;
  };
  for (const auto& [out, autoAttRel] : {std::pair{"first.wav", "on"}, {"second.wav", "on"}, {"fixed.wav", "off"}})
  {
    const ToolRun run = Tool(args(out, autoAttRel));
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
  SF_INFO info;
  const auto first = ReadAll(dir / "first.wav", info);
  EXPECT_EQ(ReadAll(dir / "second.wav", info), first);
  EXPECT_NE(ReadAll(dir / "fixed.wav", info), first);
}

TEST_F(RenderTool, MonoFilesAndIntegerFormatsKeepTheirFormat)
{
  const auto in = WriteSine("mono.aiff", 1, 48000, 0.5, -12.0, SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
  const auto out = dir / "mono-out.aiff";
  const ToolRun run = Tool({in.string(), out.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  SF_INFO info;
  ReadAll(out, info);
  EXPECT_EQ(info.format, SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
  EXPECT_EQ(info.channels, 1);
  EXPECT_NE(run.out.find("oversampling: 4x"), std::string::npos); // "Auto" at 48 kHz
}

struct BadRun
{
  const char* what;
  std::vector<std::string> args; // IN and OUT are replaced by the files of the fixture
  const char* message;
};

TEST_F(RenderTool, BadInputGetsOneErrorLineAndLeavesNoOutput)
{
  WriteSine("good.wav", 2, 44100, 0.2, -6.0);
  WriteSine("three.wav", 3, 44100, 0.2, -6.0);
  std::ofstream(dir / "text.wav") << "not a sound file";
  const BadRun cases[] = {
      {"missing file", {"missing.wav", "OUT"}, "no such file"},
      {"unreadable file", {"text.wav", "OUT"}, "cannot read"},
      {"unsupported channel count", {"three.wav", "OUT"}, "3 channels"},
      {"unknown parameter", {"good.wav", "OUT", "--set", "loudness=3"}, "unknown parameter \"loudness\""},
      {"value outside the range", {"good.wav", "OUT", "--set", "threshold=-60"}, "outside its range"},
      {"value not a number", {"good.wav", "OUT", "--set", "makeup=loud"}, "not a number"},
      {"value not among the texts", {"good.wav", "OUT", "--set", "ratio=3"}, "not a value of ratio"},
      {"assignment without a value", {"good.wav", "OUT", "--set", "ratio"}, "NAME=VALUE"},
      {"block size 0", {"good.wav", "OUT", "--block", "0"}, "--block"},
      {"block size not a number", {"good.wav", "OUT", "--block", "big"}, "--block"},
      {"unknown option", {"good.wav", "OUT", "--fast"}, "unknown option"},
      {"no output file", {"good.wav"}, "one input and one output"},
      {"output folder missing", {"good.wav", "no/such/folder/out.wav"}, "cannot write"},
  };
  for (const BadRun& c : cases)
  {
    SCOPED_TRACE(c.what);
    const auto out = dir / "out.wav";
    std::ofstream(out) << "earlier"; // an earlier file at OUT is left as it was
    std::vector<std::string> args;
    for (const auto& a : c.args)
      args.push_back(a == "OUT" ? out.string() : (a.find('.') != std::string::npos ? (dir / a).string() : a));
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.rfind("tarvik-host: error: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(Slurp(out), "earlier");
    for (const auto& entry : fs::directory_iterator(dir)) // no temporary file stays behind
      EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos);
  }
}

TEST_F(RenderTool, WithoutArgumentsRendersTheTestSignalIntoTheBuildFolder)
{
  const fs::path rendered = fs::path(TARVIK_HOST_PROGRAM).parent_path().parent_path() / "test-signal-rendered.wav";
  fs::remove(rendered);
  const ToolRun run = Tool({});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  SF_INFO info;
  ReadAll(rendered, info);
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.samplerate, 48000);
  EXPECT_EQ(info.frames, 6 * 48000);
  EXPECT_NE(run.out.find("largest gain reduction"), std::string::npos);
  SummaryRow(run.out, 2);
}

TEST_F(RenderTool, HelpAndListAnswerAtOnce)
{
  const ToolRun help = Tool({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("usage:"), std::string::npos);
  const ToolRun list = Tool({"--list"});
  EXPECT_EQ(list.exitCode, 0);
  for (const char* name : {"threshold", "comp. in", "auto gain target", "Dry/Wet"})
    EXPECT_NE(list.out.find(name), std::string::npos) << name;
}

} // namespace
