// The macOS build's editor on the WKWebView stand-in: set-up order, the double load, the script queue
// and its bound, message routing and links.
#include "EmbeddedPage.h"
#include "core/CreatePluginObject.h"
#include "core/ParamIds.h"
#include "core/TarvikX8VBusCompressor.h"
#include "platform/iplug/IParam.h"
#include "platform/iplug/WKWebViewImpl.h"
#include "platform/webview/WKWebView.h"
#include "platform/win32/Win32.h"
#include "tests/support/ReferenceBase64.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using tarvik::platform::PlatformCall;

// The three user scripts, with their runs of spaces.
const std::string kSenderScript = R"(function IPlugSendMsg(m) { webkit.messageHandlers.callback.postMessage(m); })";
// Each of these three strings must equal the text after the injection time and main-frame flag in
// one logged addUserScript argument, so any edit to a script body must be copied here exactly.
const std::string kViewportScript = R"(var meta = document.createElement('meta'); meta.name = 'viewport';                                meta.content = 'width=device-width, initial-scale=1.0, maximum-scale=1.0, user-scalable=no, shrink-to-fit=YES';                                var head = document.getElementsByTagName('head')[0];                                head.appendChild(meta);)";
// Posts JSREADY through the sender script 100 ms after the window's load event; the tests stand in
// for that report by calling Ready() again after FinishLoading.
const std::string kLateReadyScript = R"(window.addEventListener('load', function() { setTimeout(function() {                                 console.log("sending JSREADY");                                 IPlugSendMsg({'msg': 'JSREADY'})                               }, 100)});)";

// This plug-in has 20 parameters, ids 0 to 19 in the ready-sequence test's list, so one full
// report evaluates 1 + 20 + 2 = 23 scripts.
constexpr std::size_t kSequenceLength = 1 + kNumParams + 2; // list, values, information, preset names
// The selector under which each evaluated script is logged; ArgumentsOf with it returns the script
// texts in evaluation order.
const char* const kEvaluate = "evaluateJavaScript:completionHandler:";
// Normalized 0.2 on parameter 0; the routing test reads it back as -40 dB, which is -50 + 0.2 x 50
// on the threshold's -50..0 range.
const std::string kSetThreshold = R"({"msg":"SPVFUI","paramIdx":0,"value":0.2})";

// Each test gets a fresh recording WebKit, system and plug-in, and the destructor tears them down
// in the reverse of their set-up.
struct MacEditor : ::testing::Test
{
  // Members are initialized before this body runs, so the plug-in already exists when WebKit and
  // the system are installed; only OpenWindow and the calls after it can see them.
  MacEditor()
  {
    wk::InstallWebKit(&webkit);
    win32::InstallSystem(&system);
  }
  // Destroys the plug-in first, while WebKit and the system are still installed, and then
  // uninstalls both so that the next test starts with nothing installed.
  ~MacEditor() override
  {
    plugin.reset();
    win32::InstallSystem(nullptr);
    wk::InstallWebKit(nullptr);
  }
  // 4321 is an arbitrary parent handle that the set-up test expects as the argument of NSView
  // init. A failed ASSERT only returns from this helper, so the calling test keeps running.
  void Open() { ASSERT_NE(plugin->OpenWindow(reinterpret_cast<void*>(4321)), nullptr); }
  // Valid only between Open and CloseWindow; after closing, CurrentWebView is null.
  wk::WebView& View() { return *webkit.CurrentWebView(); }
  // The bridge's report, or the injected one 100 ms after the load event.
  void Ready() { ASSERT_TRUE(View().DeliverScriptMessage("callback", R"({"msg":"JSREADY"})")); }
  // The log is not cleared between calls, so each snapshot holds every script evaluated since the
  // last Clear.
  std::vector<std::string> Scripts() const { return webkit.log.ArgumentsOf(kEvaluate); }
  // Returns the plain value, not the normalized one, as the -40 dB check shows.
  double Param(int idx) const { return iplug::ParamValue(*plugin->ParamAt(idx)); }

  // Declared before plugin, so destroying the members would remove the plug-in first even without
  // the reset in the destructor.
  wk::WebKit webkit;
  win32::System system;
  std::unique_ptr<TarvikX8VBusCompressor> plugin{CreatePluginObject({})};
};

