#pragma once

#include "platform/CallLog.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A stand-in for the parts of WebKit and Cocoa that the macOS editor uses: the web view's configuration,
// preferences and user content controller with its user scripts and script-message handlers, the web view
// with its delegates, HTML loading and script evaluation, a container view and the shared workspace. Plain
// objects with the platform's operation names (selectors written as CamelCase functions); every operation
// is recorded in the installed WebKit's log, in order.
//
// How a host plays WebKit (a test, or the editor harness that runs the page in a real browser):
//   wk::WebKit webkit;
//   wk::InstallWebKit(&webkit);
//   webkit.log.SetObserver(&sink);   // optional: sees every call as it is made, for example
//                                    //   "addUserScript" <injection time> <main frame only> <source>
//                                    //   "loadHTMLString" <the whole page>  (twice per opening: the
//                                    //                     second supersedes the first)
//                                    //   "evaluateJavaScript" <script>
//   plugin.OpenWindow(parentView);   // the web view is made and loads the page; it reports loading
//   webkit.WebView()->DeliverScriptMessage("callback", R"({"msg":"JSREADY"})"); // the bridge posts
//   webkit.WebView()->FinishLoading(); // the window's load event: no longer loading
//   plugin.CloseWindow();
// A script evaluated while the web view reports loading never reaches the stand-in: the framework drops it.
// Everything runs on the main thread; nothing here is thread-safe. The WebKit object must outlive every
// plug-in that opened an editor on it.
namespace wk
{

struct Rect
{
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

enum class UserScriptInjectionTime
{
  AtDocumentStart,
  AtDocumentEnd,
};

struct UserScript
{
  std::string source;
  UserScriptInjectionTime injectionTime = UserScriptInjectionTime::AtDocumentStart;
  bool forMainFrameOnly = true;
};

// The address that WebKit gives a document loaded with loadHTMLString and no base address.
inline constexpr std::string_view kBlankDocumentURL = "about:blank";

// The frame a script message comes from.
struct FrameInfo
{
  bool mainFrame = true;
  std::string url;
};

// A value the page posted to a script-message handler: its handler's name, the value as WebKit converts
// it (objects, arrays, strings, numbers, booleans, null) and the posting frame.
struct ScriptMessage
{
  std::string name;
  nlohmann::json body;
  FrameInfo frame;
};

class WebView;
class UserContentController;
class WebViewConfiguration;

class ScriptMessageHandler
{
public:
  virtual ~ScriptMessageHandler() = default;
  virtual void DidReceiveScriptMessage(UserContentController& controller, const ScriptMessage& message) = 0;
};

class NavigationDelegate
{
public:
  virtual ~NavigationDelegate() = default;
  virtual void DidFinishNavigation(WebView& webView) = 0;
};

// A link or script asks for a new window with this address.
struct NavigationAction
{
  std::string url;
};

class UIDelegate
{
public:
  virtual ~UIDelegate() = default;
  // The web view to show the new window in, or nullptr for none.
  virtual WebView* CreateWebView(WebView& webView, const WebViewConfiguration& configuration,
                                 const NavigationAction& action) = 0;
};

class WebKit;

class Preferences
{
public:
  explicit Preferences(WebKit& webkit);
  // Recorded as "WKPreferences setValue:forKey:" "<key> <0|1>".
  void SetValueForKey(const std::string& key, bool value);

private:
  WebKit& webkit;
};

class UserContentController
{
public:
  explicit UserContentController(WebKit& webkit);
  // Recorded as "addScriptMessageHandler:name:" "<name>".
  void AddScriptMessageHandler(ScriptMessageHandler* handler, const std::string& name);
  // Recorded as "addUserScript:" "<start|end> <1|0 main frame only> <source>".
  void AddUserScript(const UserScript& script);
  // The handler registered under that name, or nullptr.
  ScriptMessageHandler* HandlerNamed(const std::string& name) const;

private:
  WebKit& webkit;
  std::vector<std::pair<std::string, ScriptMessageHandler*>> handlers;
};

class WebViewConfiguration
{
public:
  explicit WebViewConfiguration(WebKit& webkit);
  // Recorded as "WKWebViewConfiguration setValue:forKey:" "<key> <0|1>".
  void SetValueForKey(const std::string& key, bool value);
  void SetUserContentController(std::shared_ptr<UserContentController> controller);
  void SetPreferences(std::shared_ptr<Preferences> preferences);
  // Recorded as "setURLSchemeHandler:forURLScheme:" "<scheme>".
  void SetURLSchemeHandler(void* handler, const std::string& scheme);
  UserContentController* ContentController() const { return contentController.get(); }

private:
  WebKit& webkit;
  std::shared_ptr<UserContentController> contentController;
  std::shared_ptr<Preferences> preferences;
};

// The completion of evaluateJavaScript: the result as text, or an error's description.
using EvaluationCompletion =
    std::function<void(const std::optional<std::string>& result, const std::optional<std::string>& error)>;

class WebView
{
public:
  // initWithFrame:configuration:, recorded with the frame.
  WebView(WebKit& webkit, Rect frame, std::shared_ptr<WebViewConfiguration> configuration);
  ~WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  // Recorded as "WKWebView setValue:forKey:" "<key> <0|1>".
  void SetValueForKey(const std::string& key, bool value);
  void SetAllowsMagnification(bool allows);
  void SetNavigationDelegate(NavigationDelegate* delegate);
  void SetUIDelegate(UIDelegate* delegate);
  void SetFrame(Rect frame);
  // Recorded with the whole document; the web view reports loading until FinishLoading, and its address
  // is the base address, or kBlankDocumentURL without one.
  void LoadHTMLString(const std::string& html, const std::optional<std::string>& baseURL);
  // Recorded as "isLoading".
  bool IsLoading();
  // Recorded with the script; the completion runs at the next WebKit::RunPendingCompletions with the
  // result or error the host set there.
  void EvaluateJavaScript(const std::string& script, EvaluationCompletion completion);
  void RemoveFromSuperview();

