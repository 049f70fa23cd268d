// The small host: lists the plug-in's parameters, or renders a sound file (or the built-in test signal)
// through the plug-in, driving it as a host would.
#include "core/CreatePluginObject.h"
#include "core/TarvikX8VBusCompressor.h"
#include "tools/AudioFile.h"
#include "tools/ParameterListing.h"
#include "tools/ParameterSetting.h"
#include "tools/ProgressBar.h"
#include "tools/RenderSummary.h"
#include "tools/Renderer.h"
#include "tools/TestSignal.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int kDefaultBlock = 512;
constexpr int kLargestBlock = 65536;
constexpr int kTestSignalRate = 48000;
// Renders longer than this many seconds show a progress bar on a terminal.
constexpr int kProgressFromSeconds = 5;

const char* const kUsage =
    "usage: tarvik-host                      render the built-in test signal into the build folder\n"
    "       tarvik-host IN OUT [--set NAME=VALUE]... [--block N]\n"
    "                                        render the sound file IN through the plug-in into OUT\n"
    "       tarvik-host --list               the plug-in's identity and parameters\n"
    "       tarvik-host --help               this text\n"
    "\n"
    "  --set NAME=VALUE  a parameter by its name and a value as a host shows it, e.g.\n"
    "                    --set threshold=-20 --set ratio=4 --set \"comp. in\"=on --set oversampling=4x\n"
    "  --block N         host block size in frames, 1 to 65536 (default 512)\n"
    "OUT gets the format of IN. The summary shows peak and RMS per channel, the largest gain\n"
    "reduction, the oversampling factor, the time taken and the real-time factor.\n";

struct Options
{
  std::string in;
  std::string out;
  std::vector<std::string> sets;
  int block = kDefaultBlock;
};

int Fail(const std::string& message)
{
  std::fprintf(stderr, "tarvik-host: error: %s\n", message.c_str());
  return 1;
}

bool ParseBlock(const std::string& text, int& block)
{
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno == ERANGE || value < 1 || value > kLargestBlock)
    return false;
  block = static_cast<int>(value);
  return true;
}

// False with one line in error for anything it cannot read.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error)
{
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i)
  {
    const std::string arg = argv[i];
    const auto valueOf = [&](const std::string& option, std::string& value)
    {
      if (arg == option)
      {
        if (i + 1 >= argc)
          return false;
        value = argv[++i];
        return true;
      }
      value = arg.substr(option.size() + 1);
      return true;
    };
    std::string value;
    if (arg == "--set" || arg.rfind("--set=", 0) == 0)
    {
      if (!valueOf("--set", value))
        return error = "--set needs NAME=VALUE", false;
      options.sets.push_back(value);
    }
    else if (arg == "--block" || arg.rfind("--block=", 0) == 0)
    {
      if (!valueOf("--block", value) || !ParseBlock(value, options.block))
        return error = "--block needs a whole number of frames from 1 to " + std::to_string(kLargestBlock) +
                       (value.empty() ? "" : ", not \"" + value + "\""),
               false;
    }
    else if (arg.size() > 1 && arg[0] == '-')
    {
      return error = "unknown option " + arg + " (--help shows the usage)", false;
    }
    else
    {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2)
    return error = "give one input and one output file (--help shows the usage)", false;
  options.in = positional[0];
  options.out = positional[1];
  return true;
}

bool ResolveSettings(const TarvikX8VBusCompressor& plugin, const std::vector<std::string>& sets,
                     std::vector<ParameterSetting>& settings, std::string& error)
{
  for (const std::string& assignment : sets)
  {
    ParameterSetting setting;
    if (!ResolveParameterSetting(plugin, assignment, setting, error))
      return false;
    settings.push_back(setting);
  }
  return true;
}

std::unique_ptr<TarvikX8VBusCompressor> NewPlugin()
{
  return std::unique_ptr<TarvikX8VBusCompressor>(CreatePluginObject({}));
}

int RenderFile(const Options& options)
{
  auto plugin = NewPlugin();
  std::string error;
  std::vector<ParameterSetting> settings;
  if (!ResolveSettings(*plugin, options.sets, settings, error))
    return Fail(error);

  AudioFileReader reader;
  if (!reader.Open(options.in, error))
    return Fail(error);
  const SF_INFO& info = reader.Info();
  if (info.channels > 2)
    return Fail(options.in + " has " + std::to_string(info.channels) + " channels; the plug-in takes 1 or 2");

  AudioFileWriter writer;
  if (!writer.Open(options.out, info, error))
    return Fail(error);

  Renderer renderer(*plugin, info.samplerate, info.channels, options.block, settings);
  ProgressBar progress(info.frames, static_cast<long long>(kProgressFromSeconds) * info.samplerate);
  std::vector<std::vector<double>> channels;
  const int chunk = std::max(options.block, 8192 / options.block * options.block);
  for (int got; (got = reader.Read(channels, chunk)) > 0;)
  {
    renderer.Process(channels, got);
    if (!writer.Write(channels, got, error))
      return Fail(error);
    progress.Update(renderer.Stats().frames);
  }
  if (!writer.Commit(error))
    return Fail(error);
  PrintRenderSummary(options.in, options.out, info.samplerate, options.block, renderer.Stats());
  return 0;
}

// The build folder: the parent of the folder that holds this program.
std::string TestSignalOutput(const char* argv0)
{
  std::error_code ec;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec)
    program = std::filesystem::absolute(argv0, ec);
  return (program.parent_path().parent_path() / "test-signal-rendered.wav").string();
}

int RenderTestSignal(const char* argv0)
{
  Options options;
  options.in = "built-in test signal";
  options.out = TestSignalOutput(argv0);
  options.sets = {"threshold=-20", "ratio=4", "attack=3ms", "release=.3s"};

  auto plugin = NewPlugin();
  std::string error;
  std::vector<ParameterSetting> settings;
  if (!ResolveSettings(*plugin, options.sets, settings, error))
    return Fail(error);

  auto channels = MakeTestSignal(kTestSignalRate);
  SF_INFO format{};
  format.samplerate = kTestSignalRate;
  format.channels = 2;
  format.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
  AudioFileWriter writer;
  if (!writer.Open(options.out, format, error))
    return Fail(error);
  Renderer renderer(*plugin, kTestSignalRate, 2, options.block, settings);
  renderer.Process(channels, static_cast<int>(channels[0].size()));
  if (!writer.Write(channels, static_cast<int>(channels[0].size()), error) || !writer.Commit(error))
    return Fail(error);
  std::printf("settings:");
  for (const std::string& s : options.sets)
    std::printf(" %s", s.c_str());
  std::printf("\n");
  PrintRenderSummary(options.in, options.out, kTestSignalRate, options.block, renderer.Stats());
  return 0;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc == 1)
    return RenderTestSignal(argv[0]);
  const std::string first = argv[1];
  if (first == "--help" || first == "-h")
  {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (first == "--list")
  {
    if (argc > 2)
      return Fail("--list takes no further arguments");
    ListIdentityAndParameters(*NewPlugin());
    return 0;
  }
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, options, error))
    return Fail(error);
  return RenderFile(options);
}
