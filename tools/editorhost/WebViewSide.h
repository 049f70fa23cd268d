#pragma once

#include "tools/editorhost/Pipe.h"

#include <memory>
#include <optional>
#include <string>

class TarvikX8VBusCompressor;

namespace tarvik::editorhost
{

// The platform's side of the build's web view (WebView2 or WebKit, as the stand-ins under platform/ play
// them): every call the plug-in and its framework make on the platform goes out through the pipe, the
// ones a browser acts on as "inject", "load" and "eval", the rest as "call"; the driver's page messages
// and load events come in as the platform delivers them. Main thread.
class WebViewSide
{
public:
  WebViewSide(TarvikX8VBusCompressor& plugin, Pipe& pipe);
  ~WebViewSide();

  // The host opens the editor in its window, or closes it.
  void Open();
  void Close();
  // The page posted a message: bodyJson is the posted value as JSON text, source the posting document's
  // address when it is not the page's own, mainFrame false when a frame inside the page posted it.
  void PageMessage(const std::string& bodyJson, const std::optional<std::string>& source, bool mainFrame);
  // The page's load event has passed.
  void Navigated(bool ok);
  // A link or script of the page asks for a new window.
  void NewWindow(const std::string& url);
  // Lets the platform run the completions it owes, as it does once control returns to the run loop.
  void Pump();

private:
  struct Platform;
  TarvikX8VBusCompressor& plugin;
  std::unique_ptr<Platform> platform;
};

} // namespace tarvik::editorhost
