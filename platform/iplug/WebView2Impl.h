#pragma once

#include "platform/iplug/IWebView.h"
#include "platform/webview/WebView2.h"
#include "platform/win32/Win32.h"

#include <memory>
#include <string>

namespace iplug
{

// The framework's web view of the Windows builds, on WebView2. OpenWebView asks the runtime for an
// environment and a controller; OnControllerCreated, which WebView2 runs later on the UI thread, sets the
// web view up and loads the page. Every handler runs on the UI thread. The plug-in's own set-up, message
// routing and link handling are OnControllerCreated, OnWebMessageReceived and OnNewWindowRequested.
class WebView2Impl final : public IWebViewImpl
{
public:
  explicit WebView2Impl(IWebView& owner);
  ~WebView2Impl() override;
  WebView2Impl(const WebView2Impl&) = delete;
  WebView2Impl& operator=(const WebView2Impl&) = delete;

  // Main thread. Remembers the parent window and the bounds, then asks for the environment with the user
  // data folder and, once it exists, for a controller whose completion is OnControllerCreated. False when
  // no WebView2 runtime could be asked (the editor stays empty).
  bool OpenWebView(win32::HWND parent, float x, float y, float width, float height, float scale);
  // Main thread. Removes the handlers, closes the controller and lets go of the web view.
  void CloseWebView();

  void ExecuteScript(const std::string& script) override;
  // Converted to UTF-16 (a text that is not UTF-8 becomes the empty document), then NavigateToString;
  // nothing without a web view.
  void LoadHTML(const char* html) override;

  // The visibility the controller gets when it arrives (visible by default).
  void SetVisible(bool show) { visible = show; }

  // WebView2's completions and event handlers.
  win32::HRESULT OnControllerCreated(win32::HRESULT result, webview2::Controller* controller);
  win32::HRESULT OnWebMessageReceived(webview2::CoreWebView2* sender, webview2::WebMessageReceivedEventArgs* args);
  win32::HRESULT OnNewWindowRequested(webview2::CoreWebView2* sender, webview2::NewWindowRequestedEventArgs* args);
  win32::HRESULT OnNavigationStarting(webview2::CoreWebView2* sender, webview2::NavigationStartingEventArgs* args);
  win32::HRESULT OnNavigationCompleted(webview2::CoreWebView2* sender, webview2::NavigationCompletedEventArgs* args);
  win32::HRESULT OnDownloadStarting(webview2::CoreWebView2* sender, webview2::DownloadStartingEventArgs* args);

  // WebView2's user data folder, shared by every plug-in on the framework: "\iPlug2\WebViewCache" under the
  // roaming application data folder; empty (WebView2's default) when that folder cannot be found.
  static std::u16string UserDataFolder();

  win32::HWND ParentWindow() const { return parentWindow; }
  webview2::CoreWebView2* CoreWebView() const { return coreWebView; }

private:
  IWebView& owner;
  win32::HWND parentWindow = nullptr;
  webview2::Rect bounds;
  bool visible = true;
  webview2::Controller* controller = nullptr;
  webview2::CoreWebView2* coreWebView = nullptr;
  webview2::EventRegistrationToken webMessageToken;
  webview2::EventRegistrationToken navigationStartingToken;
  webview2::EventRegistrationToken navigationCompletedToken;
  webview2::EventRegistrationToken newWindowToken;
  webview2::EventRegistrationToken downloadStartingToken;
  bool downloadHandlerAdded = false;
  // WebView2 may complete a request after the editor closed: completions check that this object lives.
  std::shared_ptr<WebView2Impl*> alive;
};

} // namespace iplug
