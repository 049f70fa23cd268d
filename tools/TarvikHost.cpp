// The small host: loads a VST 3 bundle (this plug-in's own by default) and lists its parameters, or renders
// a sound file (or the built-in test signal) through it, driving it as a VST 3 host does.
#include "platform/vst3/Vst/VstTypes.h"
#include "tools/AudioFile.h"
#include "tools/Interruption.h"
#include "tools/OutputFile.h"
#include "tools/ParameterListing.h"
#include "tools/ParameterSetting.h"
#include "tools/ProgressBar.h"
#include "tools/RenderSummary.h"
#include "tools/Renderer.h"
#include "tools/TestSignal.h"
#include "tools/vst3host/Vst3Plugin.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Block size when --block is absent.
constexpr int kDefaultBlock = 512;
// Upper bound ParseWhole enforces on --block.
constexpr long kLargestBlock = 65536;
// Rate of the built-in test signal and of its rendered file.
constexpr int kTestSignalRate = 48000;
// Renders longer than this many seconds show a progress bar on a terminal.
constexpr int kProgressFromSeconds = 5;

// Printed by main for --help or -h.
const char* const kUsage =
    "usage: tarvik-host [--plugin BUNDLE]   render the built-in test signal into the build folder\n"
    "       tarvik-host IN OUT [--set NAME=VALUE]... [--block N] [--bits 32|64] [--plugin BUNDLE]\n"
    "                                        render the sound file IN through the plug-in into OUT\n"
    "       tarvik-host --list [--plugin BUNDLE]\n"
    "                                        the plug-in's identity and parameters\n"
    "       tarvik-host --help               this text\n"
    "\n"
    "  --set NAME=VALUE  a parameter by its name (or its id, as --list shows it; a name that several\n"
    "                    parameters carry is refused) and a value as a host shows it, e.g.\n"
    "                    --set threshold=-20 --set ratio=4 --set \"comp. in\"=on --set oversampling=4x\n"
    "  --block N         host block size in frames, 1 to 65536 (default 512)\n"
    "  --bits 32|64      sample size of the host's buffers (default 64, or 32 for a plug-in without 64)\n"
    "  --plugin BUNDLE   the VST 3 bundle to load (default: this plug-in's own, built beside this tool)\n"
    "OUT's extension chooses its format (wav, flac, ogg, aiff, caf, ...: what libsndfile writes), in\n"
    "IN's sample format where that format takes it. An existing OUT is replaced once the render is\n"
    "complete, unless it is IN itself. The summary shows the settings, peak and RMS per channel, the\n"
    "largest gain reduction, the oversampling factor, the delay the plug-in reports to hosts and the one\n"
    "it really has, the time taken and the real-time factor.\n";

// Empty in and out mean the test signal is rendered; sets holds the raw NAME=VALUE texts, resolved
// only once the plug-in is loaded.
struct Options
{
  bool list = false;
  std::string in;
  std::string out;
  std::vector<std::string> sets;
  int block = kDefaultBlock;
  int bits = 0; // 0: 64 when the plug-in takes it, else 32
  // Default bundle path comes from the TARVIK_DEFAULT_BUNDLE build macro, the same one
  // RenderTestSignal compares against.
  std::string plugin = TARVIK_DEFAULT_BUNDLE;
};

// Writes the message to standard error and returns exit status 1, so callers can return it
// directly.
int Fail(const std::string& message)
{
  std::fprintf(stderr, "tarvik-host: error: %s\n", message.c_str());
  return 1;
}

// Accepts a base-10 number that fills the whole text and lies within low and high; "512k", an
// empty text or a value past long's range fail and leave result untouched. errno is reset first so
// an earlier ERANGE cannot reject a good value.
bool ParseWhole(const std::string& text, long low, long high, int& result)
{
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno == ERANGE || value < low || value > high)
    return false;
  result = static_cast<int>(value);
  return true;
}

