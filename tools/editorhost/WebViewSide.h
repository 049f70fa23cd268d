#pragma once

#include "platform/iplug/IWebView.h"
#include "tools/editorhost/Pipe.h"

#include <memory>
#include <string>

class TarvikX8VBusCompressor;

namespace tarvik::editorhost
{

// The platform's side of the build's web view: what the plug-in hands to the web view goes out through
// the pipe, and the driver's page messages and navigation events come in as the platform delivers them.
// Main thread.
class WebViewSide
{
public:
  WebViewSide(TarvikX8VBusCompressor& plugin, Pipe& pipe);
  ~WebViewSide();

  void Open();
  void Close();
  // WebView2: the web message as get_WebMessageAsJson gives it.
  void WebMessage(const std::string& json);
  // WKWebView: a message to the named script-message handler, its body printed by the system JSON writer.
  void ScriptMessage(const std::string& name, const std::string& body);
  // The page's load event.
  void Navigated(bool ok);

private:
  struct View;
  TarvikX8VBusCompressor& plugin;
  Pipe& pipe;
  std::unique_ptr<View> view;
};

} // namespace tarvik::editorhost
