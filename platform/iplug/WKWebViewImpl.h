#pragma once

#include "platform/iplug/IWebView.h"
#include "platform/webview/WKWebView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace iplug
{

// The framework's web view of the macOS build, on WKWebView. OpenWebView makes the configuration, the
// web view and its three helper objects (script-message handler, navigation delegate, UI delegate) and
// keeps them until CloseWebView; the page loads from the web-view-ready step. Main thread only. The
// plug-in's own set-up, script evaluation and navigation hook are OpenWebView, EvaluateJavaScript,
// OnScriptEvaluated and the navigation delegate.
class WKWebViewImpl final : public IWebViewImpl
{
public:
  using CompletionFunc = std::function<void(const char* result)>;

  explicit WKWebViewImpl(IWebView& owner);
  ~WKWebViewImpl() override;
  WKWebViewImpl(const WKWebViewImpl&) = delete;
  WKWebViewImpl& operator=(const WKWebViewImpl&) = delete;

  // Main thread. Makes the web view with the frame, runs the web-view-ready step (the page loads) and
  // returns it; nullptr when no WebKit is installed.
  wk::WebView* OpenWebView(void* parent, float x, float y, float width, float height, float scale);
  // Main thread. Removes the web view from its superview and lets go of the five objects.
  void CloseWebView();

  // EvaluateJavaScript with no completion.
  void ExecuteScript(const std::string& script) override;
  // loadHTMLString with no base address; nothing without a web view.
  void LoadHTML(const char* html) override;
  // Runs the script in the page unless there is no web view or it is loading: then the script is dropped
  // and the completion never runs.
  void EvaluateJavaScript(const std::string& script, CompletionFunc completion);
  // The completion of an evaluation: an error is logged; otherwise the completion, when given, gets the
  // result's text.
  static void OnScriptEvaluated(const CompletionFunc& completion, const std::optional<std::string>& result,
                                const std::optional<std::string>& error);

  wk::WebView* WebView() const { return webView.get(); }

  // The framework's script-message handler: passes on the messages of the handler named "callback" that
  // come from the main frame of the embedded page, pretty-printed.
  class ScriptMessageHandler final : public wk::ScriptMessageHandler
  {
  public:
    explicit ScriptMessageHandler(WKWebViewImpl& view) : impl(view) {}
    void DidReceiveScriptMessage(wk::UserContentController& controller, const wk::ScriptMessage& message) override;

  private:
    WKWebViewImpl& impl;
  };

  // Reports the end of a navigation; the page reports its own readiness.
  class NavigationDelegate final : public wk::NavigationDelegate
  {
  public:
    explicit NavigationDelegate(WKWebViewImpl& view) : impl(view) {}
    void DidFinishNavigation(wk::WebView& webView) override;

  private:
    [[maybe_unused]] WKWebViewImpl& impl;
  };

  // A new window opens its https address in the system's browser and makes no web view.
  class UIDelegate final : public wk::UIDelegate
  {
  public:
    explicit UIDelegate(WKWebViewImpl& view) : impl(view) {}
    wk::WebView* CreateWebView(wk::WebView& webView, const wk::WebViewConfiguration& configuration,
                               const wk::NavigationAction& action) override;

  private:
    [[maybe_unused]] WKWebViewImpl& impl;
  };

private:
  IWebView& owner;
  std::shared_ptr<wk::WebViewConfiguration> configuration;
  std::unique_ptr<wk::WebView> webView;
  std::unique_ptr<ScriptMessageHandler> scriptMessageHandler;
  std::unique_ptr<NavigationDelegate> navigationDelegate;
  std::unique_ptr<UIDelegate> uiDelegate;
};

} // namespace iplug
