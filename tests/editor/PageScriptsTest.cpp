/*
 * Checks the text of every script the plug-in sends to its page, read back in order from a
 * RecordingWebView: each sender's format, six decimals with a point under any locale, base64
 * payloads with the encoded buffer size, the cut at the length limit, and which scripts survive
 * before the page is ready or after the web view is detached.
 */
#include "DecimalCommaLocale.h"
#include "RecordingWebView.h"
#include "TaggedScript.h"

#include "core/CreatePluginObject.h"
#include "core/TarvikX8VBusCompressor.h"
#include "editor/MessageTags.h"
#include "platform/iplug/IPlugText.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

// True where the platform web view holds scripts until the page is ready; the last test expects
// different lists on the two kinds of build.
constexpr bool kQueues = iplug::kWebViewQueuesScripts;

// A plug-in whose page is open and has reported that it is ready, so every script goes out at once.
struct OpenEditor
{
  // Attaching before reporting ready means no script waits in a queue, so each post shows up in
  // view.scripts at once.
  OpenEditor()
  {
    plugin->AttachWebView(&view);
    plugin->SetPageReady();
  }
  std::unique_ptr<TarvikX8VBusCompressor> plugin{CreatePluginObject({})};
  RecordingWebView view;
};

// Shared by two tests, so the decimal-comma run must produce exactly the same strings as the
// default locale.
void ExpectEveryFormat(OpenEditor& e)
{
  TarvikX8VBusCompressor& p = *e.plugin;
  p.PostParameterValueToPage(kAttack, 0.25, true);
  p.PostParameterValueToPage(kInputTrim, 2.0 / 3.0, true);
  p.PostParameterValueToPage(kThreshold, -25.0, false);   // plain values are normalised first
  p.PostParameterValueToPage(kRatio, 1.6, false);         // stepped: rounded to 2 first
  p.PostParameterValueToPage(kDryWet, 150.0, false);      // clamped to the range
  p.PostParameterValueToPage(kNumParams, 1.0, false);     // no such parameter: nothing
  p.PostControlValueToPage(3, 6.020599913279624);
  // A tiny negative value rounds to zero at six decimals but keeps its minus sign.
  p.PostControlValueToPage(3, -0.0000004);
  const char hello[] = "Hello, World!";
  // 13 bytes encode to 20 characters, and the announced size is (13 + 2) / 3 * 4 + 1 = 21, one
  // more for a terminator.
  p.PostArbitraryMessageToPage(kMsgTagPluginInfo, 13, hello);
  // An empty payload with no buffer still gives a script: an empty string and size 1.
  p.PostArbitraryMessageToPage(kMsgTagUserPresets, 0, nullptr);
  p.PostArbitraryMessageToPage(5, 1, "a");
  p.PostControlMessageToPage(7, -1, 2, "ab");
  p.PostMidiMessageToPage(iplug::IMidiMsg{0, 144, 60, 127});
  EXPECT_EQ(e.view.scripts, (std::vector<std::string>{
                                "SPVFD(2, 0.250000)",
                                "SPVFD(11, 0.666667)",
                                "SPVFD(0, 0.500000)",
                                "SPVFD(1, 1.000000)",
                                "SPVFD(19, 1.000000)",
                                "SCVFD(3, 6.020600)",
                                "SCVFD(3, -0.000000)",
                                "SAMFD(-2, 21, \"SGVsbG8sIFdvcmxkIQ==\")",
                                "SAMFD(200, 1, \"\")",
                                "SAMFD(5, 5, \"YQ==\")",
                                "SCMFD(7, -1, 5, \"YWI=\")",
                                "SMMFD(144, 60, 127)",
                            }));
}

TEST(PageScripts, EverySenderWritesItsFormatWithSixDecimalsAndTheEncodedBufferSize)
{
  OpenEditor e;
  ExpectEveryFormat(e);
}

TEST(PageScripts, NumbersKeepTheirDecimalPointUnderADecimalCommaLocale)
{
  DecimalCommaLocale locale;
  TARVIK_REQUIRE_DECIMAL_COMMA(locale);
  OpenEditor e;
  ExpectEveryFormat(e);
}

