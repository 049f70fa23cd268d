// The Windows builds' editor on the WebView2 stand-in: set-up order, page loading, message routing, keys,
// links and the editor's life.
#include "EmbeddedPage.h"
#include "core/CreatePluginObject.h"
#include "core/ParamIds.h"
#include "core/TarvikX8VBusCompressor.h"
#include "platform/iplug/IParam.h"
#include "platform/webview/WebView2.h"
#include "platform/win32/Win32.h"
#include "tests/support/ReferenceBase64.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using tarvik::platform::PlatformCall;

// The scripts the editor must register to run on each new document, in this order: a sender that
// posts through the web view, a keydown that posts the key as SKPFUI, a second keydown that posts
// "kp32", and a keyup SKPFUI. Each one skips keys typed while a text input has focus, and the
// set-up test compares them verbatim.
const std::vector<std::string> kDocumentScripts = {
    R"(function IPlugSendMsg(m) {window.chrome.webview.postMessage(m)};)",
    R"(document.addEventListener('keydown', function(e) { if(document.activeElement.type != "text") { IPlugSendMsg({'msg': 'SKPFUI', 'keyCode': e.keyCode, 'utf8': e.key, 'S': e.shiftKey, 'C': e.ctrlKey, 'A': e.altKey, 'isUp': false}); }});)",
    R"(document.addEventListener('keydown', function(e) { if(document.activeElement.type != "text") { IPlugSendMsg('kp32'); }});)",
    R"(document.addEventListener('keyup', function(e) { if(document.activeElement.type != "text") { IPlugSendMsg({'msg': 'SKPFUI', 'keyCode': e.keyCode, 'utf8': e.key, 'S': e.shiftKey, 'C': e.ctrlKey, 'A': e.altKey, 'isUp': true}); }});)",
};

// The host's window handle the editor opens in; it appears as "1234" in the controller request and
// as the window argument of posted keys and shell launches.
constexpr uintptr_t kParentWindow = 1234;
const std::string kHostSpaceKey = "1234 256 32 0"; // WM_KEYDOWN, space, to the host's window
const std::string kThreadSpaceKey = "0 256 32 0";  // the same with no window: the thread's own queue

// A plug-in on the Windows stand-ins; the platforms outlive the plug-in, as they do in a host.
struct WindowsEditor : ::testing::Test
{
  WindowsEditor()
  {
    win32::InstallSystem(&system);
    webview2::InstallRuntime(&runtime);
  }
  ~WindowsEditor() override
  {
    plugin.reset();
    webview2::InstallRuntime(nullptr);
    win32::InstallSystem(nullptr);
  }
  // Opening is asynchronous. OpenWindow only asks for the environment, and the controller and web
  // view come from the queued completions that RunPendingCompletions delivers. Tests that inspect
  // the steps in between open by hand.
  void Open()
  {
    plugin->OpenWindow(reinterpret_cast<void*>(kParentWindow));
    runtime.RunPendingCompletions();
    ASSERT_NE(runtime.WebView(), nullptr);
  }
  void Message(std::string_view json) { runtime.WebView()->RaiseWebMessageReceived(json); }
  std::vector<std::string> Scripts() const { return runtime.log.ArgumentsOf("ExecuteScript"); }
  std::vector<std::string> Posts() const { return system.log.ArgumentsOf("PostMessageA"); }
  // In the routing test, a value of 0.2 sent from the page reads back here as -40.
  double Param(int idx) const { return iplug::ParamValue(*plugin->ParamAt(idx)); }

  win32::System system;
  webview2::Runtime runtime;
  std::unique_ptr<TarvikX8VBusCompressor> plugin{CreatePluginObject({})};
};

