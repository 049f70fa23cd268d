/*
 * Implements the recording WebKit and Cocoa objects: each operation writes its name and argument
 * text to the owning WebKit's log. A few also keep state the host drives afterwards: handlers by
 * name, delegates, the loading flag and address, the current web view, owed evaluation completions
 * and opened addresses. A file-level pointer holds the installed WebKit for the free functions,
 * and a writer at the top reproduces the system's pretty-printed JSON layout.
 */
#include "platform/webview/WKWebView.h"

#include <algorithm>

namespace wk
{
namespace
{

using tarvik::platform::FlagText;
using tarvik::platform::HandleText;

// Read by the free functions below; the WebKit destructor clears it when that WebKit is the one
// installed.
WebKit* installed = nullptr;

std::string RectText(Rect r)
{
  // std::to_string prints six decimals, so trailing zeros and then a bare point are cut: 12.5
  // gives "12.500000" then "12.5", and 300 gives "300." then "300".
  const auto number = [](double v) {
    std::string text = std::to_string(v);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.')
      text.pop_back();
    return text;
  };
  return number(r.x) + " " + number(r.y) + " " + number(r.width) + " " + number(r.height);
}

// The system writer's layout: two spaces per level, " : " between a name and its value.
void WritePretty(std::string& out, const nlohmann::json& value, int depth)
{
  // Members sit one level deeper than their brackets: at depth 0 they get two spaces and the
  // closing bracket none.
  const std::string indent(static_cast<std::size_t>(depth + 1) * 2, ' ');
  const std::string closing(static_cast<std::size_t>(depth) * 2, ' ');
  if (value.is_object())
  {
    // An empty container still spans three lines with a blank one between the brackets: a member
    // "a" holding [] at depth 0 prints "a" : [ then an empty line, then two spaces and ].
    if (value.empty())
    {
      out += "{\n\n" + closing + "}";
      return;
    }
    out += "{\n";
    bool first = true;
    // Members come in the json object's own iteration order, which nlohmann::json keeps sorted by
    // key.
    for (auto it = value.begin(); it != value.end(); ++it)
    {
      if (!first)
        out += ",\n";
      first = false;
      // Dumping the key as a json string gives it quotes and escapes.
      out += indent + nlohmann::json(it.key()).dump() + " : ";
      WritePretty(out, it.value(), depth + 1);
    }
    out += "\n" + closing + "}";
  }
  else if (value.is_array())
  {
    if (value.empty())
    {
      out += "[\n\n" + closing + "]";
      return;
    }
    out += "[\n";
    bool first = true;
    for (const auto& element : value)
    {
      if (!first)
        out += ",\n";
      first = false;
      out += indent;
      WritePretty(out, element, depth + 1);
    }
    out += "\n" + closing + "]";
  }
  else
    out += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

std::optional<std::string> JSONSerializationPrettyPrinted(const nlohmann::json& value)
{
  // Scalars at the top level get nothing, as the system writer refuses them.
  if (!value.is_object() && !value.is_array())
    return std::nullopt;
  std::string out;
  WritePretty(out, value, 0);
  return out;
}

// --- Configuration objects ---

Preferences::Preferences(WebKit& owner) : webkit(owner)
{
  webkit.log.Record("WKPreferences init");
}

void Preferences::SetValueForKey(const std::string& key, bool value)
{
  webkit.log.Record("WKPreferences setValue:forKey:", key + " " + FlagText(value));
}

UserContentController::UserContentController(WebKit& owner) : webkit(owner)
{
  webkit.log.Record("WKUserContentController init");
}

void UserContentController::AddScriptMessageHandler(ScriptMessageHandler* handler, const std::string& name)
{
  webkit.log.Record("addScriptMessageHandler:name:", name);
  // Names are not checked for duplicates; HandlerNamed returns the first one registered under a
  // name.
  handlers.emplace_back(name, handler);
}

void UserContentController::AddUserScript(const UserScript& script)
{
  webkit.log.Record(
      "addUserScript:",
      std::string(script.injectionTime == UserScriptInjectionTime::AtDocumentStart ? "start " : "end ") +
          FlagText(script.forMainFrameOnly) + " " + script.source);
}

ScriptMessageHandler* UserContentController::HandlerNamed(const std::string& name) const
{
  for (const auto& [handlerName, handler] : handlers)
    if (handlerName == name)
      return handler;
  return nullptr;
}

WebViewConfiguration::WebViewConfiguration(WebKit& owner) : webkit(owner)
{
  webkit.log.Record("WKWebViewConfiguration init");
}

void WebViewConfiguration::SetValueForKey(const std::string& key, bool value)
{
  webkit.log.Record("WKWebViewConfiguration setValue:forKey:", key + " " + FlagText(value));
}

void WebViewConfiguration::SetUserContentController(std::shared_ptr<UserContentController> controller)
{
  webkit.log.Record("setUserContentController:");
  contentController = std::move(controller);
}

void WebViewConfiguration::SetPreferences(std::shared_ptr<Preferences> prefs)
{
  webkit.log.Record("setPreferences:");
  preferences = std::move(prefs);
}

void WebViewConfiguration::SetURLSchemeHandler(void*, const std::string& scheme)
{
  webkit.log.Record("setURLSchemeHandler:forURLScheme:", scheme);
}

// --- Web view ---

WebView::WebView(WebKit& owner, Rect frame, std::shared_ptr<WebViewConfiguration> config)
    : webkit(owner), configuration(std::move(config))
{
  webkit.log.Record("initWithFrame:configuration:", RectText(frame));
  // Makes this the current web view, replacing whichever was made before.
  webkit.Register(this);
}

WebView::~WebView()
{
  // Clears the current web view only if it is this one, so destroying an older view leaves a newer
  // one current.
  webkit.Unregister(this);
}

void WebView::SetValueForKey(const std::string& key, bool value)
{
  webkit.log.Record("WKWebView setValue:forKey:", key + " " + FlagText(value));
}

void WebView::SetAllowsMagnification(bool allows)
{
  webkit.log.Record("setAllowsMagnification:", FlagText(allows));
}

void WebView::SetNavigationDelegate(NavigationDelegate* delegate)
{
  webkit.log.Record("setNavigationDelegate:");
  navigationDelegate = delegate;
}

void WebView::SetUIDelegate(UIDelegate* delegate)
{
  webkit.log.Record("setUIDelegate:");
  uiDelegate = delegate;
}

void WebView::SetFrame(Rect frame)
{
  webkit.log.Record("WKWebView setFrame:", RectText(frame));
}

void WebView::LoadHTMLString(const std::string& html, const std::optional<std::string>& baseURL)
{
  webkit.log.Record("loadHTMLString:baseURL:", html);
  // A second load resets the address and the loading flag again, so the later page supersedes the
  // earlier one.
  url = baseURL ? *baseURL : std::string(kBlankDocumentURL);
  loading = true;
}

bool WebView::IsLoading()
{
  webkit.log.Record("isLoading");
  return loading;
}

void WebView::EvaluateJavaScript(const std::string& script, EvaluationCompletion completion)
{
  webkit.log.Record("evaluateJavaScript:completionHandler:", script);
  WebKit& w = webkit;
  // The closure captures the WebKit, not the view, so a completion can still run after the view is
  // destroyed; evaluationError is read when it runs, not when the script was sent, and success
  // passes an empty result text.
  webkit.Defer([&w, completion = std::move(completion)] {
    if (!completion)
      return;
    if (w.evaluationError)
      completion(std::nullopt, w.evaluationError);
    else
      completion(std::string(), std::nullopt);
  });
}

void WebView::RemoveFromSuperview()
{
  webkit.log.Record("removeFromSuperview");
}

bool WebView::DeliverScriptMessage(const std::string& name, std::string_view bodyJson, std::optional<FrameInfo> frame)
{
  UserContentController* controller = configuration ? configuration->ContentController() : nullptr;
  ScriptMessageHandler* handler = controller ? controller->HandlerNamed(name) : nullptr;
  if (!handler)
    return false;
  // Parsing without exceptions yields a discarded value for text that is not JSON, which returns
  // false before the handler is called.
  nlohmann::json body = nlohmann::json::parse(bodyJson.begin(), bodyJson.end(), nullptr, false);
  if (body.is_discarded())
    return false;
  handler->DidReceiveScriptMessage(*controller, ScriptMessage{name, std::move(body),
                                                              frame.value_or(FrameInfo{true, url})});
  return true;
}

void WebView::FinishLoading()
{
  // Loading is cleared before the delegate runs, so a delegate asking IsLoading already sees
  // false.
  loading = false;
  if (navigationDelegate)
    navigationDelegate->DidFinishNavigation(*this);
}

bool WebView::RequestNewWindow(const std::string& requested)
{
  if (!uiDelegate)
    return false;
  // True only when the delegate returns a web view; without a UI delegate nothing is asked.
  return uiDelegate->CreateWebView(*this, *configuration, NavigationAction{requested}) != nullptr;
}

// --- Container view ---

ContainerView::ContainerView(WebKit& owner, void* parentView) : webkit(owner)
{
  webkit.log.Record("NSView init", HandleText(parentView));
}

ContainerView::~ContainerView()
{
  webkit.log.Record("NSView release");
}

void ContainerView::AddSubview(WebView&)
{
  webkit.log.Record("NSView addSubview:");
}

void ContainerView::SetFrame(Rect frame)
{
  webkit.log.Record("NSView setFrame:", RectText(frame));
}

// --- WebKit ---

WebKit::~WebKit()
{
  if (installed == this)
    installed = nullptr;
}

int WebKit::RunPendingCompletions()
{
  return pending.RunAll();
}

void WebKit::Unregister(WebView* view)
{
  if (current == view)
    current = nullptr;
}

void WebKit::OpenURL(const std::string& url)
{
  log.Record("NSWorkspace openURL:", url);
  // Kept in order for OpenedURLs, besides the log entry.
  openedURLs.push_back(url);
}

void InstallWebKit(WebKit* webkit)
{
  installed = webkit;
}

WebKit* InstalledWebKit()
{
  return installed;
}

void OpenURLWithSharedWorkspace(const std::string& url)
{
  // Without an installed WebKit the request is neither logged nor kept.
  if (installed)
    installed->OpenURL(url);
}

} // namespace wk
