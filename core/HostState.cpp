#include "core/JsonText.h"
#include "core/TarvikX8VBusCompressor.h"

#include "platform/iplug/IPlugConstants.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The host state: the parameter values by name, as a JSON text behind its little-endian 32-bit length.
// Older states hold the framework's binary layout (one double per parameter), which the read falls
// back to whenever the chunk does not hold a readable document.

namespace
{

using nlohmann::json;

constexpr const char* kStateVersion = "1.0.1";
constexpr int kLengthSize = 4;
// The plug-in writes about a kilobyte. A longer text, or one nested deeper, is no state of ours and is
// refused before it can cost the main thread time or memory.
constexpr std::size_t kMaxDocumentBytes = 256 * 1024;
constexpr int kMaxDocumentDepth = 64;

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
    // Past the longest text that is read at all, a NUL changes nothing: the text is too long either way.
    span.text = text.substr(0, text.substr(0, kMaxDocumentBytes + 1).find('\0'));
  }
  return span;
}

// What a state document holds for the plug-in's parameters, in document order.
struct DocumentValues
{
  // One strict JSON value of the document's shape: an object (or null) whose "params", when present and
  // not empty, is an array of objects, each with a string "name" and, when it names a parameter, a
  // number "value". Extra keys, unknown names and a missing "version" are fine.
  bool readable = false;
  // The values of the elements before the first one of the wrong shape; none when the text is not one
  // strict JSON value at all.
  std::vector<std::pair<int, double>> values;
};

// Reads the document as it streams by, holding no more of it than one element's name: its size and depth
// bound the time and memory it takes. The shape is judged as a parsed document would be: of two equal
// keys the later one counts, for "params" as for an element's "name" and "value".
class DocumentReader
{
public:
  using number_integer_t = json::number_integer_t;
  using number_unsigned_t = json::number_unsigned_t;
  using number_float_t = json::number_float_t;
  using string_t = json::string_t;
  using binary_t = json::binary_t;

  explicit DocumentReader(const iplug::IPluginBase& owner) : plugin(owner) {}

  DocumentValues Read(std::string_view text)
  {
    DocumentValues result;
    if (text.size() > kMaxDocumentBytes ||
        !json::sax_parse(text.begin(), text.end(), this, json::input_format_t::json, /*strict*/ true,
                         /*ignore_comments*/ false))
      return result; // not one JSON value: nothing of it counts
    result.readable = topLevelFits && !paramsFault;
    result.values = std::move(paramsValues);
    return result;
  }

  bool null() { return Scalar(Kind::kNull); }
  bool boolean(bool) { return Scalar(Kind::kOther); }
  bool number_integer(number_integer_t value) { return Number(static_cast<double>(value)); }
  bool number_unsigned(number_unsigned_t value) { return Number(static_cast<double>(value)); }
  bool number_float(number_float_t value, const string_t&) { return Number(value); }
  bool binary(binary_t&) { return Scalar(Kind::kOther); }
  bool string(string_t& value)
  {
    if (depth == kElementDepth && inElement && currentKey == Key::kName)
      elementName = value;
    return Scalar(Kind::kString);
  }
  bool key(string_t& name)
  {
    if (depth == kTopDepth)
      currentKey = name == "params" ? Key::kParams : Key::kOther;
    else if (depth == kParamsDepth && paramsOpen && paramsKind == Kind::kObject)
      NoteFault(); // "params" an object with members
    else if (depth == kElementDepth && inElement)
      currentKey = name == "name" ? Key::kName : name == "value" ? Key::kValue : Key::kOther;
    return true;
  }
  bool start_object(std::size_t) { return Open(Kind::kObject); }
  bool start_array(std::size_t) { return Open(Kind::kArray); }
  bool end_object()
  {
    if (depth == kElementDepth && inElement)
      CloseElement();
    return Close();
  }
  bool end_array() { return Close(); }
  template <typename Exception> bool parse_error(std::size_t, const std::string&, const Exception&)
  {
    return false;
  }

private:
  enum class Kind
  {
    kNone,
    kNull,
    kString,
    kNumber,
    kObject,
    kArray,
    kOther,
  };
  enum class Key
  {
    kOther,
    kParams,
    kName,
    kValue,
  };
  // The depth at which each part's values arrive: the document itself, "params", its elements' members.
  static constexpr int kTopDepth = 1;
  static constexpr int kParamsDepth = 2;
  static constexpr int kElementDepth = 3;

