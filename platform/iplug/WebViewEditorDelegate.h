#pragma once

#include "platform/iplug/IEditorDelegate.h"
#include "platform/iplug/IWebView.h"

#include <nlohmann/json_fwd.hpp>

#include <deque>
#include <functional>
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

  // Main thread. Evaluates the script once the page is ready, else keeps it for FlushScriptQueue.
  void EnqueueOrEvaluateScript(std::string script);
  // Main thread. Evaluates and forgets every kept script, oldest first.
  void FlushScriptQueue();

  // Set by the page-ready hook at the first page-ready report, never cleared.
  bool PageReady() const { return pageReady; }
  void SetPageReady() { pageReady = true; }

private:
  EditorInitFunc editorInitFunc;
  int maxScriptLength = kDefaultMaxScriptLength;
  bool pageReady = false;
  std::mutex queueMutex;
  std::deque<std::string> pendingScripts;
};

} // namespace iplug