TEST_F(WindowsEditor, TheControllerArrivesAfterOpeningAndIsSetUpInOrderBeforeThePageLoads)
{
  plugin->OpenWindow(reinterpret_cast<void*>(kParentWindow));
  const std::string folder = R"(C:\Users\User\AppData\Roaming\iPlug2\WebViewCache)";
  EXPECT_EQ(runtime.log.Calls(),
            (std::vector<PlatformCall>{{"CreateCoreWebView2EnvironmentWithOptions", folder}}));
  EXPECT_EQ(system.log.Calls(), (std::vector<PlatformCall>{{"SHGetFolderPathW", "26"}}));
  runtime.RunPendingCompletions();

  // The full order once completions run: the controller on the parent window, then the settings
  // (scripts, dialogs and messages on, context menus and dev tools off), the document scripts,
  // four handlers, the ICoreWebView2_4 query for the download handler, bounds of 800 by 600, and
  // last the page, which is the decoded embedded Base64.
  std::vector<PlatformCall> expected = {
      {"CreateCoreWebView2EnvironmentWithOptions", folder},
      {"CreateCoreWebView2Controller", "1234"},
      {"get_CoreWebView2", ""},
      {"put_IsVisible", "1"},
      {"get_Settings", ""},
      {"put_IsScriptEnabled", "1"},
      {"put_AreDefaultScriptDialogsEnabled", "1"},
      {"put_IsWebMessageEnabled", "1"},
      {"put_AreDefaultContextMenusEnabled", "0"},
      {"put_AreDevToolsEnabled", "0"},
  };
  for (const std::string& script : kDocumentScripts)
    expected.push_back({"AddScriptToExecuteOnDocumentCreated", script});
  expected.insert(expected.end(),
                  {
                      {"add_WebMessageReceived", ""},
                      {"add_NavigationStarting", ""},
                      {"add_NavigationCompleted", ""},
                      {"add_NewWindowRequested", ""},
                      {"QueryInterface", "ICoreWebView2_4"},
                      {"add_DownloadStarting", ""},
                      {"put_Bounds", "0 0 800 600"},
                      {"NavigateToString", tarvik::test::DecodeBase64Reference(tarvik::EmbeddedPageBase64())},
                  });
  const std::vector<PlatformCall>& calls = runtime.log.Calls();
  // The sizes are checked first so the loop cannot index past either vector.
  ASSERT_EQ(calls.size(), expected.size());
  for (std::size_t i = 0; i < calls.size(); ++i)
    EXPECT_EQ(calls[i], expected[i]) << "call " << i; // one at a time: the page is long
  // Five handlers: web message, navigation starting, navigation completed, new window and
  // download.
  EXPECT_EQ(runtime.WebView()->HandlerCount(), 5u);
}

TEST_F(WindowsEditor, WithoutTheFourthWebViewInterfaceOnlyTheDownloadHandlerIsMissing)
{
  // The QueryInterface still happens, but when it fails add_DownloadStarting is skipped and the
  // rest runs on. The last seven calls and a handler count of four show that only this one is
  // gone.
  runtime.offersWebView4 = false;
  Open();
  const std::vector<std::string> names = runtime.log.Names();
  const std::vector<std::string> tail(names.end() - 7, names.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"add_WebMessageReceived", "add_NavigationStarting",
                                            "add_NavigationCompleted", "add_NewWindowRequested",
                                            "QueryInterface", "put_Bounds", "NavigateToString"}));
  EXPECT_EQ(runtime.WebView()->HandlerCount(), 4u);
}

TEST_F(WindowsEditor, WithoutARuntimeOrAControllerTheEditorStaysEmptyAndScriptsAreDropped)
{
  // With no runtime installed, opening makes no WebView2 call, and a value posted to the page has
  // nowhere to go.
  webview2::InstallRuntime(nullptr);
  plugin->OpenWindow(reinterpret_cast<void*>(kParentWindow));
  plugin->PostControlValueToPage(3, 0.5);
  EXPECT_TRUE(runtime.log.Calls().empty());

  webview2::InstallRuntime(&runtime);
  // Here the environment arrives but no controller does. The log stops after the controller
  // request and there is never a web view, so the later post adds no call.
  runtime.createsControllers = false;
  plugin->OpenWindow(reinterpret_cast<void*>(kParentWindow));
  runtime.RunPendingCompletions();
  plugin->PostControlValueToPage(3, 0.5);
  EXPECT_EQ(runtime.log.Names(), (std::vector<std::string>{"CreateCoreWebView2EnvironmentWithOptions",
                                                           "CreateCoreWebView2Controller"}));
  EXPECT_EQ(runtime.WebView(), nullptr);
}

TEST_F(WindowsEditor, WithoutTheRoamingFolderWebView2ChoosesItsOwnDataFolder)
{
  // An empty roaming folder gives an empty data-folder argument instead of a path built on it.
  system.roamingAppDataFolder.clear();
  Open();
  EXPECT_EQ(runtime.log.ArgumentsOf("CreateCoreWebView2EnvironmentWithOptions"),
            std::vector<std::string>{""});
}

TEST_F(WindowsEditor, ThePageReadySequenceRunsOnASuccessfulNavigationAndOnEveryReadyReport)
{
  Open();
  EXPECT_TRUE(Scripts().empty());
  // A failed navigation sends nothing; only a successful one starts the sequence.
  runtime.WebView()->RaiseNavigationCompleted(false);
  EXPECT_TRUE(Scripts().empty());

  runtime.WebView()->RaiseNavigationCompleted(true);
  const std::vector<std::string> first = Scripts();
  // One list script, one value per parameter, then information and preset names: kNumParams + 3
  // scripts. The first is a SAMFD with -1 and the last a SAMFD with 200.
  ASSERT_EQ(first.size(), 1u + kNumParams + 2u); // list, values, information, preset names
  EXPECT_EQ(first.front().rfind("SAMFD(-1, ", 0), 0u);
  EXPECT_EQ(first.back().rfind("SAMFD(200, ", 0), 0u);

  // A JSREADY from the page sends the whole sequence again, identical to the first run and
  // appended after it.
  Message(R"({"msg":"JSREADY"})");
  const std::vector<std::string> both = Scripts();
  ASSERT_EQ(both.size(), 2 * first.size());
  EXPECT_TRUE(
      std::equal(first.begin(), first.end(), both.begin() + static_cast<std::ptrdiff_t>(first.size())));
}

