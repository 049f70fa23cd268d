/*
 * Implements the webview2 objects declared in the header as plain in-process objects. Each
 * operation the framework calls writes its name and argument to the owning Runtime's CallLog and
 * returns S_OK, while the Raise... methods let a host fire events into the registered handlers.
 * Handlers live in one map per event, keyed by tokens from a single runtime-wide counter, so they
 * run in registration order. Asynchronous results (environment, controller, ExecuteScript) are
 * queued with Runtime::Defer and run only at RunPendingCompletions; the queued lambdas hold the
 * Runtime by reference. The Runtime owns every controller, and each controller owns its web view.
 */
#include "platform/webview/WebView2.h"

namespace webview2
{
namespace
{

using tarvik::platform::FlagText;
using tarvik::platform::HandleText;

// Set by InstallRuntime and cleared by ~Runtime only when that runtime is the installed one;
// CreateCoreWebView2EnvironmentWithOptions fails while it is null.
Runtime* installed = nullptr;

std::u16string FromUtf8(std::string_view text)
{
  // Malformed UTF-8 yields an empty string rather than an error, so a bad URI or JSON from a host
  // arrives in the event arguments as "".
  return win32::MultiByteToWideChar(text).value_or(u"");
}

// UTF-16 text of the stand-in's strings as UTF-8 for the log (a unit that cannot be converted becomes
// U+FFFD).
std::string ToLogText(std::u16string_view text)
{
  // Well-formed UTF-16 converts directly; only text with unpaired surrogates takes the repair loop
  // below.
  if (auto utf8 = win32::WideCharToMultiByte(text))
    return *std::move(utf8);
  std::u16string repaired(text);
  for (std::size_t i = 0; i < repaired.size(); ++i)
  {
    const char16_t c = repaired[i];
    const bool high = c >= 0xD800 && c <= 0xDBFF;
    const bool low = c >= 0xDC00 && c <= 0xDFFF;
    // A high surrogate followed by a low one is a valid pair and both are kept, so the index skips
    // the low half; for example u"A\xD800B" becomes "A", U+FFFD, "B".
    if (high && i + 1 < repaired.size() && repaired[i + 1] >= 0xDC00 && repaired[i + 1] <= 0xDFFF)
      ++i;
    else if (high || low)
      repaired[i] = u'\uFFFD';
  }
  // After the repair every surrogate is paired, so this conversion is expected to succeed; "" is
  // only a fallback.
  return win32::WideCharToMultiByte(repaired).value_or("");
}

} // namespace

// --- Settings ---

HRESULT Settings::put_IsScriptEnabled(bool enabled)
{
  // Settings keep no state: each put_ only logs its flag and reports success.
  log.Record("put_IsScriptEnabled", FlagText(enabled));
  return S_OK;
}

HRESULT Settings::put_AreDefaultScriptDialogsEnabled(bool enabled)
{
  log.Record("put_AreDefaultScriptDialogsEnabled", FlagText(enabled));
  return S_OK;
}

HRESULT Settings::put_IsWebMessageEnabled(bool enabled)
{
  log.Record("put_IsWebMessageEnabled", FlagText(enabled));
  return S_OK;
}

HRESULT Settings::put_AreDefaultContextMenusEnabled(bool enabled)
{
  log.Record("put_AreDefaultContextMenusEnabled", FlagText(enabled));
  return S_OK;
}

HRESULT Settings::put_AreDevToolsEnabled(bool enabled)
{
  log.Record("put_AreDevToolsEnabled", FlagText(enabled));
  return S_OK;
}

// --- Event arguments ---

HRESULT WebMessageReceivedEventArgs::get_Source(std::u16string* out) const
{
  log.Record("get_Source");
  *out = source;
  return S_OK;
}

HRESULT WebMessageReceivedEventArgs::get_WebMessageAsJson(std::u16string* out) const
{
  log.Record("get_WebMessageAsJson");
  *out = json;
  return S_OK;
}

HRESULT UriEventArgs::get_Uri(std::u16string* out) const
{
  log.Record("get_Uri");
  *out = uri;
  return S_OK;
}

HRESULT NewWindowRequestedEventArgs::put_Handled(bool value)
{
  log.Record("put_Handled", FlagText(value));
  handled = value;
  return S_OK;
}

NewWindowRequestedEventArgs2* NewWindowRequestedEventArgs::QueryArgs2()
{
  log.Record("QueryInterface", "ICoreWebView2NewWindowRequestedEventArgs2");
  return offersArgs2 ? static_cast<NewWindowRequestedEventArgs2*>(this) : nullptr;
}

// The name is always returned empty.
HRESULT NewWindowRequestedEventArgs2::get_Name(std::u16string* name) const
{
  log.Record("get_Name");
  name->clear();
  return S_OK;
}

HRESULT NavigationStartingEventArgs::put_Cancel(bool value)
{
  log.Record("put_Cancel", FlagText(value));
  cancel = value;
  return S_OK;
}

HRESULT NavigationCompletedEventArgs::get_IsSuccess(bool* out) const
{
  log.Record("get_IsSuccess");
  *out = success;
  return S_OK;
}

HRESULT DownloadStartingEventArgs::put_Cancel(bool value)
{
  log.Record("put_Cancel", FlagText(value));
  cancel = value;
  return S_OK;
}

HRESULT DownloadStartingEventArgs::put_Handled(bool value)
{
  log.Record("put_Handled", FlagText(value));
  handled = value;
  return S_OK;
}

// --- Core web view ---

CoreWebView2::CoreWebView2(Runtime& owner, bool offers4)
    : runtime(owner), offersWebView4(offers4), settings(owner.log)
{
}

HRESULT CoreWebView2::get_Settings(Settings** out)
{
  runtime.log.Record("get_Settings");
  *out = &settings;
  return S_OK;
}

HRESULT CoreWebView2::AddScriptToExecuteOnDocumentCreated(std::u16string_view script, StringCompletedHandler completed)
{
  runtime.log.Record("AddScriptToExecuteOnDocumentCreated", ToLogText(script));
  // Unlike ExecuteScript, this completion runs synchronously, before the call returns, with an
  // empty text.
  if (completed)
    completed(S_OK, u"");
  return S_OK;
}

HRESULT CoreWebView2::NavigateToString(std::u16string_view html)
{
  runtime.log.Record("NavigateToString", ToLogText(html));
  // The html is only logged, not kept, and no NavigationStarting or NavigationCompleted event is
  // raised; a host raises those itself.
  source = FromUtf8(kStringDocumentSource);
  return S_OK;
}

HRESULT CoreWebView2::ExecuteScript(std::u16string_view script, StringCompletedHandler completed)
{
  runtime.log.Record("ExecuteScript", ToLogText(script));
  // The handler is copied into the queued lambda, so it runs at the next RunPendingCompletions
  // even if the caller's copy is gone.
  if (completed)
    runtime.Defer([completed] { completed(S_OK, u"null"); });
  return S_OK;
}

HRESULT CoreWebView2::get_Source(std::u16string* out) const
{
  runtime.log.Record("get_Source");
  *out = source;
  return S_OK;
}

template <typename Handler>
HRESULT CoreWebView2::Add(const char* name, Handlers<Handler>& handlers, Handler handler, EventRegistrationToken* token)
{
  runtime.log.Record(name);
  // Tokens come from Runtime::NextToken and start at 1, so a default token of 0 never matches a
  // handler, and tokens are unique across all events and web views of one runtime.
  const int64_t value = runtime.NextToken();
  handlers.emplace(value, std::move(handler));
  // The handler is registered even without a token pointer; it then stays until Close clears the
  // maps.
  if (token)
    token->value = value;
  return S_OK;
}

template <typename Handler>
HRESULT CoreWebView2::Remove(const char* name, Handlers<Handler>& handlers, EventRegistrationToken token)
{
  runtime.log.Record(name);
  // An unknown or already removed token erases nothing and still returns S_OK.
  handlers.erase(token.value);
  return S_OK;
}

HRESULT CoreWebView2::add_WebMessageReceived(WebMessageReceivedHandler handler, EventRegistrationToken* token)
{
  return Add("add_WebMessageReceived", webMessageReceived, std::move(handler), token);
}

HRESULT CoreWebView2::remove_WebMessageReceived(EventRegistrationToken token)
{
  return Remove("remove_WebMessageReceived", webMessageReceived, token);
}

HRESULT CoreWebView2::add_NavigationStarting(NavigationStartingHandler handler, EventRegistrationToken* token)
{
  return Add("add_NavigationStarting", navigationStarting, std::move(handler), token);
}

HRESULT CoreWebView2::remove_NavigationStarting(EventRegistrationToken token)
{
  return Remove("remove_NavigationStarting", navigationStarting, token);
}

HRESULT CoreWebView2::add_NavigationCompleted(NavigationCompletedHandler handler, EventRegistrationToken* token)
{
  return Add("add_NavigationCompleted", navigationCompleted, std::move(handler), token);
}

HRESULT CoreWebView2::remove_NavigationCompleted(EventRegistrationToken token)
{
  return Remove("remove_NavigationCompleted", navigationCompleted, token);
}

HRESULT CoreWebView2::add_NewWindowRequested(NewWindowRequestedHandler handler, EventRegistrationToken* token)
{
  return Add("add_NewWindowRequested", newWindowRequested, std::move(handler), token);
}

HRESULT CoreWebView2::remove_NewWindowRequested(EventRegistrationToken token)
{
  return Remove("remove_NewWindowRequested", newWindowRequested, token);
}

CoreWebView2_4* CoreWebView2::QueryWebView4()
{
  runtime.log.Record("QueryInterface", "ICoreWebView2_4");
  // The query is logged whether or not the interface is offered; the object is always built as
  // CoreWebView2_4 by Controller's constructor, so the cast names its actual type.
  return offersWebView4 ? static_cast<CoreWebView2_4*>(this) : nullptr;
}

HRESULT CoreWebView2_4::add_DownloadStarting(DownloadStartingHandler handler, EventRegistrationToken* token)
{
  return Add("add_DownloadStarting", downloadStarting, std::move(handler), token);
}

HRESULT CoreWebView2_4::remove_DownloadStarting(EventRegistrationToken token)
{
  return Remove("remove_DownloadStarting", downloadStarting, token);
}

template <typename Handler, typename Args>
void CoreWebView2::Run(const Handlers<Handler>& handlers, Args& args)
{
  // Iterating a copy keeps the loop valid when a handler removes entries; a handler added during
  // the event does not run until the next raise.
  for (auto& [token, handler] : Handlers<Handler>(handlers))
    handler(this, &args);
}

void CoreWebView2::RaiseWebMessageReceived(std::string_view json, std::optional<std::string_view> from)
{
  // Without an explicit sender the current source is used, for example "about:blank" after
  // NavigateToString.
  WebMessageReceivedEventArgs args(runtime.log, from ? FromUtf8(*from) : source, FromUtf8(json));
  Run(webMessageReceived, args);
}

bool CoreWebView2::RaiseNewWindowRequested(std::string_view uri)
{
  // The arguments are built as the derived type so that QueryArgs2 can return them when
  // runtime.offersNewWindowArgs2 is set.
  NewWindowRequestedEventArgs2 args(runtime.log, FromUtf8(uri), runtime.offersNewWindowArgs2);
  Run(newWindowRequested, args);
  return args.Handled();
}

bool CoreWebView2::RaiseNavigationStarting(std::string_view uri)
{
  NavigationStartingEventArgs args(runtime.log, FromUtf8(uri));
  Run(navigationStarting, args);
  // Source changes only when no handler cancelled, so get_Source keeps the previous address after
  // a cancelled navigation.
  if (!args.Cancelled())
    source = FromUtf8(uri);
  return !args.Cancelled();
}

void CoreWebView2::RaiseNavigationCompleted(bool success)
{
  NavigationCompletedEventArgs args(runtime.log, success);
  Run(navigationCompleted, args);
}

bool CoreWebView2::RaiseDownloadStarting(std::string_view uri)
{
  DownloadStartingEventArgs args(runtime.log, FromUtf8(uri));
  Run(downloadStarting, args);
  // Only cancellation is reported; a handler's put_Handled is recorded in the arguments but not
  // returned.
  return args.Cancelled();
}

std::size_t CoreWebView2::HandlerCount() const
{
  return webMessageReceived.size() + navigationStarting.size() + navigationCompleted.size() +
         newWindowRequested.size() + downloadStarting.size();
}

void CoreWebView2::Close()
{
  // Registration tokens held by callers stay harmless after this, since Remove on an empty map
  // does nothing.
  closed = true;
  webMessageReceived.clear();
  navigationStarting.clear();
  navigationCompleted.clear();
  newWindowRequested.clear();
  downloadStarting.clear();
}

// --- Controller ---

Controller::Controller(Runtime& owner, bool offers2, bool offersWebView4)
    : runtime(owner), offersController2(offers2), webView(std::make_unique<CoreWebView2_4>(owner, offersWebView4))
{
}

HRESULT Controller::put_IsVisible(bool visible)
{
  runtime.log.Record("put_IsVisible", FlagText(visible));
  return S_OK;
}

HRESULT Controller::put_Bounds(Rect bounds)
{
  // Logged as "left top right bottom", for example Rect{0, 0, 800, 600} gives "0 0 800 600".
  runtime.log.Record("put_Bounds", std::to_string(bounds.left) + " " + std::to_string(bounds.top) + " " +
                                       std::to_string(bounds.right) + " " + std::to_string(bounds.bottom));
  return S_OK;
}

HRESULT Controller::get_CoreWebView2(CoreWebView2** out)
{
  runtime.log.Record("get_CoreWebView2");
  *out = closed ? nullptr : webView.get();
  return S_OK;
}

Controller2* Controller::QueryController2()
{
  runtime.log.Record("QueryInterface", "ICoreWebView2Controller2");
  return offersController2 ? static_cast<Controller2*>(this) : nullptr;
}

HRESULT Controller::Close()
{
  runtime.log.Record("Close");
  closed = true;
  // Closing the web view clears its handlers, so HandlerCount reads 0 after the controller closes.
  webView->Close();
  return S_OK;
}

HRESULT Controller2::put_DefaultBackgroundColor(Color color)
{
  // Logged in A R G B order; the default Color logs "255 255 255 255".
  runtime.log.Record("put_DefaultBackgroundColor", std::to_string(color.A) + " " + std::to_string(color.R) + " " +
                                                       std::to_string(color.G) + " " + std::to_string(color.B));
  return S_OK;
}

// --- Environment and runtime ---

HRESULT Environment::CreateCoreWebView2Controller(win32::HWND parentWindow, ControllerCompletedHandler completed)
{
  runtime.log.Record("CreateCoreWebView2Controller", HandleText(parentWindow));
  Runtime& r = runtime;
  // createsControllers is read when the completion runs, not now, so a host may change it between
  // this call and RunPendingCompletions; a null completion creates no controller.
  runtime.Defer([&r, completed = std::move(completed)] {
    if (!completed)
      return;
    if (!r.createsControllers)
    {
      completed(win32::E_FAIL, nullptr);
      return;
    }
    // The controller stays in Runtime::controllers, so the pointer handed over remains valid until
    // the runtime is destroyed.
    completed(S_OK, &r.MakeController());
  });
  return S_OK;
}

Runtime::Runtime() = default;

Runtime::~Runtime()
{
  // Destroying a runtime other than the installed one leaves the installed pointer alone.
  if (installed == this)
    installed = nullptr;
}

int Runtime::RunPendingCompletions()
{
  return pending.RunAll();
}

Controller& Runtime::MakeController()
{
  // Always builds a Controller2, so QueryController2's cast names the actual type; controllers are
  // never removed from the vector.
  controllers.push_back(std::make_unique<Controller2>(*this, offersController2, offersWebView4));
  return *controllers.back();
}

Controller* Runtime::CurrentController()
{
  // Only the newest controller counts: if it is closed, nullptr is returned even when an older one
  // is still open.
  if (controllers.empty() || controllers.back()->Closed())
    return nullptr;
  return controllers.back().get();
}

CoreWebView2* Runtime::WebView()
{
  Controller* controller = CurrentController();
  return controller ? controller->WebView() : nullptr;
}

void InstallRuntime(Runtime* runtime)
{
  installed = runtime;
}

HRESULT CreateCoreWebView2EnvironmentWithOptions(std::u16string_view, std::u16string_view userDataFolder,
                                                 EnvironmentCompletedHandler completed)
{
  // Without a runtime nothing is logged and the completion is dropped.
  if (!installed)
    return win32::HRESULT_FILE_NOT_FOUND;
  Runtime& r = *installed;
  r.log.Record("CreateCoreWebView2EnvironmentWithOptions", ToLogText(userDataFolder));
  r.Defer([&r, completed = std::move(completed)] {
    if (completed)
      completed(S_OK, &r.TheEnvironment());
  });
  return S_OK;
}

} // namespace webview2
