#pragma once

#include "platform/CallLog.h"
#include "platform/win32/Win32.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A stand-in for the parts of WebView2 that the Windows editor uses: the environment found through the
// loader, the controller, the core web view with its settings, and the event arguments of the four events
// the editor handles. Plain objects with the platform's operation names; every operation is recorded in
// the installed Runtime's log, in order.
//
// How a host plays WebView2 (a test, or the editor harness that runs the page in a real browser):
//   webview2::Runtime runtime;          // with its answers: which interfaces it offers, whether it works
//   webview2::InstallRuntime(&runtime); // what the loader finds from now on
//   runtime.log.SetObserver(&sink);     // optional: sees every call as it is made, for example
//                                       //   "AddScriptToExecuteOnDocumentCreated" <script>  (in order)
//                                       //   "NavigateToString" <the whole page>
//                                       //   "ExecuteScript" <script>
//   plugin.OpenWindow(parentWindow);    // the framework asks for an environment and a controller...
//   runtime.RunPendingCompletions();    // ...which WebView2 completes later, on the UI thread
//   runtime.WebView()->RaiseWebMessageReceived(R"({"msg":"JSREADY"})"); // the page posted a message
//   runtime.WebView()->RaiseNavigationCompleted(true);                    // the page finished loading
//   plugin.CloseWindow();
// Everything runs on the one UI thread; nothing here is thread-safe. The runtime must outlive every
// plug-in that opened an editor on it (a plug-in lets go of its web view when it is destroyed).
namespace webview2
{

using win32::HRESULT;
using win32::S_OK;

struct EventRegistrationToken
{
  int64_t value = 0;
};

struct Rect
{
  long left = 0;
  long top = 0;
  long right = 0;
  long bottom = 0;
};

struct Color
{
  uint8_t A = 255;
  uint8_t R = 255;
  uint8_t G = 255;
  uint8_t B = 255;
};

// The address that WebView2 gives a document shown with NavigateToString.
inline constexpr std::string_view kStringDocumentSource = "about:blank";

class Runtime;
class CoreWebView2;

// Every operation records its name and argument in the runtime's log ("put_IsScriptEnabled" "1").
class Settings
{
public:
  explicit Settings(tarvik::platform::CallLog& calls) : log(calls) {}
  HRESULT put_IsScriptEnabled(bool enabled);
  HRESULT put_AreDefaultScriptDialogsEnabled(bool enabled);
  HRESULT put_IsWebMessageEnabled(bool enabled);
  HRESULT put_AreDefaultContextMenusEnabled(bool enabled);
  HRESULT put_AreDevToolsEnabled(bool enabled);

private:
  tarvik::platform::CallLog& log;
};

// A message the page posted with window.chrome.webview.postMessage.
class WebMessageReceivedEventArgs
{
public:
  WebMessageReceivedEventArgs(tarvik::platform::CallLog& calls, std::u16string from, std::u16string message)
      : log(calls), source(std::move(from)), json(std::move(message))
  {
  }
  // The address of the document that posted the message. The string is the caller's.
  HRESULT get_Source(std::u16string* source) const;
  // The posted value as JSON text: an object as its serialisation, a string quoted.
  HRESULT get_WebMessageAsJson(std::u16string* json) const;

private:
  tarvik::platform::CallLog& log;
  std::u16string source;
  std::u16string json;
};

// The arguments of the events about an address (a new window, a navigation, a download).
class UriEventArgs
{
public:
  UriEventArgs(tarvik::platform::CallLog& calls, std::u16string address) : log(calls), uri(std::move(address))
  {
  }
  virtual ~UriEventArgs() = default;
  HRESULT get_Uri(std::u16string* uri) const;

protected:
  tarvik::platform::CallLog& log;

private:
  std::u16string uri;
};

// A link or script asks for a new window. Left unhandled, WebView2 opens a window of its own.
class NewWindowRequestedEventArgs2;
class NewWindowRequestedEventArgs : public UriEventArgs
{
public:
  NewWindowRequestedEventArgs(tarvik::platform::CallLog& calls, std::u16string address, bool offers2)
      : UriEventArgs(calls, std::move(address)), offersArgs2(offers2)
  {
  }
  HRESULT put_Handled(bool handled);
  bool Handled() const { return handled; }
  // WebView2's second new-window-arguments interface, or nullptr when this runtime does not offer it.
  NewWindowRequestedEventArgs2* QueryArgs2();

private:
  bool offersArgs2;
  bool handled = false;
};

class NewWindowRequestedEventArgs2 : public NewWindowRequestedEventArgs
{
public:
  using NewWindowRequestedEventArgs::NewWindowRequestedEventArgs;
  HRESULT get_Name(std::u16string* name) const;
};

class NavigationStartingEventArgs : public UriEventArgs
{
public:
  using UriEventArgs::UriEventArgs;
  HRESULT put_Cancel(bool cancel);
  bool Cancelled() const { return cancel; }

private:
  bool cancel = false;
};

class NavigationCompletedEventArgs
{
public:
  NavigationCompletedEventArgs(tarvik::platform::CallLog& calls, bool succeeded) : log(calls), success(succeeded) {}
  HRESULT get_IsSuccess(bool* success) const;

private:
  tarvik::platform::CallLog& log;
  bool success;
};

class DownloadStartingEventArgs : public UriEventArgs
{
public:
  using UriEventArgs::UriEventArgs;
  HRESULT put_Cancel(bool cancel);
  HRESULT put_Handled(bool handled);
  bool Cancelled() const { return cancel; }
  bool Handled() const { return handled; }

private:
  bool cancel = false;
  bool handled = false;
};

using WebMessageReceivedHandler = std::function<HRESULT(CoreWebView2* sender, WebMessageReceivedEventArgs* args)>;
using NewWindowRequestedHandler = std::function<HRESULT(CoreWebView2* sender, NewWindowRequestedEventArgs* args)>;
using NavigationStartingHandler = std::function<HRESULT(CoreWebView2* sender, NavigationStartingEventArgs* args)>;
using NavigationCompletedHandler =
    std::function<HRESULT(CoreWebView2* sender, NavigationCompletedEventArgs* args)>;
using DownloadStartingHandler = std::function<HRESULT(CoreWebView2* sender, DownloadStartingEventArgs* args)>;
// The completion of AddScriptToExecuteOnDocumentCreated (the script's id) and of ExecuteScript (the
// result as JSON).
using StringCompletedHandler = std::function<HRESULT(HRESULT result, std::u16string_view text)>;

class CoreWebView2_4;

// The web view. The framework's calls are recorded; the Raise... operations are the platform's side: a host
// calls them to deliver what the page and the browser do.
class CoreWebView2
{
public:
  CoreWebView2(Runtime& runtime, bool offersWebView4);
  virtual ~CoreWebView2() = default;

