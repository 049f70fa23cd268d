// The render tool's parameter settings: a parameter by its title or its id, a value by its text, its
// text's number or a number in its range, as the plug-in shows it; what is refused, and why.
#include "tests/tools/RenderToolFixture.h"

namespace
{
using namespace tarvik::test;

// A value given as the number of one of a stepped parameter's texts, with or without its unit, stands
// for that text, as hosts take it.
TEST_F(RenderTool, TakesTheNumberOfADisplayTextForTheText)
{
  const auto in = WriteSine("in.wav", 2, 44100, 0.1, -6.0);
  const std::pair<const char*, const char*> cases[] = {
      {"attack=0.1ms", "attack=.1ms"},
      {"attack=.1ms", "attack=.1ms"},
      {"attack=0.1", "attack=.1ms"},
      {"attack=0.30 MS", "attack=.3ms"},
      {"release=0.3s", "release=.3s"},
      {"release=0.3", "release=.3s"},
      {"release=1.20s", "release=1.2s"},
      {"release=auto", "release=Auto"},
      {"ratio=4.0", "ratio=4"},
      {"oversampling=8", "oversampling=8x"},
      {"auto gain target=2", "auto gain target=+2VU"},
      {"auto gain target=+2vu", "auto gain target=+2VU"},
  };
  for (const auto& [assignment, shown] : cases)
  {
    SCOPED_TRACE(assignment);
    const ToolRun run = Tool({in.string(), (dir / "out.wav").string(), "--set", assignment});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(SummaryLine(run.out, "settings: "), shown);
  }
}

// A parameter by its id, as --list shows it: the way to the one meant of two that share a name (this
// plug-in's bypass and the host's), shown by its id, as --set takes it, with its title on a line of its
// own. Either bypass passes the input through untouched.
TEST_F(RenderTool, TakesAParameterByItsId)
{
  const ToolRun list = Tool({"--list"});
  for (const char* row : {"\n    17  Bypass ", "\n 65536  Bypass "})
    EXPECT_NE(list.out.find(row), std::string::npos) << row << " in\n" << list.out;

  const auto in = WriteSine("in.wav", 2, 44100, 0.2, -6.0);
  SF_INFO info;
  const auto input = ReadAll(in, info);
  struct Case
  {
    const char* assignment;
    const char* shown;
    const char* ids; // empty: no line of ids
    bool passesThrough;
  };
  const Case cases[] = {
      {"17=on", "17=on", "17 (Bypass)", true},
      {"65536=on", "65536=on", "65536 (Bypass, the host's bypass)", true},
      {"0=-20", "threshold=-20.0 dB", "", false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.assignment);
    const auto out = dir / "out.wav";
    const ToolRun run = Tool({in.string(), out.string(), "--set", c.assignment});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(SummaryLine(run.out, "settings: "), c.shown);
    if (*c.ids)
      EXPECT_EQ(SummaryLine(run.out, "ids in the settings: "), c.ids);
    else
      EXPECT_EQ(run.out.find("ids in the settings"), std::string::npos) << run.out;
    EXPECT_EQ(ReadAll(out, info) == input, c.passesThrough);
  }
}

// Each setting the summary shows, given back to --set, is taken as the same value: the summary of that
// render shows the same settings. Values of every kind, rounded ones among them, through this plug-in
// and a plug-in nobody here wrote.
TEST_F(RenderTool, EachSettingTheSummaryShowsIsOneSetTakes)
{
  struct Case
  {
    const char* bundle; // empty: this plug-in's own
    std::vector<const char*> assignments;
  };
  const Case cases[] = {
      {"",
       {"threshold=-20.04", "RATIO=4", "attack=0.3", "release=auto", "makeup=12.5dB", "comp. in=off",
        "auto gain target=2", "17=on", "65536=off", "oversampling=8", "Dry/Wet=37.5", "0=-30",
        "target GR=-7"}},
      {"/usr/lib/vst3/ZamCompX2.vst3",
       {"attack=0.1", "Release=123.4567891", "Knee=2.5", "Ratio=10", "Threshold=-30", "slew=1.5",
        "Stereo Detection=1", "Current Program=VocalLeveller", "Makeup=0dB"}},
  };
  const auto in = WriteSine("in.wav", 2, 48000, 0.1, -6.0);
  const auto out = dir / "out.wav";
  for (const Case& c : cases)
  {
    SCOPED_TRACE(*c.bundle ? c.bundle : "this plug-in");
    // The other plug-in comes last, so that without it this one's settings are still checked.
    if (*c.bundle && !fs::exists(c.bundle))
      GTEST_SKIP() << c.bundle << " is missing (Debian's zam-plugins; scripts/install-deps installs it)";
    auto run = [&](const std::vector<std::string>& assignments)
    {
      std::vector<std::string> args = {in.string(), out.string()};
      if (*c.bundle)
        args.insert(args.end(), {"--plugin", c.bundle});
      for (const std::string& a : assignments)
        args.insert(args.end(), {"--set", a});
      return Tool(args);
    };
    const ToolRun first = run({c.assignments.begin(), c.assignments.end()});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const std::string shown = SummaryLine(first.out, "settings: ");
    std::vector<std::string> again;
    for (std::size_t from = 0, comma = 0; comma != std::string::npos; from = comma + 2)
    {
      comma = shown.find(", ", from);
      again.push_back(shown.substr(from, comma == std::string::npos ? comma : comma - from));
    }
    ASSERT_EQ(again.size(), c.assignments.size()) << shown;
    const ToolRun second = run(again);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(SummaryLine(second.out, "settings: "), shown);
  }
}

// Renders through Debian's ZamCompX2, a plug-in nobody here wrote, with parameters of kinds this
// plug-in has none of.
class ZamCompX2 : public RenderTool
{
protected:
  void SetUp() override
  {
    RenderTool::SetUp();
    if (!fs::exists(bundle))
      GTEST_SKIP() << bundle << " is missing (Debian's zam-plugins; scripts/install-deps installs it)";
  }