  // --- The platform's side ---
  // The page posted a value to the handler of that name (bodyJson: the value as JSON text; text that is
  // not JSON delivers nothing). The frame is the main frame at the current address unless given.
  // False when no handler of that name is registered.
  bool DeliverScriptMessage(const std::string& name, std::string_view bodyJson,
                            std::optional<FrameInfo> frame = std::nullopt);
  // The window's load event has passed: no longer loading; the navigation delegate hears of it.
  void FinishLoading();
  // A link or script asks for a new window: the UI delegate decides. True when it gave a web view.
  bool RequestNewWindow(const std::string& url);
  const std::string& URL() const { return url; }

private:
  WebKit& webkit;
  std::shared_ptr<WebViewConfiguration> configuration;
  NavigationDelegate* navigationDelegate = nullptr;
  UIDelegate* uiDelegate = nullptr;
  bool loading = false;
  std::string url;
};

// The view that holds the web view inside the host's parent view.
class ContainerView
{
public:
  ContainerView(WebKit& webkit, void* parentView);
  ~ContainerView();
  void AddSubview(WebView& webView);
  void SetFrame(Rect frame);

private:
  WebKit& webkit;
};

// WebKit and Cocoa as a host plays them: the log of every call, the web view made last, the evaluations
// owed. Recorded names besides the operations above: "WKWebViewConfiguration init", "WKPreferences init",
// "WKUserContentController init", "initWithFrame:configuration:" <frame>, "WKWebView setFrame:" <frame>,
// "NSView init" <parent view as a number>, "NSView addSubview:", "NSView setFrame:" <frame>,
// "NSView release", "removeFromSuperview", "NSWorkspace openURL:" <url>. A frame is "x y width height".
class WebKit
{
public:
  WebKit() = default;
  ~WebKit();
  WebKit(const WebKit&) = delete;
  WebKit& operator=(const WebKit&) = delete;

  tarvik::platform::CallLog log;
  // What the next RunPendingCompletions hands every owed evaluation: a result, or an error when set.
  std::optional<std::string> evaluationError;

  // Runs the owed evaluation completions, oldest first. Returns how many ran.
  int RunPendingCompletions();
  // The web view made last and not yet destroyed, or nullptr.
  WebView* CurrentWebView() const { return current; }
  // The addresses the shared workspace was asked to open, in order.
  const std::vector<std::string>& OpenedURLs() const { return openedURLs; }

  // For the stand-in's own objects.
  void Register(WebView* view) { current = view; }
  void Unregister(WebView* view);
  void Defer(std::function<void()> completion) { pending.Defer(std::move(completion)); }
  void OpenURL(const std::string& url);

private:
  WebView* current = nullptr;
  tarvik::platform::DeferredCompletions pending;
  std::vector<std::string> openedURLs;
};

// Main thread. The WebKit that answers from now on; nullptr: none (objects record nothing).
void InstallWebKit(WebKit* webkit);
WebKit* InstalledWebKit();

// The shared workspace opens an address with the system's default program (recorded in the installed
// WebKit's log; nothing without one). Without an installed WebKit the framework makes no web view.
void OpenURLWithSharedWorkspace(const std::string& url);

// The system JSON writer in its pretty-printed form; nothing for a value that is not an object or array
// (the writer refuses other top-level values).
std::optional<std::string> JSONSerializationPrettyPrinted(const nlohmann::json& value);

} // namespace wk
