// The plug-in's changes to the framework's WKWebView editor (macOS build): the web view's set-up with
// its three scripts, script evaluation that respects the loading state, the navigation hook and the
// opening of links.
#include "editor/WebAddress.h"
#include "platform/iplug/WKWebViewImpl.h"

#include <cstdio>
#include <string>

namespace iplug
{
namespace
{

std::string Spaces(std::size_t count)
{
  return std::string(count, ' ');
}

// The page's sender, a viewport that the user cannot zoom, and a second page-ready report 100 ms after the
// window's load event: the bridge's own report comes while the web view still loads, when every script
// sent to the page is dropped.
wk::UserScript SenderScript()
{
  return {"function IPlugSendMsg(m) { webkit.messageHandlers.callback.postMessage(m); }",
          wk::UserScriptInjectionTime::AtDocumentStart, true};
}

wk::UserScript ViewportScript()
{
  return {"var meta = document.createElement('meta'); meta.name = 'viewport';" + Spaces(32) +
              "meta.content = 'width=device-width, initial-scale=1.0, maximum-scale=1.0, user-scalable=no, "
              "shrink-to-fit=YES';" +
              Spaces(32) + "var head = document.getElementsByTagName('head')[0];" + Spaces(32) +
              "head.appendChild(meta);",
          wk::UserScriptInjectionTime::AtDocumentEnd, true};
}

wk::UserScript LateReadyScript()
{
  return {"window.addEventListener('load', function() { setTimeout(function() {" + Spaces(33) +
              "console.log(\"sending JSREADY\");" + Spaces(33) + "IPlugSendMsg({'msg': 'JSREADY'})" + Spaces(31) +
              "}, 100)});",
          wk::UserScriptInjectionTime::AtDocumentStart, true};
}

} // namespace

wk::WebView* WKWebViewImpl::OpenWebView(void*, float x, float y, float width, float height, float)
{
  wk::WebKit* webkit = wk::InstalledWebKit();
  if (!webkit)
    return nullptr;
  CloseWebView();

  auto config = std::make_shared<wk::WebViewConfiguration>(*webkit);
  auto preferences = std::make_shared<wk::Preferences>(*webkit);
  auto contentController = std::make_shared<wk::UserContentController>(*webkit);
  config->SetUserContentController(contentController);
  config->SetValueForKey("allowUniversalAccessFromFileURLs", true);

  scriptMessageHandler = std::make_unique<ScriptMessageHandler>(*this);
  contentController->AddScriptMessageHandler(scriptMessageHandler.get(), "callback");

  if (owner.DevToolsEnabled())
    preferences->SetValueForKey("developerExtrasEnabled", true);
  preferences->SetValueForKey("DOMPasteAllowed", true);
  preferences->SetValueForKey("javaScriptCanAccessClipboard", true);
  config->SetPreferences(preferences);

  if (!owner.CustomUrlScheme().empty())
    config->SetURLSchemeHandler(scriptMessageHandler.get(), owner.CustomUrlScheme());

  contentController->AddUserScript(SenderScript());
  contentController->AddUserScript(ViewportScript());
  contentController->AddUserScript(LateReadyScript());

  webView = std::make_unique<wk::WebView>(*webkit, wk::Rect{x, y, width, height}, config);
  if (!owner.IsOpaque())
    webView->SetValueForKey("drawsBackground", false);
  webView->SetAllowsMagnification(false);

  navigationDelegate = std::make_unique<NavigationDelegate>(*this);
  uiDelegate = std::make_unique<UIDelegate>(*this);
  webView->SetNavigationDelegate(navigationDelegate.get());
  webView->SetUIDelegate(uiDelegate.get());
  configuration = std::move(config);

  owner.OnWebViewReady();
  return webView.get();
}

// While the web view loads a document, a script would run in the one that is going away: it is dropped,
// not kept for later.
void WKWebViewImpl::EvaluateJavaScript(const std::string& script, CompletionFunc completion)
{
  if (!webView || webView->IsLoading())
    return;
  webView->EvaluateJavaScript(script, [completion = std::move(completion)](const std::optional<std::string>& result,
                                                                            const std::optional<std::string>& error) {
    OnScriptEvaluated(completion, result, error);
  });
}

void WKWebViewImpl::OnScriptEvaluated(const CompletionFunc& completion, const std::optional<std::string>& result,
                                      const std::optional<std::string>& error)
{
  if (error)
  {
    std::fprintf(stderr, "Error %s\n", error->c_str());
    return;
  }
  if (completion)
    completion(result ? result->c_str() : "");
}

// The page reports its own readiness twice ("JSREADY"); the end of a navigation starts nothing.
void WKWebViewImpl::NavigationDelegate::DidFinishNavigation(wk::WebView&)
{
  std::puts("didFinishNavigation called - waiting for JSREADY message from JavaScript");
}

// A link that asks for a new window opens in the system's browser when it is an https address; anything
// else (a file, a script, another program's scheme) opens nowhere. The editor never makes a second web view.
wk::WebView* WKWebViewImpl::UIDelegate::CreateWebView(wk::WebView&, const wk::WebViewConfiguration&,
                                                      const wk::NavigationAction& action)
{
  if (tarvik::IsHttpsAddress(action.url))
    wk::OpenURLWithSharedWorkspace(action.url);
  return nullptr;
}

} // namespace iplug
