// The Windows builds' web view: WebView2 and the Windows calls, played for the driver.
#include "core/TarvikX8VBusCompressor.h"
#include "platform/CallLog.h"
#include "platform/webview/WebView2.h"
#include "platform/win32/Win32.h"
#include "tools/editorhost/WebViewSide.h"

namespace tarvik::editorhost
{

// Installs its own WebView2 runtime and Win32 system for as long as it lives, and observes the
// call logs of both. Each logged call becomes a pipe event, so Windows calls outside the web view
// go out as "call" too.
struct WebViewSide::Platform : platform::ICallObserver
{
  explicit Platform(Pipe& events) : pipe(events)
  {
    webview2::InstallRuntime(&runtime);
    win32::InstallSystem(&system);
    runtime.log.SetObserver(this);
    system.log.SetObserver(this);
  }
  ~Platform() override
  {
    webview2::InstallRuntime(nullptr);
    // Both are uninstalled before the members are destroyed, so no later call reaches them.
    win32::InstallSystem(nullptr);
  }

  void OnPlatformCall(const platform::PlatformCall& call) override
  {
    // The call carries no time, so these scripts always go out with at "start".
    if (call.name == "AddScriptToExecuteOnDocumentCreated")
      pipe.Send({{"ev", "inject"}, {"at", "start"}, {"script", call.argument}});
    else if (call.name == "NavigateToString")
      pipe.Send({{"ev", "load"}, {"html", call.argument}});
    else if (call.name == "ExecuteScript")
      pipe.Send({{"ev", "eval"}, {"script", call.argument}});
    else
      pipe.Send({{"ev", "call"}, {"name", call.name}, {"args", call.argument}});
  }

  Pipe& pipe;
  webview2::Runtime runtime;
  win32::System system;
  // The host's window that the editor opens in; only its address is used.
  int parentWindow = 0;
};

WebViewSide::WebViewSide(TarvikX8VBusCompressor& host, Pipe& events)
    : plugin(host), platform(std::make_unique<Platform>(events))
{
}

WebViewSide::~WebViewSide()
{
  // Runs while runtime and system are still installed, since members outlive the destructor body.
  Close();
}

void WebViewSide::Open()
{
  plugin.OpenWindow(&platform->parentWindow);
}

void WebViewSide::Close()
{
  if (plugin.IsEditorOpen())
    plugin.CloseWindow();
}

// WebView2 tells frames apart by their address alone.
void WebViewSide::PageMessage(const std::string& bodyJson, const std::optional<std::string>& source, bool)
{
  // A message that arrives before any web view exists is dropped. The source goes along as the
  // posting address only when it is given.
  if (webview2::CoreWebView2* view = platform->runtime.WebView())
    view->RaiseWebMessageReceived(bodyJson, source ? std::optional<std::string_view>(*source) : std::nullopt);
}

void WebViewSide::Navigated(bool ok)
{
  if (webview2::CoreWebView2* view = platform->runtime.WebView())
    view->RaiseNavigationCompleted(ok);
}

void WebViewSide::NewWindow(const std::string& url)
{
  if (webview2::CoreWebView2* view = platform->runtime.WebView())
    view->RaiseNewWindowRequested(url);
}

void WebViewSide::Pump()
{
  // Repeats until a pass runs nothing, as one completion may queue another.
  while (platform->runtime.RunPendingCompletions() > 0)
  {
  }
}

} // namespace tarvik::editorhost
