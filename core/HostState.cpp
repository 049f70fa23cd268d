#include "core/JsonText.h"
#include "core/TarvikX8VBusCompressor.h"

#include "platform/iplug/IPlugConstants.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

// The host state: the parameter values by name, as a JSON text behind its little-endian 32-bit length.
// Older states hold the framework's binary layout (one double per parameter), which the read falls
// back to whenever the chunk does not hold a readable document.

namespace
{

using nlohmann::json;

constexpr const char* kStateVersion = "1.0.1";
constexpr int kLengthSize = 4;

void PutInt32LittleEndian(iplug::IByteChunk& chunk, int32_t value)
{
  const auto bits = static_cast<uint32_t>(value);
  const uint8_t bytes[kLengthSize] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                                      static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
  chunk.PutBytes(bytes, kLengthSize);
}

int32_t Int32LittleEndianAt(const iplug::IByteChunk& chunk, int pos)
{
  const uint8_t* b = chunk.Data() + pos;
  const uint32_t bits = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
  return static_cast<int32_t>(bits);
}

// Where the document at startPos claims to end, and its text. The text is empty unless the claimed
// length is at least 1 and the whole text lies inside the chunk; it stops before its first NUL byte.
struct DocumentSpan
{
  int64_t end = -1; // -1 when not even the length is there
  std::string_view text;
};

DocumentSpan LocateDocument(const iplug::IByteChunk& chunk, int startPos)
{
  DocumentSpan span;
  // 64-bit sums: a start or a length near the int range never wraps into a position that seems to fit.
  if (startPos < 0 || int64_t{startPos} + kLengthSize > chunk.Size())
    return span;
  const int32_t length = Int32LittleEndianAt(chunk, startPos);
  const int64_t textPos = int64_t{startPos} + kLengthSize;
  span.end = textPos + length;
  if (length >= 1 && span.end <= chunk.Size())
  {
    std::string_view text(reinterpret_cast<const char*>(chunk.Data()) + textPos, static_cast<std::size_t>(length));
    span.text = text.substr(0, text.find('\0'));
  }
  return span;
}

// Stores the values that a document holds for parameters it names; unknown names are skipped, a
// later element of the same name wins. False when the text is not one strict JSON value or the
// document has the wrong shape (then the values stored before the fault stay stored).
bool StoreDocumentValues(iplug::IPluginBase& plugin, std::string_view text)
{
  json doc = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions*/ false, /*ignore_comments*/ false);
  if (doc.is_discarded())
    return false;
  // A null document reads as an empty object: it holds no parameters.
  if (doc.is_null())
    return true;
  if (!doc.is_object())
    return false;
  const auto params = doc.find("params");
  if (params == doc.end() || params->empty()) // missing, null, [] or {}
    return true;
  if (!params->is_array())
    return false;
  for (const json& element : *params)
  {
    if (!element.is_object())
      return false;
    const auto name = element.find("name");
    if (name == element.end() || !name->is_string())
      return false;
    const auto& nameText = name->get_ref<const std::string&>();
    for (int i = 0; i < plugin.NParams(); ++i)
    {
      iplug::IParam& param = *plugin.ParamAt(i);
      if (param.Name() != nameText)
        continue;
      // A boolean is no number here: "value": true is a fault, not 1.
      const auto value = element.find("value");
      if (value == element.end() || !value->is_number())
        return false;
      iplug::SetParamValue(param, value->get<double>());
    }
  }
  return true;
}

} // namespace

bool TarvikX8VBusCompressor::WriteState(iplug::IByteChunk& chunk) const
{
  json elements = json::array();
  for (int i = 0; i < NParams(); ++i)
  {
    const iplug::IParam& param = *ParamAt(i);
    json element = json::object();
    element["name"] = param.Name();
    element["value"] = iplug::ParamValue(param);
    elements.push_back(std::move(element));
  }
  // The library keeps object keys sorted: "params" comes before "version", "name" before "value".
  json doc = json::object();
  doc["params"] = std::move(elements);
  doc["version"] = kStateVersion;

  const std::string text = tarvik::DumpJsonText(doc);
  PutInt32LittleEndian(chunk, static_cast<int32_t>(text.size()));
  chunk.PutBytes(text.data(), static_cast<int>(text.size()));
  return chunk.Size() > 0;
}

int TarvikX8VBusCompressor::ReadState(const iplug::IByteChunk& chunk, int startPos)
{
  const DocumentSpan span = LocateDocument(chunk, startPos);
  // An empty text (no length, a length below 1 or past the chunk) fails the parse like any bad text.
  if (!StoreDocumentValues(*this, span.text))
    return ReadParamsBinary(chunk, startPos);
  ApplyEveryParam(iplug::kSourceRecall);
  return static_cast<int>(span.end); // inside the chunk, since the text was read
}
