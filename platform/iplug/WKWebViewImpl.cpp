#include "platform/iplug/WKWebViewImpl.h"

namespace iplug
{

WKWebViewImpl::WKWebViewImpl(IWebView& editor) : owner(editor) {}

WKWebViewImpl::~WKWebViewImpl()
{
  CloseWebView();
}

void WKWebViewImpl::CloseWebView()
{
  if (webView)
  {
    webView->SetNavigationDelegate(nullptr);
    webView->SetUIDelegate(nullptr);
    webView->RemoveFromSuperview();
  }
  webView.reset();
  configuration.reset();
  uiDelegate.reset();
  navigationDelegate.reset();
  scriptMessageHandler.reset();
}

void WKWebViewImpl::ExecuteScript(const std::string& script)
{
  EvaluateJavaScript(script, nullptr);
}

void WKWebViewImpl::LoadHTML(const char* html)
{
  if (webView)
    webView->LoadHTMLString(html ? html : "", std::nullopt);
}

// Only the embedded page's own frame speaks for the plug-in: a frame inside it, or a document that the
// web view navigated to, can reach the handler too, and their messages are ignored. A value that the
// system writer refuses (a bare string or number) is ignored as well instead of raising.
void WKWebViewImpl::ScriptMessageHandler::DidReceiveScriptMessage(wk::UserContentController&,
                                                                 const wk::ScriptMessage& message)
{
  if (message.name != "callback")
    return;
  if (!message.frame.mainFrame || message.frame.url != wk::kBlankDocumentURL)
    return;
  const std::optional<std::string> text = wk::JSONSerializationPrettyPrinted(message.body);
  if (!text)
    return;
  impl.owner.OnMessageFromWebView(*text);
}

} // namespace iplug