// The log must hold exactly this list in this order, including two loadHTMLString calls: one
// before the view is added and sized, and one after.
TEST_F(MacEditor, OpeningSetsUpTheWebViewInOrderAndLoadsThePageTwice)
{
  Open();
  // Both loads must carry the decoded embedded page verbatim.
  const std::string page = tarvik::test::DecodeBase64Reference(tarvik::EmbeddedPageBase64());
  const std::vector<PlatformCall> expected = {
      {"NSView init", "4321"},
      {"WKWebViewConfiguration init", ""},
      {"WKPreferences init", ""},
      {"WKUserContentController init", ""},
      {"setUserContentController:", ""},
      {"WKWebViewConfiguration setValue:forKey:", "allowUniversalAccessFromFileURLs 1"},
      {"addScriptMessageHandler:name:", "callback"},
      {"WKPreferences setValue:forKey:", "DOMPasteAllowed 1"},
      {"WKPreferences setValue:forKey:", "javaScriptCanAccessClipboard 1"},
      {"setPreferences:", ""},
      {"addUserScript:", "start 1 " + kSenderScript},
      {"addUserScript:", "end 1 " + kViewportScript},
      {"addUserScript:", "start 1 " + kLateReadyScript},
      {"initWithFrame:configuration:", "0 0 800 600"},
      {"setAllowsMagnification:", "0"},
      {"setNavigationDelegate:", ""},
      {"setUIDelegate:", ""},
      {"loadHTMLString:baseURL:", page},
      {"NSView addSubview:", ""},
      {"NSView setFrame:", "0 0 800 600"},
      {"WKWebView setFrame:", "0 0 800 600"},
      {"loadHTMLString:baseURL:", page},
  };
  const std::vector<PlatformCall>& calls = webkit.log.Calls();
  // The sizes are compared first, so the loop below cannot index past the end of either vector.
  ASSERT_EQ(calls.size(), expected.size());
  for (std::size_t i = 0; i < calls.size(); ++i)
    EXPECT_EQ(calls[i], expected[i]) << "call " << i; // one at a time: the page is long
  // Both loads pass HTML text instead of navigating, and the view then reports about:blank.
  EXPECT_EQ(View().URL(), "about:blank");
}

// A report that arrives while the document loads marks the page ready and flushes the queue, but
// the loading view drops what it is sent. Only the report that follows FinishLoading gets a
// sequence through.
TEST_F(MacEditor, OnlyTheReportAfterTheLoadEventReachesThePage)
{
  plugin->PostControlValueToPage(3, 0.25); // a meter reading before the page is ready: held
  // No web view exists yet, so the reading waits in the queue.
  EXPECT_EQ(plugin->PendingScriptCount(), 1u);
  Open();

  Ready(); // the bridge's report while the document still loads
  EXPECT_TRUE(plugin->PageReady());
  EXPECT_EQ(plugin->PendingScriptCount(), 0u); // flushed, and dropped by the loading web view
  plugin->PostControlValueToPage(3, 0.5);      // after the report, before the load event: dropped
  EXPECT_EQ(plugin->PendingScriptCount(), 0u);
  // Nothing was recorded: both the flushed reading and the later one reached a view that was still
  // loading.
  EXPECT_TRUE(Scripts().empty());

  View().FinishLoading(); // the end of the navigation starts nothing
  EXPECT_TRUE(Scripts().empty());

  Ready(); // 100 ms after the load event
  const std::vector<std::string> scripts = Scripts();
  // Exactly one sequence and nothing else: the held reading did not survive the early flush.
  ASSERT_EQ(scripts.size(), kSequenceLength);
  // rfind at position 0 tests for a prefix: the first script is SAMFD with first argument -1, and
  // the last is SAMFD with 200.
  EXPECT_EQ(scripts.front().rfind("SAMFD(-1, ", 0), 0u);
  // The first value script is the threshold at its default, normalized 1.0.
  EXPECT_EQ(scripts[1], "SPVFD(0, 1.000000)");
  EXPECT_EQ(scripts.back().rfind("SAMFD(200, ", 0), 0u);

  // After load and report, a reading is evaluated at once and appears at the end of the log.
  plugin->PostControlValueToPage(3, 0.75);
  EXPECT_EQ(Scripts().back(), "SCVFD(3, 0.750000)");
}

// When the load finishes before the only report, the held reading survives and goes out second,
// between the parameter list and the first value.
TEST_F(MacEditor, AReadingHeldBeforeThePageWasReadyFollowsTheParameterListOnceThePageCanRunIt)
{
  plugin->PostControlValueToPage(3, 0.25);
  Open();
  View().FinishLoading();
  Ready();
  const std::vector<std::string> scripts = Scripts();
  // One script more than a bare sequence: the held meter reading.
  ASSERT_EQ(scripts.size(), kSequenceLength + 1);
  EXPECT_EQ(scripts[0].rfind("SAMFD(-1, ", 0), 0u);
  EXPECT_EQ(scripts[1], "SCVFD(3, 0.250000)");
  EXPECT_EQ(scripts[2], "SPVFD(0, 1.000000)");
}

