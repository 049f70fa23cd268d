#pragma once

#include "platform/iplug/IEditorDelegate.h"
#include "platform/iplug/IWebView.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace iplug
{

// The macOS web view holds the plug-in's scripts back until the page has reported that it is ready;
// the Windows web view evaluates them at once.
#if defined(TARVIK_FLAVOUR_MAC_VST3)
inline constexpr bool kWebViewQueuesScripts = true;
#else
inline constexpr bool kWebViewQueuesScripts = false;
#endif

// The message tag under which SendJSONFromDelegate sends its document.
inline constexpr int kJSONMsgTag = -1;

// The web-view flavour of the editor delegate: the editor-initialisation function, the senders of the
// plug-in's scripts to the page and the script door of the build.
class WebViewEditorDelegate : public IEditorDelegate, public IWebView
{
public:
  using EditorInitFunc = std::function<void()>;

  WebViewEditorDelegate();
  ~WebViewEditorDelegate() override;
  WebViewEditorDelegate(const WebViewEditorDelegate&) = delete;
  WebViewEditorDelegate& operator=(const WebViewEditorDelegate&) = delete;

  // Main thread: the host opens the editor in its window (Windows: the parent window's handle; macOS: the
  // parent view), or closes it. Opening makes the build's web view on the platform that is installed
  // (webview2::InstallRuntime, wk::InstallWebKit) and loads the page: the Windows builds once WebView2
  // has created its controller, the macOS build at once, twice. Returns the web view's handle, nullptr
  // when none could be made. Opening an open editor closes the old web view first.
  void* OpenWindow(void* parent);
  void CloseWindow();
  bool IsEditorOpen() const { return ownedWebView != nullptr; }

  // Every script is cut at this many characters; a longer one arrives incomplete and the page rejects it.
  static constexpr int kDefaultMaxScriptLength = 1048576;

  void SetEditorInitFunc(EditorInitFunc func) { editorInitFunc = std::move(func); }
  bool HasEditorInitFunc() const { return static_cast<bool>(editorInitFunc); }

  // Main thread: the framework has created the web view; runs the stored initialisation function.
  void OnWebViewCreated()
  {
    if (editorInitFunc)
      editorInitFunc();
  }
  void OnWebViewReady() override { OnWebViewCreated(); }

  int MaxScriptLength() const { return maxScriptLength; }

  // The senders, main thread. Each formats its script and hands it to SendScriptToPage.
  // "SPVFD(%i, %f)". A plain value (isNormalized false) is normalised as the parameter's current value
  // would be; an index the editor does not know sends nothing.
  void PostParameterValueToPage(int paramIdx, double value, bool isNormalized);
  // "SCVFD(%i, %f)".
  void PostControlValueToPage(int ctrlTag, double value);
  // "SAMFD(%i, %lu, \"%s\")": the tag, the size of the base64 buffer with its terminator, the base64 text.
  void PostArbitraryMessageToPage(int msgTag, int dataSize, const void* data);
  // "SCMFD(%i, %i, %i, \"%s\")": control tag, message tag, base64 buffer size, base64 text.
  void PostControlMessageToPage(int ctrlTag, int msgTag, int dataSize, const void* data);
  // "SMMFD(%i, %i, %i)": status and the two data bytes.
  void PostMidiMessageToPage(const IMidiMsg& msg);
  // The document dumped compactly (text that is not valid UTF-8 is replaced, never thrown over), sent
  // with PostArbitraryMessageToPage under kJSONMsgTag with the dump's byte length.
  void SendJSONFromDelegate(const nlohmann::json& document);

  // Main thread. The build's door for scripts: the Windows builds evaluate at once (dropped without a
  // web view); the macOS build goes through EnqueueOrEvaluateScript. Cut at MaxScriptLength().
  void SendScriptToPage(std::string script);

  // Main thread. Evaluates the script once the page is ready, else keeps it for FlushScriptQueue. The
  // queue keeps the newest scripts: past kMaxPendingScripts scripts or kMaxPendingScriptBytes bytes the
  // oldest are dropped.
  void EnqueueOrEvaluateScript(std::string script);
  // Main thread. Evaluates and forgets every kept script, oldest first.
  void FlushScriptQueue();
  std::size_t PendingScriptCount();

  // Before the first page-ready report the queue holds parameter values and meter readings, which the
  // page-ready sequence sends afresh after the flush; only the newest readings are worth keeping. An
  // editor that is never opened queues one meter script per idle tick (20 ms) for the object's life:
  // 1024 scripts are 20 s of readings, or two seconds while automation also refreshes values, a few tens
  // of kilobytes; the byte bound caps the unlikely case of long scripts (each may be 1 MiB).
  static constexpr std::size_t kMaxPendingScripts = 1024;
  static constexpr std::size_t kMaxPendingScriptBytes = 4u << 20;

  // Set by the page-ready hook at the first page-ready report, never cleared.
  bool PageReady() const { return pageReady; }
  void SetPageReady() { pageReady = true; }

private:
  EditorInitFunc editorInitFunc;
  int maxScriptLength = kDefaultMaxScriptLength;
  bool pageReady = false;
  std::mutex queueMutex;
  std::deque<std::string> pendingScripts;
  std::size_t pendingScriptBytes = 0;
  // The web view of the open editor (the build's own); nullptr while the editor is closed.
  std::unique_ptr<IWebViewImpl> ownedWebView;
  // macOS: the view that holds the web view inside the host's view, while the editor is open.
  std::shared_ptr<void> containerView;
};

} // namespace iplug