// False with one line in error for anything it cannot read.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error)
{
  std::vector<std::string> positional;
  // Records options that only a render uses, so --list can refuse them.
  bool fileOptions = false;
  for (int i = 1; i < argc; ++i)
  {
    const std::string arg = argv[i];
    // Takes the value from the next argument for "--opt VALUE" or from after the '=' for
    // "--opt=VALUE"; fails only when the option is the last argument. It is reached only after
    // is() matched, so the cut past the '=' stays within arg.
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
    // Exact name or name followed by '=': "--blocks" matches neither and falls through to the
    // unknown-option branch.
    const auto is = [&](const std::string& option) { return arg == option || arg.rfind(option + "=", 0) == 0; };
    std::string value;
    if (arg == "--list")
    {
      options.list = true;
    }
    else if (is("--set"))
    {
      if (!valueOf("--set", value))
        return error = "--set needs NAME=VALUE", false;
      options.sets.push_back(value);
      fileOptions = true;
    }
    else if (is("--block"))
    {
      // "--block 0" gives "... from 1 to 65536, not "0""; a missing value leaves value empty and
      // drops that tail.
      if (!valueOf("--block", value) || !ParseWhole(value, 1, kLargestBlock, options.block))
        return error = "--block needs a whole number of frames from 1 to " + std::to_string(kLargestBlock) +
                       (value.empty() ? "" : ", not \"" + value + "\""),
               false;
      fileOptions = true;
    }
    else if (is("--bits"))
    {
      if (!valueOf("--bits", value) || (value != "32" && value != "64"))
        return error = "--bits needs 32 or 64" + (value.empty() ? std::string() : ", not \"" + value + "\""), false;
      options.bits = value == "32" ? 32 : 64;
      fileOptions = true;
    }
    else if (is("--plugin"))
    {
      if (!valueOf("--plugin", value) || value.empty())
        return error = "--plugin needs the path of a VST 3 bundle", false;
      options.plugin = value;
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
  if (options.list)
  {
    // With --list, only --plugin may accompany it.
    if (!positional.empty() || fileOptions)
      return error = "--list takes no further arguments but --plugin", false;
    return true;
  }
  // No file names means the test signal, allowed only without render options; "tarvik-host --block
  // 256" alone is refused, and so are one or three names.
  if (positional.size() == 1 || positional.size() > 2 || (positional.empty() && fileOptions))
    return error = "give one input and one output file (--help shows the usage)", false;
  if (positional.size() == 2)
  {
    options.in = positional[0];
    options.out = positional[1];
  }
  return true;
}

// The plug-in, loaded and initialised, or null with one line in error.
std::unique_ptr<tarvik::vst3host::Vst3Plugin> LoadPlugin(const std::string& bundle, std::string& error)
{
  // The error_code form reports an unreadable path as no bundle instead of throwing.
  std::error_code ec;
  if (!std::filesystem::is_directory(bundle, ec))
  {
    error = "no VST 3 bundle at " + bundle;
    return nullptr;
  }
  auto plugin = std::make_unique<tarvik::vst3host::Vst3Plugin>(bundle);
  if (!plugin->Ready())
  {
    error = bundle + ": " + plugin->Error();
    return nullptr;
  }
  return plugin;
}

bool ResolveSettings(tarvik::vst3host::Vst3Plugin& plugin, const std::vector<std::string>& sets,
                     std::vector<ParameterSetting>& settings, std::string& error)
{
  // Stops at the first assignment that fails, with its error from ResolveParameterSetting.
  for (const std::string& assignment : sets)
  {
    ParameterSetting setting;
    if (!ResolveParameterSetting(plugin, assignment, setting, error))
      return false;
    settings.push_back(setting);
  }
  return true;
}

// 64-bit buffers unless asked otherwise or the plug-in takes only 32-bit ones.
int SampleBits(tarvik::vst3host::Vst3Plugin& plugin, int asked)
{
  // An explicit --bits is kept without asking the plug-in.
  if (asked != 0)
    return asked;
  return plugin.Processor()->canProcessSampleSize(Steinberg::Vst::kSample64) == Steinberg::kResultTrue ? 64 : 32;
}

// Where a render's audio comes from: its name, format and length, and a reader of its next frames.
struct Source
{
  std::string name;
  // Format, channels, rate and length of the source; the output format and the progress bar are
  // derived from it.
  SF_INFO info{};
  // Up to frames frames into channels (one vector per channel, at least frames long); the frames read.
  std::function<int(std::vector<std::vector<double>>& channels, int frames)> read;
};

// Renders source into out. Everything that can be refused is checked before the output is opened; the
// output appears only complete. A signal during the render leaves nothing behind (the caller then ends
// by it).
int Render(const Options& options, const std::vector<std::string>& sets, Source& source,
           const std::string& out)
{
  std::string error;
  SF_INFO format{};
  // Every refusal here comes before the writer opens, so a bad plug-in or setting leaves no output
  // file.
  if (!CheckOutputPath(source.name, out, error) || !OutputFormatFor(out, source.info, format, error))
    return Fail(error);
  auto plugin = LoadPlugin(options.plugin, error);
  if (!plugin)
    return Fail(error);
  std::vector<ParameterSetting> settings;
  if (!ResolveSettings(*plugin, sets, settings, error))
    return Fail(error);

  // Held for the rest of Render; the loop polls Interrupted() before every read.
  const InterruptionWatch watch;
  AudioFileWriter writer;
  if (!writer.Open(out, format, error))
    return Fail(error);
  const int rate = source.info.samplerate;
  Renderer renderer(*plugin, rate, source.info.channels, options.block, SampleBits(*plugin, options.bits),
                    settings);
  if (!renderer.Start(error))
    return Fail(error);
  // Shows a bar for sources longer than 5 s of audio: 240000 frames at 48000 Hz.
  ProgressBar progress(source.info.frames, static_cast<long long>(kProgressFromSeconds) * rate);
  std::vector<std::vector<double>> channels;
  // Largest whole number of blocks within 8192 frames, but at least one block: block 512 gives
  // 8192, 3000 gives 6000, 10000 gives 10000.
  const int chunk = std::max(options.block, 8192 / options.block * options.block);
  for (int got; !InterruptionWatch::Interrupted() && (got = source.read(channels, chunk)) > 0;)
  {
    // Process overwrites channels in place, so the writer gets the processed audio.
    if (!renderer.Process(channels, got, error) || !writer.Write(channels, got, error))
      return Fail(error);
    progress.Update(renderer.Stats().frames);
  }
  progress.Finish();
  if (InterruptionWatch::Interrupted())
    return 1;
  // Before Commit and the summary, so the statistics hold the delay and oversampling values the
  // summary prints.
  renderer.Finish();
  if (!writer.Commit(error))
    return Fail(error);

  const RenderJob job{plugin->ClassInfo().name, options.plugin, settings, source.name, out, format.format, rate,
                      options.block};
  PrintRenderSummary(job, renderer.Stats());
  return 0;
}

int RenderFile(const Options& options)
{
  AudioFileReader reader;
  std::string error;
  if (!reader.Open(options.in, error))
    return Fail(error);
  // The reader lives in this frame and the lambda holds it by reference, which lasts through
  // Render.
  Source source{options.in, reader.Info(),
                [&reader](auto& channels, int frames) { return reader.Read(channels, frames); }};
  // Checked after opening, as the channel count comes from the file's info.
  if (source.info.channels > 2)
    return Fail(options.in + " has " + std::to_string(source.info.channels) +
                " channels; the plug-in takes 1 or 2");
  return Render(options, options.sets, source, options.out);
}

// The build folder: the parent of the folder that holds this program.
std::string TestSignalOutput(const char* argv0)
{
  std::error_code ec;
  // Resolves the running program on Linux; otherwise argv0 is made absolute against the working
  // folder. A program at build/bin/tarvik-host gives build/test-signal-rendered.wav.
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec)
    program = std::filesystem::absolute(argv0, ec);
  return (program.parent_path().parent_path() / "test-signal-rendered.wav").string();
}

int RenderTestSignal(const char* argv0, const Options& options)
{
  const std::vector<std::vector<double>> signal = MakeTestSignal(kTestSignalRate);
  // Info filled by hand, with 24-bit PCM WAV as the format OutputFormatFor derives the output
  // from.
  Source source{"built-in test signal", {}, {}};
  source.info.samplerate = kTestSignalRate;
  source.info.channels = static_cast<int>(signal.size());
  source.info.frames = static_cast<sf_count_t>(signal[0].size());
  source.info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
  // Read cursor shared with the lambda by reference; both live in this frame through Render.
  std::size_t at = 0;
  source.read = [&](std::vector<std::vector<double>>& channels, int frames)
  {
    // The remaining frames, capped at the request; buffers are resized to frames even on the last
    // short read, and only the first n are processed and written.
    const std::size_t n = std::min(signal[0].size() - at, static_cast<std::size_t>(frames));
    channels.resize(signal.size());
    for (std::size_t c = 0; c < signal.size(); ++c)
    {
      channels[c].resize(static_cast<std::size_t>(frames));
      std::copy_n(signal[c].begin() + static_cast<std::ptrdiff_t>(at), n, channels[c].begin());
    }
    at += n;
    return static_cast<int>(n);
  };
  // The settings name this plug-in's own parameters; another plug-in renders with its defaults.
  std::vector<std::string> sets = {"threshold=-20", "ratio=4", "attack=3ms", "release=.3s"};
  // Compared as text, so the same bundle under another spelling of its path also renders with
  // defaults.
  if (options.plugin != TARVIK_DEFAULT_BUNDLE)
    sets.clear();
  return Render(options, sets, source, TestSignalOutput(argv0));
}

} // namespace

int main(int argc, char** argv)
{
  // --help anywhere wins before any parsing, even beside options that would be refused.
  for (int i = 1; i < argc; ++i)
  {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h")
    {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, options, error))
    return Fail(error);
  if (options.list)
  {
    auto plugin = LoadPlugin(options.plugin, error);
    if (!plugin)
      return Fail(error);
    ListIdentityAndParameters(*plugin);
    return 0;
  }
  // No input file means the test signal.
  const int status = options.in.empty() ? RenderTestSignal(argv[0], options) : RenderFile(options);
  EndByInterruptingSignal();
  return status;
}
