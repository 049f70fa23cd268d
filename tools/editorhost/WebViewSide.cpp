/*
 * Plays the web view from the framework's side. Open attaches a View to the plug-in and sends the
 * script defining IPlugSendMsg for the platform's message channel, then the decoded embedded page.
 * The View sends each script the plug-in executes as "eval". Messages reach the plug-in only while
 * a view is attached. On macOS the View starts out loading, so scripts run before Navigated are
 * dropped.
 */
#include "tools/editorhost/WebViewSide.h"

#include "core/Flavour.h"
#include "core/TarvikX8VBusCompressor.h"
#include "editor/Base64Decode.h"
#include "EmbeddedPage.h"

#include <vector>

namespace tarvik::editorhost
{

struct WebViewSide::View : iplug::IWebViewImpl
{
  explicit View(Pipe& events) : pipe(events) {}
  void ExecuteScript(const std::string& script) override
  {
    if (!loading)
      pipe.Send({{"ev", "eval"}, {"script", script}});
  }
  Pipe& pipe;
  bool loading = true;
};

WebViewSide::WebViewSide(TarvikX8VBusCompressor& host, Pipe& events) : plugin(host), pipe(events) {}

WebViewSide::~WebViewSide()
{
  Close();
}

void WebViewSide::Open()
{
  if (view)
    return;
  view = std::make_unique<View>(pipe);
  view->loading = kPlatform == Platform::kMacOS;
  plugin.AttachWebView(view.get());
  pipe.Send({{"ev", "inject"},
             {"at", "start"},
             {"script", kPlatform == Platform::kMacOS
                            ? "function IPlugSendMsg(m) { webkit.messageHandlers.callback.postMessage(m); }"
                            : "function IPlugSendMsg(m) {window.chrome.webview.postMessage(m)};"}});
  const std::string_view text = EmbeddedPageBase64();
  // One extra zero byte, which decoding never reaches, ends the page for the conversion to a C
  // string below.
  std::vector<uint8_t> page(DecodedBufferSize(text.size()) + 1, 0);
  DecodeBase64(text, page.data(), static_cast<std::ptrdiff_t>(page.size() - 1));
  pipe.Send({{"ev", "load"}, {"html", reinterpret_cast<const char*>(page.data())}});
}

void WebViewSide::Close()
{
  if (!view)
    return;
  // Detached before the reset, so the plug-in never holds a freed view.
  plugin.DetachWebView();
  view.reset();
}

void WebViewSide::WebMessage(const std::string& json)
{
  if (view && json != "\"kp32\"")
    plugin.OnMessageFromWebView(json);
}

void WebViewSide::ScriptMessage(const std::string& name, const std::string& body)
{
  if (view && name == "callback")
    plugin.OnMessageFromWebView(body);
}

void WebViewSide::Navigated(bool ok)
{
  if (!view)
    return;
  view->loading = false;
  if (kPlatform != Platform::kMacOS && ok)
    plugin.OnWebContentLoaded();
}

} // namespace tarvik::editorhost
