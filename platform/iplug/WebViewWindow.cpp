// Opening and closing the editor: the framework makes the build's web view on the installed platform.
// Compiled with the plug-in's changes to the web views, which this code calls.
#include "platform/iplug/WebViewEditorDelegate.h"

#if defined(TARVIK_FLAVOUR_MAC_VST3)
#include "platform/iplug/WKWebViewImpl.h"
#else
#include "platform/iplug/WebView2Impl.h"
#endif

namespace iplug
{

void* WebViewEditorDelegate::OpenWindow(void* parent)
{
  CloseWindow();
  const auto width = static_cast<float>(EditorWidth());
  const auto height = static_cast<float>(EditorHeight());
#if defined(TARVIK_FLAVOUR_MAC_VST3)
  // The container is made around the web view, which loads the page as it is made; once the container
  // has its place and size the editor-initialisation function runs again, so the page loads twice before
  // control returns to the run loop.
  wk::WebKit* webkit = wk::InstalledWebKit();
  if (!webkit)
    return nullptr;
  auto container = std::make_shared<wk::ContainerView>(*webkit, parent);
  auto impl = std::make_unique<WKWebViewImpl>(*this);
  AttachWebView(impl.get());
  WKWebViewImpl& view = *impl;
  ownedWebView = std::move(impl);
  containerView = container;
  wk::WebView* made = view.OpenWebView(parent, 0, 0, width, height, 1);
  if (!made)
  {
    CloseWindow();
    return nullptr;
  }
  container->AddSubview(*made);
  container->SetFrame(wk::Rect{0, 0, width, height});
  made->SetFrame(wk::Rect{0, 0, width, height});
  OnWebViewCreated();
  return made;
#else
  // WebView2 completes the request later, on this thread: the page loads from OnControllerCreated.
  auto impl = std::make_unique<WebView2Impl>(*this);
  AttachWebView(impl.get());
  WebView2Impl& view = *impl;
  ownedWebView = std::move(impl);
  view.OpenWebView(static_cast<win32::HWND>(parent), 0, 0, width, height, 1);
  return &view;
#endif
}

void WebViewEditorDelegate::CloseWindow()
{
  DetachWebView();
  ownedWebView.reset();
  containerView.reset();
}

} // namespace iplug
