#pragma once

#include <string>
#include <string_view>

namespace iplug
{

// The platform's web view as the framework drives it: WebView2 in the Windows builds, WKWebView in the
// macOS build, a recorder in tests. It exists only while the editor is open.
class IWebViewImpl
{
public:
  virtual ~IWebViewImpl() = default;
  // Main thread. Runs one script in the page; the result is not looked at.
  virtual void ExecuteScript(const std::string& script) = 0;
  // Main thread. The framework's load-HTML operation: shows the zero-terminated UTF-8 text as the page.
  virtual void LoadHTML(const char* html) { (void)html; }
};

// The framework's web-view side of an editor: the one web view it drives, scripts into the page and
// messages out of it.
class IWebView
{
public:
  virtual ~IWebView() = default;

  // Main thread: the framework has created the web view (opening the editor) or destroyed it (closing).
  void AttachWebView(IWebViewImpl* view) { webView = view; }
  void DetachWebView() { webView = nullptr; }
  bool HasWebView() const { return webView != nullptr; }

  // Main thread. Runs the script in the page; without a web view the script is dropped.
  void EvaluateJavaScript(const std::string& script)
  {
    if (webView)
      webView->ExecuteScript(script);
  }

  // Main thread. Shows the zero-terminated UTF-8 text as the page; nothing happens without a web view.
  void LoadHTML(const char* html)
  {
    if (webView)
      webView->LoadHTML(html);
  }

  // Main thread. Whether the web view may show another address; asked before every navigation.
  virtual bool CanNavigateToURL(std::string_view url) { return (void)url, true; }

  // The web view's flags, fixed when the editor delegate is made: an opaque web view draws its own
  // background; developer tools bring the browser's inspector and context menus; a custom scheme (none
  // when empty) is served by the framework.
  bool IsOpaque() const { return opaque; }
  bool DevToolsEnabled() const { return enableDevTools; }
  const std::string& CustomUrlScheme() const { return customUrlScheme; }

  // Main thread. The web view's message handler passes each page message on as UTF-8 JSON text.
  virtual void OnMessageFromWebView(std::string_view json) { (void)json; }

  // Main thread. The page has reported that it is ready.
  virtual void OnWebContentLoaded() {}

  // Main thread. The web-view-ready step: the platform's web view exists and is set up; the editor loads
  // its page now.
  virtual void OnWebViewReady() {}

private:
  IWebViewImpl* webView = nullptr;
  bool opaque = true;
  bool enableDevTools = false;
  std::string customUrlScheme;
};

} // namespace iplug