  HRESULT get_Settings(Settings** settings);
  // Recorded with the script; the completion runs at once with the script's id.
  HRESULT AddScriptToExecuteOnDocumentCreated(std::u16string_view script, StringCompletedHandler completed);
  // Recorded with the whole document; the current document's source becomes kStringDocumentSource.
  HRESULT NavigateToString(std::u16string_view html);
  // Recorded with the script; the completion, when given, runs with "null" at the next
  // Runtime::RunPendingCompletions.
  HRESULT ExecuteScript(std::u16string_view script, StringCompletedHandler completed);
  // The current document's address.
  HRESULT get_Source(std::u16string* source) const;

  HRESULT add_WebMessageReceived(WebMessageReceivedHandler handler, EventRegistrationToken* token);
  HRESULT remove_WebMessageReceived(EventRegistrationToken token);
  HRESULT add_NavigationStarting(NavigationStartingHandler handler, EventRegistrationToken* token);
  HRESULT remove_NavigationStarting(EventRegistrationToken token);
  HRESULT add_NavigationCompleted(NavigationCompletedHandler handler, EventRegistrationToken* token);
  HRESULT remove_NavigationCompleted(EventRegistrationToken token);
  HRESULT add_NewWindowRequested(NewWindowRequestedHandler handler, EventRegistrationToken* token);
  HRESULT remove_NewWindowRequested(EventRegistrationToken token);

  // WebView2's fourth web-view interface (it carries the download events), or nullptr when this runtime
  // does not offer it.
  CoreWebView2_4* QueryWebView4();

  // --- The platform's side ---
  // The page posted a message (UTF-8 JSON text, as WebView2 serialises the posted value). source is the
  // posting document's address; by default the current document's. Every handler runs, in the order added.
  void RaiseWebMessageReceived(std::string_view json, std::optional<std::string_view> source = std::nullopt);
  // A link or script asks for a new window. True when a handler marked the request handled (otherwise
  // WebView2 would open a window of its own).
  bool RaiseNewWindowRequested(std::string_view uri);
  // The web view is about to show another document. False when a handler cancelled; otherwise the address
  // becomes the current document's source.
  bool RaiseNavigationStarting(std::string_view uri);
  // The current navigation ended, successfully or not.
  void RaiseNavigationCompleted(bool success);
  // The page starts a download; true when a handler cancelled it.
  bool RaiseDownloadStarting(std::string_view uri);
  // Handlers still registered per event, for checking that closing removed them.
  std::size_t HandlerCount() const;