// What the injected scripts post for one press and release of a key outside a text field.
std::vector<std::string> KeyPressMessages(int keyCode, const std::string& key)
{
  // The JSON the keydown and keyup scripts send with no modifier held. For example, 65 and "a"
  // give {"msg":"SKPFUI","keyCode":65,"utf8":"a",...,"isUp":false}.
  const auto skpfui = [&](bool up)
  {
    return R"({"msg":"SKPFUI","keyCode":)" + std::to_string(keyCode) + R"(,"utf8":")" + key +
           R"(","S":false,"C":false,"A":false,"isUp":)" + (up ? "true" : "false") + "}";
  };
  // One press and release in the order the scripts post them: keydown SKPFUI, the "kp32" string
  // from the second keydown script, then keyup SKPFUI.
  return {skpfui(false), R"("kp32")", skpfui(true)};
}

TEST_F(WindowsEditor, EveryKeyOutsideATextFieldReachesTheHostAsASpaceAndTheSpaceBarAlsoTheThread)
{
  struct Case
  {
    int keyCode;
    std::string key;
    std::vector<std::string> posts;
  };
  // Each case lists the posts for a whole press and release. In every case one space key-down is
  // posted to the host window; the space bar alone adds one to the thread's queue, and that one
  // comes first.
  const Case cases[] = {
      {32, " ", {kThreadSpaceKey, kHostSpaceKey}},
      {65, "a", {kHostSpaceKey}},
      {49, "1", {kHostSpaceKey}}, // a digit typed into a number input
      {16, "Shift", {kHostSpaceKey}},
  };
  Open();
  for (const Case& c : cases)
  {
    system.log.Clear();
    for (const std::string& message : KeyPressMessages(c.keyCode, c.key))
      Message(message);
    EXPECT_EQ(Posts(), c.posts) << c.key;
  }
  EXPECT_TRUE(Scripts().empty()); // "kp32" goes nowhere else

  // Called directly, the key handlers claim space on both down and up, but a letter only on up.
  iplug::IKeyPress space;
  space.vk = 32;
  iplug::IKeyPress letter;
  letter.vk = 65;
  EXPECT_TRUE(plugin->HandleKeyDown(space));
  EXPECT_FALSE(plugin->HandleKeyDown(letter));
  EXPECT_TRUE(plugin->HandleKeyUp(space));
  EXPECT_TRUE(plugin->HandleKeyUp(letter));
}

TEST_F(WindowsEditor, MessagesFromAnyDocumentButTheEmbeddedPageAreIgnored)
{
  Open();
  const std::string setThreshold = R"({"msg":"SPVFUI","paramIdx":0,"value":0.2})";
  // Messages from another site, a local file or an empty source change no parameter, run no script
  // and post no key.
  for (const std::string_view source : {"https://example.com/", "file:///C:/page.html", ""})
  {
    runtime.WebView()->RaiseWebMessageReceived(setThreshold, source);
    runtime.WebView()->RaiseWebMessageReceived(R"({"msg":"JSREADY"})", source);
    runtime.WebView()->RaiseWebMessageReceived(R"("kp32")", source);
  }
  EXPECT_EQ(Param(kThreshold), 0.0);
  EXPECT_TRUE(Scripts().empty());
  EXPECT_TRUE(Posts().empty());

  // A link followed inside the web view: the new document gets the injected sender too.
  ASSERT_TRUE(runtime.WebView()->RaiseNavigationStarting("https://example.com/"));
  // After the link, messages still do not count as the embedded page's, so the threshold stays at
  // 0.
  Message(setThreshold);
  EXPECT_EQ(Param(kThreshold), 0.0);

  // After a navigation to about:blank, the same message is accepted, and 0.2 sets the threshold to
  // -40.
  ASSERT_TRUE(runtime.WebView()->RaiseNavigationStarting("about:blank"));
  Message(setThreshold);
  EXPECT_NEAR(Param(kThreshold), -40.0, 1e-9);
}

