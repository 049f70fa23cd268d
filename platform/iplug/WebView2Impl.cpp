/*
 * Drives one WebView2 web view for the editor. OpenWebView asks the runtime for an environment and
 * then a controller, whose completion reaches OnControllerCreated only while this object still
 * lives. CloseWebView unhooks the event handlers by their tokens and closes the controller.
 * ExecuteScript and LoadHTML convert UTF-8 to UTF-16 and do nothing until the web view exists. The
 * navigation handlers ask the owning editor before a navigation and tell it when one succeeds.
 */
#include "platform/iplug/WebView2Impl.h"

#include <cmath>

namespace iplug
{

// The completions hold weak pointers to this shared pointer, so once the destructor drops it, a
// late completion finds it expired and does nothing.
WebView2Impl::WebView2Impl(IWebView& editor) : owner(editor), alive(std::make_shared<WebView2Impl*>(this)) {}

WebView2Impl::~WebView2Impl()
{
  CloseWebView();
}

std::u16string WebView2Impl::UserDataFolder()
{
  char16_t path[win32::MAX_PATH] = {};
  if (win32::SHGetFolderPathW(nullptr, win32::CSIDL_APPDATA, nullptr, 0, path) != win32::S_OK)
    return {};
  return std::u16string(path) + u"\\iPlug2\\WebViewCache";
}

bool WebView2Impl::OpenWebView(win32::HWND parent, float x, float y, float width, float height, float scale)
{
  parentWindow = parent;
  // Bounds are left, top, right, bottom in physical pixels, rounded: x 10, width 300, scale 1.5
  // give left 15 and right 465.
  bounds = webview2::Rect{std::lround(x * scale), std::lround(y * scale), std::lround((x + width) * scale),
                          std::lround((y + height) * scale)};
  std::weak_ptr<WebView2Impl*> self = alive;
  const win32::HRESULT result = webview2::CreateCoreWebView2EnvironmentWithOptions(
      u"", UserDataFolder(), [self, parent](win32::HRESULT, webview2::Environment* environment) {
        if (self.expired() || !environment)
          return win32::S_OK;
        return environment->CreateCoreWebView2Controller(
            parent, [self](win32::HRESULT created, webview2::Controller* made) {
              const auto impl = self.lock();
              // An expired owner still returns S_OK, so WebView2 sees no error.
              return impl ? (*impl)->OnControllerCreated(created, made) : win32::S_OK;
            });
      });
  // True only means the request was accepted; the controller arrives later.
  return result == win32::S_OK;
}

void WebView2Impl::CloseWebView()
{
  if (coreWebView)
  {
    coreWebView->remove_WebMessageReceived(webMessageToken);
    coreWebView->remove_NavigationStarting(navigationStartingToken);
    coreWebView->remove_NavigationCompleted(navigationCompletedToken);
    coreWebView->remove_NewWindowRequested(newWindowToken);
    // The download token holds a value only once the handler was added, which needs the newer web
    // view interface.
    if (downloadHandlerAdded)
      if (webview2::CoreWebView2_4* webView4 = coreWebView->QueryWebView4())
        webView4->remove_DownloadStarting(downloadStartingToken);
  }
  if (controller)
    controller->Close();
  // Cleared so that later scripts and a second close, as the destructor makes, do nothing.
  coreWebView = nullptr;
  controller = nullptr;
  downloadHandlerAdded = false;
}

void WebView2Impl::ExecuteScript(const std::string& script)
{
  if (!coreWebView)
    return;
  // A script that is not valid UTF-8 runs as the empty script.
  coreWebView->ExecuteScript(win32::MultiByteToWideChar(script).value_or(u""), nullptr);
}

void WebView2Impl::LoadHTML(const char* html)
{
  if (!coreWebView)
    return;
  coreWebView->NavigateToString(win32::MultiByteToWideChar(html ? html : "").value_or(u""));
}

// The editor decides which addresses the web view may show; a refused one is cancelled.
win32::HRESULT WebView2Impl::OnNavigationStarting(webview2::CoreWebView2*, webview2::NavigationStartingEventArgs* args)
{
  std::u16string uri;
  args->get_Uri(&uri);
  // An address that cannot be converted is judged as the empty string.
  const std::string url = win32::WideCharToMultiByte(uri).value_or("");
  if (!owner.CanNavigateToURL(url))
    args->put_Cancel(true);
  return win32::S_OK;
}

win32::HRESULT WebView2Impl::OnNavigationCompleted(webview2::CoreWebView2*, webview2::NavigationCompletedEventArgs* args)
{
  bool success = false;
  args->get_IsSuccess(&success);
  if (success)
    owner.OnWebContentLoaded();
  return win32::S_OK;
}

// Downloads are left to WebView2.
win32::HRESULT WebView2Impl::OnDownloadStarting(webview2::CoreWebView2*, webview2::DownloadStartingEventArgs*)
{
  return win32::S_OK;
}

} // namespace iplug