TEST(PageScripts, AScriptLongerThanTheLimitIsCutAtTheLimit)
{
  OpenEditor e;
  // 800000 bytes announce (800000 + 2) / 3 * 4 + 1 = 1066669, so the whole script would pass the
  // 1048576 limit and its closing quote and parenthesis are lost.
  const std::vector<char> payload(800000, 'x');
  e.plugin->PostArbitraryMessageToPage(-1, static_cast<int>(payload.size()), payload.data());
  ASSERT_EQ(e.view.scripts.size(), 1u);
  const std::string& script = e.view.scripts[0];
  EXPECT_EQ(script.size(), static_cast<std::size_t>(e.plugin->MaxScriptLength()));
  EXPECT_EQ(e.plugin->MaxScriptLength(), 1048576);
  EXPECT_EQ(script.rfind("SAMFD(-1, 1066669, \"eHh4", 0), 0u);
  EXPECT_NE(script.back(), ')');
}

TEST(PageScripts, Base64RoundTripsEveryPayloadLengthWithTheBufferSizeItAnnounces)
{
  OpenEditor e;
  std::mt19937 random(7);
  // Lengths 0 to 40 cover every remainder modulo 3, so each kind of base64 padding is checked, and
  // the random bytes include zeros and values above 127.
  for (int n = 0; n <= 40; ++n)
  {
    std::string payload(static_cast<std::size_t>(n), '\0');
    for (char& c : payload)
      c = static_cast<char>(random());
    e.view.scripts.clear();
    e.plugin->PostArbitraryMessageToPage(1, n, payload.data());
    ASSERT_EQ(e.view.scripts.size(), 1u);
    const auto tagged = ParseTaggedScript(e.view.scripts[0]);
    ASSERT_TRUE(tagged) << e.view.scripts[0];
    EXPECT_EQ(tagged->encodedSize, static_cast<unsigned long>((n + 2) / 3 * 4 + 1)) << n;
    EXPECT_EQ(tagged->base64.size() + 1, tagged->encodedSize) << n;
    EXPECT_EQ(tagged->payload, payload) << n;
  }
}

// Without a web view the Windows builds drop every script. The macOS build keeps the scripts sent before
// the page's first ready report and evaluates them, oldest first, when the queue is flushed.
TEST(PageScripts, ScriptsBeforeThePageIsReadyAreDroppedOnWindowsAndQueuedOnMacOS)
{
  std::unique_ptr<TarvikX8VBusCompressor> plugin(CreatePluginObject({}));
  RecordingWebView view;
  plugin->PostControlValueToPage(3, 1.0);
  plugin->PostControlValueToPage(3, 2.0);
  plugin->AttachWebView(&view);
  EXPECT_TRUE(view.scripts.empty());
  plugin->FlushScriptQueue();
  // The second flush adds nothing more.
  plugin->FlushScriptQueue();
  const std::vector<std::string> queued{"SCVFD(3, 1.000000)", "SCVFD(3, 2.000000)"};
  EXPECT_EQ(view.scripts, kQueues ? queued : std::vector<std::string>{});

  view.scripts.clear();
  plugin->PostControlValueToPage(3, 3.0);
  plugin->SetPageReady();
  // Once the page is ready a post goes out at once, so on a queuing build 4 overtakes 3, which
  // only leaves on the next flush.
  plugin->PostControlValueToPage(3, 4.0);
  plugin->FlushScriptQueue();
  const std::vector<std::string> mac{"SCVFD(3, 4.000000)", "SCVFD(3, 3.000000)"};
  const std::vector<std::string> windows{"SCVFD(3, 3.000000)", "SCVFD(3, 4.000000)"};
  EXPECT_EQ(view.scripts, kQueues ? mac : windows);

  view.scripts.clear();
  plugin->DetachWebView();
  plugin->PostControlValueToPage(3, 5.0);
  plugin->FlushScriptQueue();
  plugin->AttachWebView(&view);
  EXPECT_TRUE(view.scripts.empty()); // once the page was ready, a script without a web view is gone
}

} // namespace