TEST_F(WindowsEditor, ALinkOpensInTheBrowserOnlyAsAnHttpsAddressAndOnlyWithAConnection)
{
  struct Case
  {
    const char* uri;
    bool connected;
    bool offersArgs2;
    win32::HINSTANCE_RESULT shellResult;
    bool asksConnection;
    bool opens;
    bool handled;
  };
  // Only an https link with the newer event arguments asks about the connection. When connected,
  // the browser is called; with a shell result of 2 the request is still left to WebView2, while
  // 42 counts as opened. Every other scheme is handled at once with no connection query and no
  // shell call.
  const Case cases[] = {
      {"https://example.com/", true, true, 42, true, true, true},
      {"https://example.com/", false, true, 42, true, false, false},  // WebView2 decides
      {"https://example.com/", true, true, 2, true, true, false},     // the browser failed: WebView2 decides
      {"https://example.com/", true, false, 42, false, false, false}, // an older runtime: WebView2 decides
      {"http://example.com/", true, true, 42, false, false, true},    // refused, no window at all
      {"file:///C:/Windows/System32/calc.exe", true, true, 42, false, false, true},
      {"javascript:alert(1)", false, true, 42, false, false, true},
      {"ms-settings:privacy", true, true, 42, false, false, true},
  };
  Open();
  for (const Case& c : cases)
  {
    system.log.Clear();
    // Every field is set afresh on each pass because the cases share one open editor.
    system.connected = c.connected;
    system.shellExecuteResult = c.shellResult;
    runtime.offersNewWindowArgs2 = c.offersArgs2;
    const bool handled = runtime.WebView()->RaiseNewWindowRequested(c.uri);
    EXPECT_EQ(handled, c.handled) << c.uri;
    EXPECT_EQ(system.log.ArgumentsOf("InternetGetConnectedState").size(), c.asksConnection ? 1u : 0u)
        << c.uri;
    const std::vector<std::string> opened = system.log.ArgumentsOf("ShellExecuteW");
    EXPECT_EQ(opened, c.opens ? std::vector<std::string>{"1234 open " + std::string(c.uri) + " - - 1"}
                              : std::vector<std::string>{})
        << c.uri;
    if (c.opens) // the connection check comes first
    {
      EXPECT_EQ(system.log.Names(), (std::vector<std::string>{"InternetGetConnectedState", "ShellExecuteW"}));
    }
  }
}

TEST_F(WindowsEditor, ClosingRemovesTheHandlersAndReopeningLoadsThePageAgain)
{
  Open();
  webview2::CoreWebView2* first = runtime.WebView();
  // Closing takes the handlers off the old web view and drops the controller, so a later post has
  // no target.
  plugin->CloseWindow();
  EXPECT_EQ(first->HandlerCount(), 0u);
  EXPECT_TRUE(runtime.CurrentController() == nullptr);
  plugin->PostControlValueToPage(3, 0.5); // no web view: dropped
  EXPECT_TRUE(Scripts().empty());

  Open();
  // Reopening builds a new web view and navigates again, so the page has now been sent twice. One
  // JSREADY then gives exactly one full sequence.
  EXPECT_NE(runtime.WebView(), first);
  EXPECT_EQ(runtime.log.ArgumentsOf("NavigateToString").size(), 2u);
  Message(R"({"msg":"JSREADY"})");
  EXPECT_EQ(Scripts().size(), 1u + kNumParams + 2u);
}

TEST_F(WindowsEditor, AControllerThatArrivesAfterTheEditorClosedIsNotUsed)
{
  // Closing before the completions run means the environment arrives but no controller is ever
  // requested.
  plugin->OpenWindow(reinterpret_cast<void*>(kParentWindow));
  plugin->CloseWindow();
  runtime.RunPendingCompletions();
  EXPECT_EQ(runtime.log.Names(), std::vector<std::string>{"CreateCoreWebView2EnvironmentWithOptions"});

  plugin->OpenWindow(reinterpret_cast<void*>(kParentWindow));
  // The same must hold when the plug-in is destroyed while the environment request is still
  // pending.
  plugin.reset(); // the plug-in goes while WebView2 still owes the environment
  runtime.RunPendingCompletions();
  EXPECT_EQ(runtime.log.ArgumentsOf("CreateCoreWebView2Controller").size(), 0u);
}

TEST_F(WindowsEditor, APageThatIsNotUtf8LoadsAsTheEmptyDocument)
{
  Open();
  // The bytes 0xff 0xfe are not valid UTF-8, so this page is navigated as an empty string, while
  // the valid UTF-8 page passes unchanged. Index 0 is the embedded page sent by Open.
  plugin->LoadHTML("<p>\xff\xfe</p>");
  plugin->LoadHTML("<p>caf\xc3\xa9</p>");
  const std::vector<std::string> documents = runtime.log.ArgumentsOf("NavigateToString");
  ASSERT_EQ(documents.size(), 3u);
  EXPECT_EQ(documents[1], "");
  EXPECT_EQ(documents[2], "<p>caf\xc3\xa9</p>");
}

} // namespace
