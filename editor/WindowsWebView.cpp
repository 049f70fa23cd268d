// The plug-in's changes to the framework's WebView2 editor (Windows builds): the web view's set-up, the
// routing of page messages and the opening of links.
#include "editor/WebAddress.h"
#include "platform/iplug/WebView2Impl.h"

#include <array>

namespace iplug
{
namespace
{

// Installed in every document before any of its own scripts runs. The first defines the page's sender;
// the others turn key presses outside a text field into key messages, and every such key press into a
// space bar for the host ("kp32"), so that the host's transport follows the space bar while the editor
// has the focus.
constexpr std::array<const char16_t*, 4> kDocumentScripts = {
    u"function IPlugSendMsg(m) {window.chrome.webview.postMessage(m)};",
    u"document.addEventListener('keydown', function(e) { if(document.activeElement.type != \"text\") { "
    u"IPlugSendMsg({'msg': 'SKPFUI', 'keyCode': e.keyCode, 'utf8': e.key, 'S': e.shiftKey, 'C': e.ctrlKey, "
    u"'A': e.altKey, 'isUp': false}); }});",
    u"document.addEventListener('keydown', function(e) { if(document.activeElement.type != \"text\") { "
    u"IPlugSendMsg('kp32'); }});",
    u"document.addEventListener('keyup', function(e) { if(document.activeElement.type != \"text\") { "
    u"IPlugSendMsg({'msg': 'SKPFUI', 'keyCode': e.keyCode, 'utf8': e.key, 'S': e.shiftKey, 'C': e.ctrlKey, "
    u"'A': e.altKey, 'isUp': true}); }});",
};

// WebView2 writes a posted string as its JSON text: the bare "kp32" arrives quoted.
constexpr std::string_view kSpaceBarMessage = "\"kp32\"";
constexpr win32::WPARAM kSpaceKey = 32;

} // namespace

win32::HRESULT WebView2Impl::OnControllerCreated(win32::HRESULT, webview2::Controller* created)
{
  if (created)
  {
    controller = created;
    coreWebView = nullptr;
    controller->get_CoreWebView2(&coreWebView);
  }
  if (!coreWebView)
    return win32::S_OK;

  controller->put_IsVisible(visible);

  webview2::Settings* settings = nullptr;
  coreWebView->get_Settings(&settings);
  if (settings)
  {
    settings->put_IsScriptEnabled(true);
    settings->put_AreDefaultScriptDialogsEnabled(true);
    settings->put_IsWebMessageEnabled(true);
    settings->put_AreDefaultContextMenusEnabled(owner.DevToolsEnabled());
    settings->put_AreDevToolsEnabled(owner.DevToolsEnabled());
  }

  for (const char16_t* script : kDocumentScripts)
    coreWebView->AddScriptToExecuteOnDocumentCreated(script, [](win32::HRESULT, std::u16string_view) {
      return win32::S_OK;
    });

  coreWebView->add_WebMessageReceived(
      [this](webview2::CoreWebView2* sender, webview2::WebMessageReceivedEventArgs* args) {
        return OnWebMessageReceived(sender, args);
      },
      &webMessageToken);
  coreWebView->add_NavigationStarting(
      [this](webview2::CoreWebView2* sender, webview2::NavigationStartingEventArgs* args) {
        return OnNavigationStarting(sender, args);
      },
      &navigationStartingToken);
  coreWebView->add_NavigationCompleted(
      [this](webview2::CoreWebView2* sender, webview2::NavigationCompletedEventArgs* args) {
        return OnNavigationCompleted(sender, args);
      },
      &navigationCompletedToken);
  coreWebView->add_NewWindowRequested(
      [this](webview2::CoreWebView2* sender, webview2::NewWindowRequestedEventArgs* args) {
        return OnNewWindowRequested(sender, args);
      },
      &newWindowToken);
  if (webview2::CoreWebView2_4* webView4 = coreWebView->QueryWebView4())
  {
    webView4->add_DownloadStarting(
        [this](webview2::CoreWebView2* sender, webview2::DownloadStartingEventArgs* args) {
          return OnDownloadStarting(sender, args);
        },
        &downloadStartingToken);
    downloadHandlerAdded = true;
  }

  if (!owner.IsOpaque())
    if (webview2::Controller2* controller2 = controller->QueryController2())
      controller2->put_DefaultBackgroundColor(webview2::Color{0, 0, 0, 0});

  controller->put_Bounds(bounds);
  owner.OnWebViewReady();
  return win32::S_OK;
}

// Only the embedded page speaks for the plug-in: a document that the web view navigated to (a link
// followed inside it) gets the injected sender too, and its messages are ignored.
win32::HRESULT WebView2Impl::OnWebMessageReceived(webview2::CoreWebView2*, webview2::WebMessageReceivedEventArgs* args)
{
  std::u16string source;
  args->get_Source(&source);
  if (win32::WideCharToMultiByte(source).value_or("") != webview2::kStringDocumentSource)
    return win32::S_OK;

  std::u16string json;
  args->get_WebMessageAsJson(&json);
  const std::string text = win32::WideCharToMultiByte(json).value_or("");
  if (text == kSpaceBarMessage)
  {
    win32::PostMessageA(parentWindow, win32::WM_KEYDOWN, kSpaceKey, 0);
    return win32::S_OK;
  }
  owner.OnMessageFromWebView(text);
  return win32::S_OK;
}

// A link that asks for a new window opens in the system's browser, and only an https address does: any
// other scheme (a file, a script, a program's own scheme) is refused outright, with no window of
// WebView2's own either. The browser is asked only when the system reports a connection; otherwise the
// request goes to WebView2.
win32::HRESULT WebView2Impl::OnNewWindowRequested(webview2::CoreWebView2*, webview2::NewWindowRequestedEventArgs* args)
{
  std::u16string uri;
  args->get_Uri(&uri);
  const std::optional<std::string> url = win32::WideCharToMultiByte(uri);
  if (!url || !tarvik::IsHttpsAddress(*url))
  {
    args->put_Handled(true);
    return win32::S_OK;
  }
  if (!args->QueryArgs2())
    return win32::S_OK;
  uint32_t connection = 0;
  if (!win32::InternetGetConnectedState(&connection, 0))
    return win32::S_OK;
  if (win32::ShellExecuteW(parentWindow, u"open", uri.c_str(), nullptr, nullptr, win32::SW_SHOWNORMAL) > 32)
    args->put_Handled(true);
  return win32::S_OK;
}

} // namespace iplug
