// The macOS build's web view: WebKit, played for the driver.
#include "core/TarvikX8VBusCompressor.h"
#include "platform/CallLog.h"
#include "platform/webview/WKWebView.h"
#include "tools/editorhost/WebViewSide.h"

namespace tarvik::editorhost
{

// Installs its own WebKit object as the platform's for as long as it lives, and turns every call
// logged on it into a pipe event: user scripts as "inject", HTML loads as "load", script
// evaluations as "eval", anything else as "call".
struct WebViewSide::Platform : platform::ICallObserver
{
  explicit Platform(Pipe& events) : pipe(events)
  {
    wk::InstallWebKit(&webkit);
    webkit.log.SetObserver(this);
  }
  // Uninstalled here, before webkit itself is destroyed, so no later platform call reaches a dead
  // object.
  ~Platform() override { wk::InstallWebKit(nullptr); }

  void OnPlatformCall(const platform::PlatformCall& call) override
  {
    if (call.name == "addUserScript:")
    {
      // "<start|end> <1|0: main frame only> <source>"
      const std::size_t time = call.argument.find(' ');
      // For "end 0 f();" time is 3 and frame is 5, giving at "end" and script "f();". An argument
      // with no space gives the whole argument as at and an empty script. The frame flag is not
      // sent.
      const std::size_t frame = time == std::string::npos ? time : call.argument.find(' ', time + 1);
      pipe.Send({{"ev", "inject"},
                 {"at", call.argument.substr(0, time)},
                 {"script", frame == std::string::npos ? std::string() : call.argument.substr(frame + 1)}});
    }
    else if (call.name == "loadHTMLString:baseURL:")
      pipe.Send({{"ev", "load"}, {"html", call.argument}});
    else if (call.name == "evaluateJavaScript:completionHandler:")
      pipe.Send({{"ev", "eval"}, {"script", call.argument}});
    else
      pipe.Send({{"ev", "call"}, {"name", call.name}, {"args", call.argument}});
  }

  Pipe& pipe;
  wk::WebKit webkit;
  // The host's view that the editor opens in; only its address is used.
  int parentView = 0;
};

WebViewSide::WebViewSide(TarvikX8VBusCompressor& host, Pipe& events)
    : plugin(host), platform(std::make_unique<Platform>(events))
{
}

WebViewSide::~WebViewSide()
{
  // Runs before the members are destroyed, so the plug-in closes its editor while WebKit is still
  // installed.
  Close();
}

void WebViewSide::Open()
{
  plugin.OpenWindow(&platform->parentView);
}

void WebViewSide::Close()
{
  if (plugin.IsEditorOpen())
    plugin.CloseWindow();
}

void WebViewSide::PageMessage(const std::string& bodyJson, const std::optional<std::string>& source, bool mainFrame)
{
  wk::WebView* view = platform->webkit.CurrentWebView();
  if (!view)
    return;
  std::optional<wk::FrameInfo> frame;
  // Frame info goes along only when a source is named or a subframe posted; with no source, the
  // view's current URL stands as the frame's address.
  if (source || !mainFrame)
    frame = wk::FrameInfo{mainFrame, source.value_or(view->URL())};
  view->DeliverScriptMessage("callback", bodyJson, frame);
}

void WebViewSide::Navigated(bool)
{
  if (wk::WebView* view = platform->webkit.CurrentWebView())
    view->FinishLoading();
}

void WebViewSide::NewWindow(const std::string& url)
{
  if (wk::WebView* view = platform->webkit.CurrentWebView())
    view->RequestNewWindow(url);
}

void WebViewSide::Pump()
{
  // Repeats until a pass runs nothing, since one completion may queue further ones.
  while (platform->webkit.RunPendingCompletions() > 0)
  {
  }
}

} // namespace tarvik::editorhost