  // Closing the controller closes the web view: its handlers are gone and it takes no more calls.
  void Close();
  bool Closed() const { return closed; }

protected:
  // An event's handlers by their registration token.
  template <typename Handler> using Handlers = std::map<int64_t, Handler>;
  template <typename Handler>
  HRESULT Add(const char* name, Handlers<Handler>& handlers, Handler handler, EventRegistrationToken* token);
  template <typename Handler> HRESULT Remove(const char* name, Handlers<Handler>& handlers, EventRegistrationToken token);
  // Runs every handler of an event, in the order added. Handlers may remove themselves or others while
  // running: the event runs a copy of the list.
  template <typename Handler, typename Args> void Run(const Handlers<Handler>& handlers, Args& args);

  Runtime& runtime;
  Handlers<DownloadStartingHandler> downloadStarting;

private:
  bool offersWebView4;
  bool closed = false;
  Settings settings;
  std::u16string source;
  Handlers<WebMessageReceivedHandler> webMessageReceived;
  Handlers<NavigationStartingHandler> navigationStarting;
  Handlers<NavigationCompletedHandler> navigationCompleted;
  Handlers<NewWindowRequestedHandler> newWindowRequested;
};

class CoreWebView2_4 : public CoreWebView2
{
public:
  using CoreWebView2::CoreWebView2;
  HRESULT add_DownloadStarting(DownloadStartingHandler handler, EventRegistrationToken* token);
  HRESULT remove_DownloadStarting(EventRegistrationToken token);
};

class Controller2;

// Hosts the web view in the parent window.
class Controller
{
public:
  Controller(Runtime& runtime, bool offersController2, bool offersWebView4);
  virtual ~Controller() = default;
  HRESULT put_IsVisible(bool visible);
  HRESULT put_Bounds(Rect bounds);
  HRESULT get_CoreWebView2(CoreWebView2** webView);
  // The controller's second interface (the default background colour), or nullptr when not offered.
  Controller2* QueryController2();
  HRESULT Close();

  CoreWebView2* WebView() { return webView.get(); }
  bool Closed() const { return closed; }

protected:
  Runtime& runtime;

private:
  bool offersController2;
  bool closed = false;
  std::unique_ptr<CoreWebView2> webView;
};

class Controller2 : public Controller
{
public:
  using Controller::Controller;
  HRESULT put_DefaultBackgroundColor(Color color);
};

using ControllerCompletedHandler = std::function<HRESULT(HRESULT result, Controller* controller)>;

class Environment
{
public:
  explicit Environment(Runtime& owner) : runtime(owner) {}
  // Asks for a controller in the parent window; the completion runs at the next RunPendingCompletions,
  // with the new controller, or with E_FAIL and nullptr when the runtime cannot create one.
  HRESULT CreateCoreWebView2Controller(win32::HWND parentWindow, ControllerCompletedHandler completed);

private:
  Runtime& runtime;
};

using EnvironmentCompletedHandler = std::function<HRESULT(HRESULT result, Environment* environment)>;

// The WebView2 runtime as a host plays it: what it offers, the log of every call, and the completions it
// owes the caller. Recorded names besides the operations above: "CreateCoreWebView2EnvironmentWithOptions"
// (the user data folder), "CreateCoreWebView2Controller" (the parent window as a number).
class Runtime
{
public:
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  tarvik::platform::CallLog log;
  // False: the environment is created but no controller (a broken installation).
  bool createsControllers = true;
  bool offersController2 = true;
  bool offersWebView4 = true;
  bool offersNewWindowArgs2 = true;

  // Runs the completions owed, oldest first, as WebView2 does on the UI thread once the caller has
  // returned to its message loop; completions they cause run too. Returns how many ran.
  int RunPendingCompletions();

  // The last controller created and its web view; nullptr when none was created or it was closed.
  Controller* CurrentController();
  CoreWebView2* WebView();

  // For the stand-in's own objects.
  void Defer(std::function<void()> completion) { pending.Defer(std::move(completion)); }
  Controller& MakeController();
  Environment& TheEnvironment() { return environment; }
  int64_t NextToken() { return ++lastToken; }

private:
  Environment environment{*this};
  std::vector<std::unique_ptr<Controller>> controllers;
  tarvik::platform::DeferredCompletions pending;
  int64_t lastToken = 0;
};

// Main thread. The runtime the loader finds from now on; nullptr: none is installed.
void InstallRuntime(Runtime* runtime);

// The loader's entry: without an installed runtime it fails with HRESULT_FILE_NOT_FOUND and the completion
// never runs; otherwise the completion runs at the next RunPendingCompletions with the environment.
HRESULT CreateCoreWebView2EnvironmentWithOptions(std::u16string_view browserFolder,
                                                 std::u16string_view userDataFolder,
                                                 EnvironmentCompletedHandler completed);

} // namespace webview2