// The ready state outlives the window, so after a reopen, scripts go straight to the new view and
// are lost while it loads. A report before FinishLoading still records nothing.
TEST_F(MacEditor, ReopeningLoadsThePageAgainAndKeepsThePageReady)
{
  Open();
  View().FinishLoading();
  Ready();
  plugin->CloseWindow();
  // Closing releases the web view, so View() must not be called again until the next Open.
  EXPECT_EQ(webkit.CurrentWebView(), nullptr);
  plugin->PostControlValueToPage(3, 0.5); // ready, but no web view: dropped
  EXPECT_EQ(plugin->PendingScriptCount(), 0u);

  // Cleared so that the load count below covers the second opening only.
  webkit.log.Clear();
  Open();
  // Reopening repeats the double load.
  EXPECT_EQ(webkit.log.ArgumentsOf("loadHTMLString:baseURL:").size(), 2u);
  EXPECT_TRUE(plugin->PageReady());
  plugin->PostControlValueToPage(3, 0.5); // evaluated at once, and dropped while loading
  EXPECT_EQ(plugin->PendingScriptCount(), 0u);
  Ready();
  // The report during loading leaves no entry in the log.
  EXPECT_TRUE(Scripts().empty());
  View().FinishLoading();
  Ready();
  // Only the report after FinishLoading produces one full sequence.
  EXPECT_EQ(Scripts().size(), kSequenceLength);
}

// Queues ten scripts past the bound before any web view exists. The oldest ten, 0 to 9, are
// discarded, so the first one kept is SCVFD(3, 10).
TEST_F(MacEditor, TheQueueKeepsTheNewestScriptsWithinItsBounds)
{
  constexpr std::size_t kLimit = iplug::WebViewEditorDelegate::kMaxPendingScripts;
  for (std::size_t i = 0; i < kLimit + 10; ++i)
    plugin->EnqueueOrEvaluateScript("SCVFD(3, " + std::to_string(i) + ")");
  EXPECT_EQ(plugin->PendingScriptCount(), kLimit);
  Open();
  View().FinishLoading();
  Ready();
  const std::vector<std::string> scripts = Scripts();
  ASSERT_EQ(scripts.size(), kSequenceLength + kLimit);
  for (std::size_t i = 0; i < kLimit; ++i)
    ASSERT_EQ(scripts[1 + i], "SCVFD(3, " + std::to_string(i + 10) + ")");
  EXPECT_EQ(plugin->PendingScriptCount(), 0u);
}

// The byte bound works alongside the count bound. The test requires kMaxPendingScriptBytes to be
// an exact multiple of MaxScriptLength, so fit scripts of the longest size fill it to the byte.
TEST(MacScriptQueue, LongScriptsAreBoundedByTheirSizeAndDiscardedWithThePlugIn)
{
  wk::WebKit webkit;
  wk::InstallWebKit(&webkit);
  {
    std::unique_ptr<TarvikX8VBusCompressor> plugin{CreatePluginObject({})};
    const std::size_t longest = static_cast<std::size_t>(plugin->MaxScriptLength());
    ASSERT_EQ(iplug::WebViewEditorDelegate::kMaxPendingScriptBytes % longest, 0u);
    const std::size_t fit = iplug::WebViewEditorDelegate::kMaxPendingScriptBytes / longest;
    for (std::size_t i = 0; i < fit + 2; ++i)
      plugin->EnqueueOrEvaluateScript(std::string(longest, static_cast<char>('A' + i)));
    // Of fit + 2 long scripts, fit remain: the two oldest, 'A' and 'B', were pushed out by the
    // byte bound.
    EXPECT_EQ(plugin->PendingScriptCount(), fit);
    plugin->EnqueueOrEvaluateScript("SCVFD(3, 0.5)"); // one more small one pushes out the oldest long one
    // The count stays at fit because the small script displaced 'C', the oldest long script left.
    EXPECT_EQ(plugin->PendingScriptCount(), fit);

    // A null parent handle is enough for a web view to be made here.
    ASSERT_NE(plugin->OpenWindow(nullptr), nullptr);
    webkit.CurrentWebView()->FinishLoading();
    ASSERT_TRUE(webkit.CurrentWebView()->DeliverScriptMessage("callback", R"({"msg":"JSREADY"})"));
    const std::vector<std::string> scripts = webkit.log.ArgumentsOf(kEvaluate);
    ASSERT_EQ(scripts.size(), kSequenceLength + fit);
    // The long scripts that are left start at 'D', and the small script sits right after them at
    // index fit.
    for (std::size_t i = 0; i + 1 < fit; ++i)
      EXPECT_EQ(scripts[1 + i].front(), static_cast<char>('A' + i + 3));
    EXPECT_EQ(scripts[fit], "SCVFD(3, 0.5)");
  }
  {
    // This second plug-in shares the installed WebKit. The log is cleared after its script is
    // queued, so only a send at destruction could add an entry.
    std::unique_ptr<TarvikX8VBusCompressor> plugin{CreatePluginObject({})};
    plugin->EnqueueOrEvaluateScript("SCVFD(3, 0.5)");
    webkit.log.Clear();
  } // queued scripts go with the plug-in, unsent
  // Nothing was evaluated: the queued script was discarded along with the plug-in.
  EXPECT_TRUE(webkit.log.ArgumentsOf(kEvaluate).empty());
  // Uninstalled by hand because this test has no fixture to do it.
  wk::InstallWebKit(nullptr);
}

