/*
 * Formats parameter values, control values, tagged messages, MIDI and JSON as calls to the page's
 * functions and sends every script through SendScriptToPage. That door cuts each script to
 * maxScriptLength, then evaluates it at once or, in the queuing build, keeps it until pageReady is
 * set. The queue, guarded by queueMutex, keeps only the newest scripts within its count and byte
 * limits, and FlushScriptQueue evaluates them oldest first. Message payloads travel as base64 text
 * inside a script string.
 */
#include "platform/iplug/WebViewEditorDelegate.h"

#include "platform/iplug/IParam.h"
#include "platform/iplug/IPlugText.h"

#include <nlohmann/json.hpp>

namespace iplug
{
namespace
{

// The payload of a tagged script: a negative size or missing bytes send nothing.
std::size_t PayloadSize(int dataSize, const void* data)
{
  // A zero size or null data still sends the script, with an empty payload.
  return dataSize > 0 && data ? static_cast<std::size_t>(dataSize) : 0;
}

// ", <encoded size>, \"<base64>\")" shared by the two tagged scripts.
void AppendEncodedPayload(std::string& script, int dataSize, const void* data)
{
  const std::size_t n = PayloadSize(dataSize, data);
  // The page is given the base64 buffer size, not the raw byte count.
  script += std::to_string(Base64BufferSize(n));
  script += ", \"";
  AppendBase64(script, data, n);
  script += "\")";
}

} // namespace

WebViewEditorDelegate::WebViewEditorDelegate() = default;

// The web view closes before its container; scripts still queued are discarded unsent.
WebViewEditorDelegate::~WebViewEditorDelegate()
{
  // Detaching first keeps scripts from reaching the web view being destroyed; the web view goes
  // before the container that holds it.
  DetachWebView();
  ownedWebView.reset();
  containerView.reset();
}

void WebViewEditorDelegate::PostParameterValueToPage(int paramIdx, double value, bool isNormalized)
{
  if (!isNormalized)
  {
    const IParam* param = EditorParam(paramIdx);
    if (!param)
      return;
    // The plain value is normalised through the parameter's own range.
    value = ToNormalized(*param, value);
  }
  std::string script = "SPVFD(" + std::to_string(paramIdx) + ", ";
  AppendFixed6(script, value);
  script += ')';
  SendScriptToPage(std::move(script));
}

void WebViewEditorDelegate::PostControlValueToPage(int ctrlTag, double value)
{
  std::string script = "SCVFD(" + std::to_string(ctrlTag) + ", ";
  AppendFixed6(script, value);
  script += ')';
  SendScriptToPage(std::move(script));
}

void WebViewEditorDelegate::PostArbitraryMessageToPage(int msgTag, int dataSize, const void* data)
{
  std::string script = "SAMFD(" + std::to_string(msgTag) + ", ";
  AppendEncodedPayload(script, dataSize, data);
  SendScriptToPage(std::move(script));
}

void WebViewEditorDelegate::PostControlMessageToPage(int ctrlTag, int msgTag, int dataSize, const void* data)
{
  std::string script = "SCMFD(" + std::to_string(ctrlTag) + ", " + std::to_string(msgTag) + ", ";
  AppendEncodedPayload(script, dataSize, data);
  SendScriptToPage(std::move(script));
}

void WebViewEditorDelegate::PostMidiMessageToPage(const IMidiMsg& msg)
{
  SendScriptToPage("SMMFD(" + std::to_string(msg.status) + ", " + std::to_string(msg.data1) + ", " +
                   std::to_string(msg.data2) + ")");
}

void WebViewEditorDelegate::SendJSONFromDelegate(const nlohmann::json& document)
{
  // Compact dump; invalid UTF-8 is replaced instead of throwing.
  const std::string text = document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  PostArbitraryMessageToPage(kJSONMsgTag, static_cast<int>(text.size()), text.data());
}

void WebViewEditorDelegate::SendScriptToPage(std::string script)
{
  // A cut script arrives incomplete and the page rejects it.
  if (script.size() > static_cast<std::size_t>(maxScriptLength))
    script.resize(static_cast<std::size_t>(maxScriptLength));
  if constexpr (kWebViewQueuesScripts)
    EnqueueOrEvaluateScript(std::move(script));
  else
    EvaluateJavaScript(script);
}

void WebViewEditorDelegate::EnqueueOrEvaluateScript(std::string script)
{
  std::lock_guard lock(queueMutex);
  // Evaluating under the lock keeps a new script from overtaking ones still being flushed.
  if (pageReady)
  {
    EvaluateJavaScript(script);
    return;
  }
  pendingScriptBytes += script.size();
  pendingScripts.push_back(std::move(script));
  // Dropping from the front keeps the newest: the 1025th script makes the count 1025, and the
  // oldest one is dropped, its bytes subtracted.
  while (pendingScripts.size() > kMaxPendingScripts || pendingScriptBytes > kMaxPendingScriptBytes)
  {
    pendingScriptBytes -= pendingScripts.front().size();
    pendingScripts.pop_front();
  }
}

void WebViewEditorDelegate::FlushScriptQueue()
{
  std::lock_guard lock(queueMutex);
  while (!pendingScripts.empty())
  {
    EvaluateJavaScript(pendingScripts.front());
    pendingScripts.pop_front();
  }
  // Every kept script has been evaluated, so the byte total starts again at zero.
  pendingScriptBytes = 0;
}

std::size_t WebViewEditorDelegate::PendingScriptCount()
{
  std::lock_guard lock(queueMutex);
  return pendingScripts.size();
}

} // namespace iplug
