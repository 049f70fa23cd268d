// The render tool's renders and summaries, and every kind of bad input.
#include "tests/tools/RenderToolFixture.h"

#include <sys/stat.h>

namespace
{
using namespace tarvik::test;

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
  // The settings as the plug-in reads them, the output's format and the plug-in's delay.
  EXPECT_EQ(SummaryLine(run.out, "settings: "),
            "threshold=-20.0 dB, ratio=4, comp. in=on, oversampling=8x, Dry/Wet=100 %");
  EXPECT_NE(run.out.find(out.string() + " (WAV (Microsoft), 32 bit float)"), std::string::npos) << run.out;
  EXPECT_EQ(SummaryLine(run.out, "delay: ").rfind("0 frames (0.00 ms) as reported to hosts; ", 0), 0u)
      << run.out;
}

// The largest reduction of any sample, not of the samples that end blocks: it does not change with the
// block size, as the audio does not.
TEST_F(RenderTool, TheLargestGainReductionIsTheSameAtEveryBlockSize)
{
  // Loud 10 ms bursts every 250 ms over a quiet tone: each reduction ends well within a block of 4096.
  const int rate = 44100;
  std::vector<std::vector<double>> music(2, std::vector<double>(static_cast<std::size_t>(2 * rate)));
  for (std::size_t f = 0; f < music[0].size(); ++f)
  {
    const double amplitude = f % (rate / 4) < static_cast<std::size_t>(rate / 100) ? 0.9 : 0.03;
    for (std::size_t c = 0; c < 2; ++c)
      music[c][f] = amplitude * std::sin(2.0 * std::numbers::pi * (1000.0 + 500.0 * static_cast<double>(c)) *
                                         static_cast<double>(f) / rate);
  }
  const auto in = WriteSamples("in.wav", music, rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  std::vector<std::string> reductions;
  std::vector<std::vector<double>> outputs;
  for (const char* block : {"64", "4096", "1000"})
  {
    SCOPED_TRACE(block);
    const auto out = dir / (std::string("out-") + block + ".wav");
    const ToolRun run = Tool({in.string(), out.string(), "--set", "threshold=-30", "--set", "ratio=10",
                              "--set", "attack=.1ms", "--set", "release=.1s", "--block", block});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    reductions.push_back(SummaryLine(run.out, "largest gain reduction: "));
    SF_INFO info;
    outputs.push_back(ReadAll(out, info));
  }
  for (std::size_t i = 1; i < outputs.size(); ++i)
  {
    EXPECT_EQ(outputs[i], outputs[0]);
    EXPECT_EQ(reductions[i], reductions[0]);
  }
  double reduction = 0.0;
  ASSERT_EQ(std::sscanf(reductions[0].c_str(), "%lf dB", &reduction), 1) << reductions[0];
  // A burst 29 dB over the threshold at ratio 10 is reduced by well over 10 dB at its height.
  EXPECT_GT(reduction, 10.0);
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
  const char* message;           // DIR is replaced by the fixture's folder
};

TEST_F(RenderTool, BadInputGetsOneErrorLineAndLeavesNoOutput)
{
  WriteSine("good.wav", 2, 44100, 0.2, -6.0);
  WriteSine("three.wav", 3, 44100, 0.2, -6.0);
  std::ofstream(dir / "text.wav") << "not a sound file";
  ASSERT_EQ(mkfifo((dir / "pipe.wav").c_str(), 0644), 0);
  fs::create_directories(dir / "folder.wav");
  // A header may claim any rate that an int holds; libsndfile writes and reads it.
  WriteSamples("fast.wav", {{0.0, 0.0, 0.0, 0.0}, {0.0, 0.0, 0.0, 0.0}}, 400000000,
               SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  const BadRun cases[] = {
      {"missing file", {"missing.wav", "OUT"}, "no such file"},
      {"unreadable file", {"text.wav", "OUT"}, "cannot read"},
      // Refused as what it is, as a folder for the output is, rather than as a file of no known format.
      {"input a folder", {"DIR", "OUT"}, "cannot read DIR: it is a folder; give the name of a sound file"},
      {"input a folder by its slash", {"DIR/", "OUT"}, "cannot read DIR/: it is a folder"},
      {"input a folder named like a sound file",
       {"folder.wav", "OUT"},
       "cannot read DIR/folder.wav: it is a folder"},
      {"unsupported channel count", {"three.wav", "OUT"}, "3 channels"},
      {"a rate the plug-in refuses",
       {"fast.wav", "OUT"},
       "TarvikX8VBusCompressor refuses a rate of 400,000,000 Hz: it takes 1 to 268,435,455 Hz"},
      {"unknown parameter", {"good.wav", "OUT", "--set", "loudness=3"}, "unknown parameter \"loudness\""},
      {"an id no parameter has", {"good.wav", "OUT", "--set", "99=1"}, "unknown parameter \"99\""},
      {"a name that two parameters carry",
       {"good.wav", "OUT", "--set", "bypass=on"},
       "\"bypass\" names 2 parameters, 17 (Bypass), 65536 (Bypass, the host's bypass): give one by its id, "
       "e.g. --set 17=on"},
      {"value outside the range", {"good.wav", "OUT", "--set", "threshold=-60"}, "outside its range"},
      {"value not a number", {"good.wav", "OUT", "--set", "makeup=loud"}, "not a number"},
      {"value not among the texts", {"good.wav", "OUT", "--set", "ratio=3"}, "not a value of ratio"},
      {"assignment without a value", {"good.wav", "OUT", "--set", "ratio"}, "NAME=VALUE"},
      {"block size 0", {"good.wav", "OUT", "--block", "0"}, "--block"},
      {"block size not a number", {"good.wav", "OUT", "--block", "big"}, "--block"},
      {"unknown option", {"good.wav", "OUT", "--fast"}, "unknown option"},
      {"no output file", {"good.wav"}, "one input and one output"},
      {"output folder missing", {"good.wav", "no/such/folder/out.wav"}, "cannot write"},
      {"sample size neither 32 nor 64", {"good.wav", "OUT", "--bits", "24"}, "--bits"},
      {"no bundle at the plug-in path", {"good.wav", "OUT", "--plugin", "/no/such.vst3"}, "no VST 3 bundle"},
      {"a folder that holds no plug-in", {"good.wav", "OUT", "--plugin", "/tmp"}, "cannot load"},
      {"number of no step", {"good.wav", "OUT", "--set", "attack=0.2ms"}, "not a value of attack"},
      {"number of a step in another unit",
       {"good.wav", "OUT", "--set", "attack=0.1s"},
       "not a value of attack"},
      {"extension of no sound file", {"good.wav", "DIR/out.xyz"}, "libsndfile writes no .xyz files"},
      {"no extension", {"good.wav", "DIR/out"}, "it has no extension"},
      // Checked before the plug-in is even loaded: nothing is rendered for an output that cannot be.
      {"output a folder", {"good.wav", "DIR", "--plugin", "/no/such.vst3"}, "it is a folder"},
      {"output a folder by its slash", {"good.wav", "DIR/new/"}, "it is a folder"},
      // Renaming the finished render over it would replace a device or pipe by a plain file.
      {"output not a file", {"good.wav", "DIR/pipe.wav"}, "not a regular file"},
  };
  for (const BadRun& c : cases)
  {
    SCOPED_TRACE(c.what);
    const auto out = dir / "out.wav";
    std::ofstream(out) << "earlier"; // an earlier file at OUT is left as it was
    std::vector<std::string> args;
    for (const auto& a : c.args)
    {
      const bool fileName =
          a.find('.') != std::string::npos && a.front() != '/' && a.find('=') == std::string::npos;
      args.push_back(a == "OUT"               ? out.string()
                     : a.rfind("DIR", 0) == 0 ? dir.string() + a.substr(3)
                     : fileName               ? (dir / a).string()
                                              : a);
    }
    std::string message = c.message;
    if (const auto at = message.find("DIR"); at != std::string::npos)
      message.replace(at, 3, dir.string());
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.rfind("tarvik-host: error: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    EXPECT_EQ(Slurp(out), "earlier");
    EXPECT_FALSE(fs::exists(dir / "out.xyz") || fs::exists(dir / "out") || fs::exists(dir / "new"));
    EXPECT_TRUE(fs::is_fifo(dir / "pipe.wav"));
    EXPECT_EQ(PartialFiles(), std::vector<std::string>{}); // no temporary file stays behind
  }
}

// The rates a refusal names are the ones the plug-in takes: it renders at both ends, and refuses the
// rate just past the upper one (the lower one is 1 Hz, below which no sound file goes).
TEST_F(RenderTool, RendersAtTheEndsOfTheRatesARefusalNames)
{
  const std::vector<std::vector<double>> silence(2, std::vector<double>(4, 0.0));
  const auto past = WriteSamples("past.wav", silence, 268435456, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  const ToolRun refused = Tool({past.string(), (dir / "out.wav").string()});
  ASSERT_EQ(refused.exitCode, 1);
  const auto named = refused.err.find("it takes ");
  ASSERT_NE(named, std::string::npos) << refused.err;
  std::string ends = refused.err.substr(named);
  ends.erase(std::remove(ends.begin(), ends.end(), ','), ends.end());
  long long lowest = 0, highest = 0;
  ASSERT_EQ(std::sscanf(ends.c_str(), "it takes %lld to %lld Hz", &lowest, &highest), 2) << refused.err;
  EXPECT_EQ(lowest, 1);
  EXPECT_EQ(highest, 268435455);
  for (const long long rate : {lowest, highest})
  {
    SCOPED_TRACE(rate);
    const auto in = WriteSamples("in.wav", silence, static_cast<int>(rate), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const auto out = dir / "out.wav";
    const ToolRun run = Tool({in.string(), out.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    SF_INFO info;
    ReadAll(out, info);
    EXPECT_EQ(info.samplerate, rate);
    EXPECT_EQ(info.frames, 4);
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
  EXPECT_NE(help.out.find("An existing OUT is replaced"), std::string::npos) << help.out;
  const ToolRun list = Tool({"--list"});
  EXPECT_EQ(list.exitCode, 0);
  // Read from the bundle: the factory's identity, the buses the plug-in takes and the controller's
  // parameters with the plug-in's own texts, the host bypass among them.
  for (const char* text : {"TarvikX8VBusCompressor by Tarvik, version 1.0.1", "takes mono and stereo", "threshold",
                           "-50.0 to 0.0 dB", "comp. in", "off|on", "auto gain target", "Auto|2x|4x|8x", "Dry/Wet",
                           "65536  Bypass"})
    EXPECT_NE(list.out.find(text), std::string::npos) << text << " in\n" << list.out;
}

// The host's buffers in either sample size carry the same render, to the precision of 32-bit samples.
TEST_F(RenderTool, RendersThroughThirtyTwoAndSixtyFourBitBuffersAlike)
{
  const auto in = WriteSine("in.wav", 2, 48000, 1.0, -3.0);
  std::vector<double> outputs[2];
  for (int i = 0; i < 2; ++i)
  {
    const std::string bits = i == 0 ? "32" : "64";
    const auto out = dir / ("out" + bits + ".wav");
    const ToolRun run = Tool({in.string(), out.string(), "--set", "threshold=-30", "--bits", bits});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("of " + bits + "-bit samples"), std::string::npos) << run.out;
    SF_INFO info;
    outputs[i] = ReadAll(out, info);
  }
  ASSERT_EQ(outputs[0].size(), outputs[1].size());
  double largest = 0.0, difference = 0.0;
  for (std::size_t i = 0; i < outputs[0].size(); ++i)
  {
    largest = std::max(largest, std::fabs(outputs[1][i]));
    difference = std::max(difference, std::fabs(outputs[0][i] - outputs[1][i]));
  }
  EXPECT_GT(largest, 0.1);
  EXPECT_LT(difference, 1e-5);
}

// A VST 3 plug-in nobody here wrote, driven through the same host code: it loads, takes its settings by
// name and text, renders finite audio, and compresses a loud tone while it leaves a quiet one alone.
TEST_F(RenderTool, RendersThroughAThirdPartyCompressor)
{
  const std::string bundle = "/usr/lib/vst3/ZamCompX2.vst3";
  if (!fs::exists(bundle))
    GTEST_SKIP() << bundle << " is missing (Debian's zam-plugins; scripts/install-deps installs it)";
  struct Level
  {
    double peakDb;
    double leastReductionDb, mostReductionDb;
  };
  // Threshold -30 dB at ratio 10 with a hard knee: a tone peaking at -3 dBFS comes out within a few dB
  // of -30 + 27 / 10, whether the detector follows the peak or the RMS; one at -40 dBFS passes.
  const Level levels[] = {{-3.0, 18.0, 26.0}, {-40.0, -0.5, 0.5}};
  for (const Level& level : levels)
  {
    SCOPED_TRACE(level.peakDb);
    const auto in = WriteSine("in.wav", 2, 48000, 2.0, level.peakDb);
    const auto out = dir / "out.wav";
    const ToolRun run = Tool({in.string(), out.string(), "--plugin", bundle, "--set", "Threshold=-30", "--set",
                              "ratio=10", "--set", "knee=0", "--set", "attack=1", "--set", "release=50ms", "--set",
                              "makeup=0dB"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "") << "the plug-in found nothing to complain of in the host's calls";
    EXPECT_NE(run.out.find("plug-in: ZamCompX2"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("not reported by the plug-in"), std::string::npos) << run.out;
    EXPECT_EQ(SummaryLine(run.out, "delay: "),
              "0 frames (0.00 ms) as reported to hosts; the real delay is unknown (not reported by the plug-in)");
    SF_INFO inInfo, outInfo;
    const auto input = ReadAll(in, inInfo);
    const auto output = ReadAll(out, outInfo);
    ASSERT_EQ(output.size(), input.size());
    // The second second: the compressor has settled.
    double inSum = 0.0, outSum = 0.0;
    for (std::size_t i = 0; i < output.size(); ++i)
    {
      ASSERT_TRUE(std::isfinite(output[i])) << i;
      if (i >= output.size() / 2)
      {
        inSum += input[i] * input[i];
        outSum += output[i] * output[i];
      }
    }
    const double reductionDb = 10.0 * std::log10(inSum / outSum);
    RecordProperty("reduction at " + std::to_string(static_cast<int>(level.peakDb)) + " dBFS",
                   std::to_string(reductionDb));
    EXPECT_GE(reductionDb, level.leastReductionDb);
    EXPECT_LE(reductionDb, level.mostReductionDb);
  }
}

// An input of no frames: the summary says that nothing was rendered, and tells the oversampling and the
// delay the plug-in would run with, the ones a render at the same rate and settings does run with.
TEST_F(RenderTool, AnInputOfNoFramesSaysNothingWasRendered)
{
  struct Case
  {
    int rate;
    const char* oversampling;
    int factor; // "Auto" aims at 192 kHz inside: 8x up to 38.4 kHz, 4x up to 64 kHz, 2x up to 192 kHz
  };
  const Case cases[] = {
      {32000, "Auto", 8}, {44100, "Auto", 4}, {96000, "Auto", 2}, {44100, "8x", 8}, {96000, "4x", 4}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + c.oversampling);
    const auto empty = WriteSamples("empty.wav", {{}, {}}, c.rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const auto full = WriteSine("full.wav", 2, c.rate, 0.1, -6.0);
    const std::string setting = std::string("oversampling=") + c.oversampling;
    const ToolRun nothing = Tool({empty.string(), (dir / "out.wav").string(), "--set", setting});
    const ToolRun something = Tool({full.string(), (dir / "out.wav").string(), "--set", setting});
    ASSERT_EQ(nothing.exitCode, 0) << nothing.err;
    ASSERT_EQ(something.exitCode, 0) << something.err;
    const std::string factor = std::to_string(c.factor) + "x";
    EXPECT_EQ(SummaryLine(nothing.out, "oversampling: "),
              factor + " (nothing was rendered: the factor the plug-in would run)");
    EXPECT_EQ(SummaryLine(something.out, "oversampling: "), factor);
    EXPECT_EQ(SummaryLine(nothing.out, "delay: "), SummaryLine(something.out, "delay: "));
    const std::string time = SummaryLine(nothing.out, "time: ");
    EXPECT_EQ(time.substr(time.find(',')), ", nothing was rendered");
    EXPECT_NE(SummaryLine(something.out, "time: ").find("x real time"), std::string::npos);
  }
}

// The delay a sine of period frames frames shows in samples, over whole periods from frame from on: the
// sine at frame f is sin(2 pi f / period).
double DelayOfSine(const std::vector<double>& samples, int period, std::size_t from)
{
  const auto length = static_cast<std::size_t>(period);
  const std::size_t end = from + (samples.size() - from) / length * length;
  double inPhase = 0.0, quadrature = 0.0;
  for (std::size_t f = from; f < end; ++f)
  {
    const double phase = 2.0 * std::numbers::pi * static_cast<double>(f % length) / period;
    inPhase += samples[f] * std::sin(phase);
    quadrature += samples[f] * std::cos(phase);
  }
  // A sin(phase - w d) = A cos(w d) sin(phase) - A sin(w d) cos(phase).
  return std::atan2(-quadrature, inPhase) * period / (2.0 * std::numbers::pi);
}

// The summary tells the delay hosts are told and the delay the audio really has: a sine through the
// plug-in (its compressors and analog stages out) comes out later by the latter, more at each factor;
// bypassed, it comes out at once. At 1.8 kHz (4 kHz at 96 kHz) the lead of the DC blockers and the
// half-band filters' delay growing with frequency both stay well within 0.03 frames of the delay at DC.
TEST_F(RenderTool, TheSummaryTellsTheDelayTheAudioReallyHas)
{
  struct Case
  {
    int rate;
    const char* setting;
    bool delayed;
  };
  const Case cases[] = {{44100, "oversampling=2x", true},
                        {44100, "oversampling=4x", true},
                        {44100, "oversampling=8x", true},
                        {96000, "oversampling=Auto", true},
                        {44100, "17=on", false}};
  const int period = 24;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + c.setting);
    std::vector<std::vector<double>> sine(1, std::vector<double>(static_cast<std::size_t>(c.rate)));
    for (std::size_t f = 0; f < sine[0].size(); ++f)
      sine[0][f] = 0.5 * std::sin(2.0 * std::numbers::pi * static_cast<double>(f % period) / period);
    const auto in = WriteSamples("in.wav", sine, c.rate, SF_FORMAT_WAV | SF_FORMAT_DOUBLE);
    const auto out = dir / "out.wav";
    const ToolRun run = Tool({in.string(), out.string(), "--set", "comp. in=off", "--set", "analog=off",
                              "--set", "hiss=off", "--set", c.setting});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    long long told = -1;
    double toldMs = -1.0, frames = -1.0, ms = -1.0;
    int factor = 0, rate = 0;
    const std::string line = SummaryLine(run.out, "delay: ");
    ASSERT_EQ(
        std::sscanf(line.c_str(),
                    "%lld frames (%lf ms) as reported to hosts; %lf frames (%lf ms) in fact at %dx and %d Hz",
                    &told, &toldMs, &frames, &ms, &factor, &rate),
        6)
        << line;
    EXPECT_EQ(told, 0);
    EXPECT_EQ(rate, c.rate);
    EXPECT_NE(run.out.find("oversampling: " + std::to_string(factor) + "x\n"), std::string::npos) << run.out;
    EXPECT_NEAR(ms, 1000.0 * frames / c.rate, 0.006);
    SF_INFO info;
    const double measured = DelayOfSine(ReadAll(out, info), period, static_cast<std::size_t>(c.rate / 2));
    EXPECT_NEAR(measured, frames, 0.03);
    if (c.delayed)
      EXPECT_GT(frames, 3.0);
    else
      EXPECT_EQ(frames, 0.0);
  }
}

} // namespace