  const std::string bundle = "/usr/lib/vst3/ZamCompX2.vst3";
};

// A parameter at an end of its range as the tool shows it: the attack starts at the float nearest
// 0.1 ms, a little above 0.1, shown as 0.1.
TEST_F(ZamCompX2, TakesAValueAtAnEndOfTheRangeAsShown)
{
  const auto in = WriteSine("in.wav", 2, 48000, 0.1, -6.0);
  const std::pair<const char*, const char*> taken[] = {
      {"Attack=0.1", "Attack=0.100000 ms"},         {"attack=0.1ms", "Attack=0.100000 ms"},
      {"Attack=0.100000", "Attack=0.100000 ms"},    {"Attack=100", "Attack=100.000000 ms"},
      {"Threshold=-80", "Threshold=-80.000000 dB"},
  };
  for (const auto& [assignment, shown] : taken)
  {
    SCOPED_TRACE(assignment);
    const ToolRun run =
        Tool({in.string(), (dir / "out.wav").string(), "--plugin", bundle, "--set", assignment});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(SummaryLine(run.out, "settings: "), shown);
  }
  for (const char* assignment : {"Attack=0.0999", "Attack=100.001"})
  {
    SCOPED_TRACE(assignment);
    const ToolRun run =
        Tool({in.string(), (dir / "out.wav").string(), "--plugin", bundle, "--set", assignment});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("is outside its range, 0.1 to 100 ms"), std::string::npos) << run.err;
  }
}

// A parameter the plug-in only reports (a meter) is refused as read-only, by name or by id.
TEST_F(ZamCompX2, RefusesAReadOnlyParameterAsReadOnly)
{
  const auto in = WriteSine("in.wav", 2, 48000, 0.1, -6.0);
  const std::pair<const char*, const char*> cases[] = {
      {"gain reduction=3", "parameter 12 (Gain Reduction) is read-only"},
      {"12=3", "parameter 12 (Gain Reduction) is read-only"},
      {"Output Level=-10", "parameter 13 (Output Level) is read-only"},
  };
  for (const auto& [assignment, message] : cases)
  {
    SCOPED_TRACE(assignment);
    const ToolRun run =
        Tool({in.string(), (dir / "out.wav").string(), "--plugin", bundle, "--set", assignment});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir / "out.wav"));
  }
}

} // namespace