  bool Number(double value)
  {
    if (depth == kElementDepth && inElement && currentKey == Key::kValue)
      elementValue = value;
    return Scalar(Kind::kNumber);
  }

  // A value that is neither an object nor an array, at the current depth.
  bool Scalar(Kind kind)
  {
    Arrived(kind);
    return true;
  }

  bool Open(Kind kind)
  {
    Arrived(kind);
    if (depth == kTopDepth && currentKey == Key::kParams)
      paramsOpen = true;
    if (++depth > kMaxDocumentDepth)
      return false;
    if (depth == kElementDepth && paramsOpen && paramsKind == Kind::kArray && !paramsFault)
      OpenElement(kind);
    if (depth == kParamsDepth)
      currentKey = Key::kOther;
    return true;
  }

  bool Close()
  {
    if (depth == kParamsDepth)
      paramsOpen = false;
    --depth;
    return true;
  }

  // What a value means where it arrives (before a container is entered).
  void Arrived(Kind kind)
  {
    if (depth == 0)
      topLevelFits = kind == Kind::kObject || kind == Kind::kNull;
    else if (depth == kTopDepth && currentKey == Key::kParams)
      StartParams(kind);
    else if (depth == kParamsDepth && paramsOpen && paramsKind == Kind::kArray && kind != Kind::kObject)
      NoteFault(); // an element that is not an object
    else if (depth == kElementDepth && inElement)
    {
      if (currentKey == Key::kName)
        elementNameKind = kind;
      else if (currentKey == Key::kValue)
        elementValueKind = kind;
    }
  }

  // Each "params" key starts over: only the last one counts.
  void StartParams(Kind kind)
  {
    paramsKind = kind;
    paramsValues.clear();
    paramsFault = !(kind == Kind::kNull || kind == Kind::kArray || kind == Kind::kObject);
  }

  void OpenElement(Kind kind)
  {
    inElement = kind == Kind::kObject;
    elementNameKind = Kind::kNone;
    elementValueKind = Kind::kNone;
    currentKey = Key::kOther;
  }

  void CloseElement()
  {
    inElement = false;
    if (paramsFault)
      return;
    if (elementNameKind != Kind::kString)
    {
      NoteFault();
      return;
    }
    for (int i = 0; i < plugin.NParams(); ++i)
    {
      if (plugin.ParamAt(i)->Name() != elementName)
        continue;
      // A boolean is no number here: "value": true is a fault, not 1.
      if (elementValueKind != Kind::kNumber)
      {
        NoteFault();
        return;
      }
      paramsValues.emplace_back(i, elementValue);
    }
  }

  void NoteFault()
  {
    paramsFault = true;
    inElement = false;
  }

  const iplug::IPluginBase& plugin;
  int depth = 0;
  bool topLevelFits = false;
  Key currentKey = Key::kOther;
  // The value of the last "params" key; open while the reader is inside it.
  Kind paramsKind = Kind::kNone;
  bool paramsOpen = false;
  bool paramsFault = false;
  std::vector<std::pair<int, double>> paramsValues;
  bool inElement = false;
  Kind elementNameKind = Kind::kNone;
  Kind elementValueKind = Kind::kNone;
  std::string elementName;
  double elementValue = 0.0;
};

DocumentValues ReadDocument(const iplug::IPluginBase& plugin, std::string_view text)
{
  return DocumentReader(plugin).Read(text);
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
  // An empty text (no length, a length below 1 or past the chunk) is no document, like any bad text.
  const DocumentValues document = ReadDocument(*this, span.text);
  // The elements before a fault stay stored unless the binary reader overwrites them.
  for (const auto& [paramIdx, value] : document.values)
    iplug::SetParamValue(*ParamAt(paramIdx), value);
  if (!document.readable)
    return ReadParamsBinary(chunk, startPos);
  ApplyEveryParam(iplug::kSourceRecall);
  return static_cast<int>(span.end); // inside the chunk, since the text was read
}

int TarvikX8VBusCompressor::MaxStateBytes() const
{
  return std::max(kLengthSize + static_cast<int>(kMaxDocumentBytes), tarvik::PluginBase::MaxStateBytes());
}

bool TarvikX8VBusCompressor::IsStateDocument(const iplug::IByteChunk& chunk, int startPos) const
{
  // Readable, and no named value beyond a double's range, which would stand for a value it never held.
  const DocumentValues document = ReadDocument(*this, LocateDocument(chunk, startPos).text);
  if (!document.readable)
    return false;
  for (const auto& value : document.values)
    if (!std::isfinite(value.second))
      return false;
  return true;
}
