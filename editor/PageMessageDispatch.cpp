/*
 * Turns one JSON text from the page into at most one call on the editor. DispatchPageMessage
 * parses the text without exceptions, reads the kind from "msg" and passes the object to the
 * handler for that kind. Each handler that needs members reads them through the typed readers.
 * Those readers give nothing for a member that is missing, of the wrong type or out of range, and
 * the handler then makes no call. The plug-in's OnMessageFromWebView hands the whole text to this
 * dispatch.
 */
#include "editor/PageMessageDispatch.h"

#include "core/Flavour.h"
#include "core/TarvikX8VBusCompressor.h"
#include "core/ParamIds.h"
#include "editor/Base64Decode.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tarvik
{
namespace
{

using nlohmann::json;

// The members are converted as the JSON library would (a boolean counts as 0 or 1, a fraction is
// truncated), except that a number the type cannot hold makes the member unusable instead of wrapping
// or being undefined.
template <typename Int> std::optional<Int> IntegerMember(const json& message, const char* key)
{
  const auto it = message.find(key);
  if (it == message.end())
    return std::nullopt;
  constexpr auto kMin = std::numeric_limits<Int>::min();
  constexpr auto kMax = std::numeric_limits<Int>::max();
  if (it->is_number_integer())
  {
    // Example for uint8_t: -1 and 256 fail this range check, while 255 passes.
    const auto v = it->template get<json::number_integer_t>();
    if (v < kMin || v > kMax)
      return std::nullopt;
    return static_cast<Int>(v);
  }
  if (it->is_number_unsigned())
  {
    const auto v = it->template get<json::number_unsigned_t>();
    // An unsigned value is never below zero, so only the upper bound is tested: as uint8_t, 300
    // fails and 7 passes.
    if (v > static_cast<json::number_unsigned_t>(kMax))
      return std::nullopt;
    return static_cast<Int>(v);
  }
  if (it->is_number_float())
  {
    // The truncated value is checked, so 255.9 becomes 255 and fits a uint8_t. An infinite or NaN
    // value fails both comparisons and is refused.
    const double v = std::trunc(it->template get<double>());
    if (!(v >= static_cast<double>(kMin) && v <= static_cast<double>(kMax)))
      return std::nullopt;
    return static_cast<Int>(v);
  }
  if (it->is_boolean())
    return static_cast<Int>(it->template get<bool>());
  return std::nullopt;
}

std::optional<double> DoubleMember(const json& message, const char* key)
{
  const auto it = message.find(key);
  if (it == message.end() || !(it->is_number() || it->is_boolean()))
    return std::nullopt;
  // An integer member is converted to double here, so a large 64-bit integer can lose precision
  // instead of being refused.
  const double v = it->is_boolean() ? (it->get<bool>() ? 1.0 : 0.0) : it->get<double>();
  if (!std::isfinite(v)) // a number too large for a double
    return std::nullopt;
  return v;
}

std::optional<float> FloatMember(const json& message, const char* key)
{
  const std::optional<double> v = DoubleMember(message, key);
  // The range is tested on the double before narrowing, so 1e39 is refused rather than becoming an
  // infinite float.
  if (!v || std::abs(*v) > static_cast<double>(std::numeric_limits<float>::max()))
    return std::nullopt;
  return static_cast<float>(*v);
}

std::optional<bool> BoolMember(const json& message, const char* key)
{
  const auto it = message.find(key);
  if (it == message.end() || !it->is_boolean())
    return std::nullopt;
  return it->get<bool>();
}

const std::string* StringMember(const json& message, const char* key)
{
  const auto it = message.find(key);
  if (it == message.end() || !it->is_string())
    return nullptr;
  // The pointer refers into message and stays valid only while message does.
  return it->get_ptr<const std::string*>();
}

// Only the plug-in's own parameters are reachable from the page.
bool IsParamIdx(std::optional<int> paramIdx)
{
  // With kNumParams parameters, the valid indices run from 0 to kNumParams - 1. A missing,
  // negative or larger index fails.
  return paramIdx && *paramIdx >= 0 && *paramIdx < kNumParams;
}

void SetParameterValue(iplug::WebViewEditorDelegate& editor, const json& message)
{
  const auto paramIdx = IntegerMember<int>(message, "paramIdx");
  const auto value = DoubleMember(message, "value");
  // Both members must read, and nothing here checks the value against the parameter's range.
  if (IsParamIdx(paramIdx) && value)
    editor.SetParameterFromPage(*paramIdx, *value);
}

void BeginGesture(iplug::WebViewEditorDelegate& editor, const json& message)
{
  const auto paramIdx = IntegerMember<int>(message, "paramIdx");
  // Begin and end messages are checked one at a time; nothing here pairs a begin with its end.
  if (IsParamIdx(paramIdx))
    editor.BeginParameterGestureFromPage(*paramIdx);
}

void EndGesture(iplug::WebViewEditorDelegate& editor, const json& message)
{
  const auto paramIdx = IntegerMember<int>(message, "paramIdx");
  if (IsParamIdx(paramIdx))
    editor.EndParameterGestureFromPage(*paramIdx);
}

// The payload goes on in a zero-filled buffer of length x 3 / 4 bytes, which the receiver gets whole:
// padding leaves one or two zero bytes after the decoded ones.
void SendTaggedMessage(iplug::WebViewEditorDelegate& editor, const json& message)
{
  const std::string* data = StringMember(message, "data");
  if (!data)
    return;
  const auto msgTag = IntegerMember<int>(message, "msgTag");
  const auto ctrlTag = IntegerMember<int>(message, "ctrlTag");
  const std::size_t size = DecodedBufferSize(data->size());
  // The size limit keeps the cast to int below from overflowing. A missing or unusable tag drops
  // the message before any decoding.
  if (!msgTag || !ctrlTag || size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return;
  std::vector<uint8_t> buffer(size + 1, 0); // one spare zero byte: never an empty vector's null data
  DecodeBase64(*data, buffer.data(), static_cast<std::ptrdiff_t>(size));
  editor.SendTaggedMessageFromPage(*msgTag, *ctrlTag, static_cast<int>(size), buffer.data());
}

void SendMidi(iplug::WebViewEditorDelegate& editor, const json& message)
{
  // Each byte must lie in 0..255, as IntegerMember<uint8_t> enforces; the first field of the
  // message is passed as 0.
  const auto status = IntegerMember<uint8_t>(message, "statusByte");
  const auto data1 = IntegerMember<uint8_t>(message, "dataByte1");
  const auto data2 = IntegerMember<uint8_t>(message, "dataByte2");
  if (status && data1 && data2)
    editor.SendMidiFromPage(iplug::IMidiMsg{0, *status, *data1, *data2});
}

void KeyPress(iplug::WebViewEditorDelegate& editor, const json& message)
{
  const auto keyCode = IntegerMember<int>(message, "keyCode");
  const std::string* utf8 = StringMember(message, "utf8");
  const auto shift = BoolMember(message, "S");
  const auto ctrl = BoolMember(message, "C");
  const auto alt = BoolMember(message, "A");
  const auto isUp = BoolMember(message, "isUp");
  // All six members are required. The modifier and isUp flags must be real JSON booleans, because
  // BoolMember, unlike the numeric readers, does not accept numbers.
  if (!keyCode || !utf8 || !shift || !ctrl || !alt || !isUp)
    return;
  const int virtualKey = iplug::LookupVirtualKey(*keyCode);
  // A key code with no virtual key is dropped.
  if (virtualKey == iplug::kVK_NONE)
    return;
  const iplug::IKeyPress key = iplug::MakeKeyPress(virtualKey, *utf8, *shift, *ctrl, *alt);
  if (*isUp)
    editor.HandleKeyUp(key);
  else
    editor.HandleKeyDown(key);
}

void ContextMenu(iplug::WebViewEditorDelegate& editor, const json& message)
{
  const auto paramIdx = IntegerMember<int>(message, "paramIdx");
  const auto x = FloatMember(message, "x");
  const auto y = FloatMember(message, "y");
  const auto dpr = FloatMember(message, "dpr");
  // A negative index asks for the menu of no parameter.
  if (paramIdx && *paramIdx < kNumParams && x && y && dpr)
    editor.RequestContextMenuFromPage(*paramIdx, *x, *y, *dpr);
}

void PageReady(iplug::WebViewEditorDelegate& editor)
{
  std::puts("Received JSREADY message from JavaScript - DOM is ready!");
  editor.OnWebContentLoaded();
}

} // namespace

void DispatchPageMessage(iplug::WebViewEditorDelegate& editor, std::string_view text)
{
  // With exceptions off, text that is not JSON yields a discarded value. That value is not an
  // object, so it is ignored here.
  const json message = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (!message.is_object())
    return;
  const std::string* kind = StringMember(message, "msg");
  if (!kind)
    return;
  // Kinds are compared exactly, case included; an unknown kind matches no branch and does nothing.
  if (*kind == "SPVFUI")
    SetParameterValue(editor, message);
  else if (*kind == "BPCFUI")
    BeginGesture(editor, message);
  else if (*kind == "EPCFUI")
    EndGesture(editor, message);
  else if (*kind == "SAMFUI")
    SendTaggedMessage(editor, message);
  else if (*kind == "SMMFUI")
    SendMidi(editor, message);
  else if (*kind == "SKPFUI")
    KeyPress(editor, message);
  else if (kPlatform == Platform::kMacOS && *kind == "CTXMFUI")
    ContextMenu(editor, message); // the Windows builds have no context menus of the host's
  else if (*kind == "JSREADY")
    PageReady(editor);
}

} // namespace tarvik

void TarvikX8VBusCompressor::OnMessageFromWebView(std::string_view json)
{
  // The plug-in's entry for page text: it dispatches with itself as the editor.
  tarvik::DispatchPageMessage(*this, json);
}