// Each of the first five messages is refused for one reason: an unknown handler, a frame that is
// not the main frame, a main frame whose URL is not about:blank, a JSON string and a JSON array.
// The threshold therefore keeps its plain value 0.
TEST_F(MacEditor, OnlyTheCallbackHandlerOfTheEmbeddedPagesMainFrameReachesThePlugIn)
{
  Open();
  wk::WebView& view = View();
  // Within this test, false comes only here, where no handler has that name; the other refused
  // messages are delivered and then ignored.
  EXPECT_FALSE(view.DeliverScriptMessage("other", kSetThreshold));
  EXPECT_TRUE(view.DeliverScriptMessage("callback", kSetThreshold, wk::FrameInfo{false, "about:blank"}));
  EXPECT_TRUE(view.DeliverScriptMessage("callback", kSetThreshold, wk::FrameInfo{true, "https://example.com/"}));
  EXPECT_TRUE(view.DeliverScriptMessage("callback", R"("kp32")")); // a bare string: not a message
  EXPECT_TRUE(view.DeliverScriptMessage("callback", R"([1, 2])"));
  EXPECT_EQ(Param(kThreshold), 0.0);

  // From the default frame, the same text sets normalized 0.2, which reads back as -40 dB.
  EXPECT_TRUE(view.DeliverScriptMessage("callback", kSetThreshold));
  EXPECT_NEAR(Param(kThreshold), -40.0, 1e-9);
}

// The key message reaches the plug-in, which declines both the key-down and the key-up and makes
// no system call.
TEST_F(MacEditor, KeysStayWithTheFramework)
{
  Open();
  ASSERT_TRUE(View().DeliverScriptMessage(
      "callback", R"({"msg":"SKPFUI","keyCode":32,"utf8":" ","S":false,"C":false,"A":false,"isUp":false})"));
  // Virtual key 32, the space in the message above.
  iplug::IKeyPress space;
  space.vk = 32;
  EXPECT_FALSE(plugin->HandleKeyDown(space));
  EXPECT_FALSE(plugin->HandleKeyUp(space));
  EXPECT_TRUE(system.log.Calls().empty());
}

// Every address gets false, so no second web view opens; of the five, only the https address is
// passed to the browser opener.
TEST_F(MacEditor, ANewWindowOpensOnlyAnHttpsAddressInTheBrowserAndNeverAWebView)
{
  Open();
  for (const char* url : {"https://example.com/", "http://example.com/", "file:///etc/passwd",
                          "javascript:alert(1)", "x-apple.systempreferences:"})
    EXPECT_FALSE(View().RequestNewWindow(url)) << url;
  EXPECT_EQ(webkit.OpenedURLs(), std::vector<std::string>{"https://example.com/"});
}

// Calls the completion adapter directly. An error is not forwarded, a value is forwarded as text,
// and a null completion records nothing, so results ends up as just "42".
TEST(MacScriptEvaluation, AnErrorIsLoggedAndTheCompletionGetsOnlyAResult)
{
  std::vector<std::string> results;
  const iplug::WKWebViewImpl::CompletionFunc completion = [&](const char* text) { results.emplace_back(text); };
  iplug::WKWebViewImpl::OnScriptEvaluated(completion, std::nullopt, std::string("SyntaxError"));
  iplug::WKWebViewImpl::OnScriptEvaluated(completion, std::string("42"), std::nullopt);
  iplug::WKWebViewImpl::OnScriptEvaluated(nullptr, std::string("42"), std::nullopt);
  EXPECT_EQ(results, std::vector<std::string>{"42"});
}

// Without InstallWebKit, OpenWindow returns null, the editor counts as closed, and a posted
// reading stays in the queue.
TEST(MacEditorWithoutWebKit, OpeningMakesNoWebViewAndScriptsStayQueued)
{
  std::unique_ptr<TarvikX8VBusCompressor> plugin{CreatePluginObject({})};
  EXPECT_EQ(plugin->OpenWindow(nullptr), nullptr);
  EXPECT_FALSE(plugin->IsEditorOpen());
  plugin->PostControlValueToPage(3, 0.5);
  EXPECT_EQ(plugin->PendingScriptCount(), 1u);
}

} // namespace
