/*
 * Checks how the plug-in writes and reads its state: a JSON document naming every parameter behind
 * a four-byte little-endian length, and a binary layout of twenty doubles that is read whenever no
 * readable document is found. RecordingPlugin logs every applied parameter and every page
 * notification and counts restore notifications. That lets each test demand both the resulting
 * values and one recall per parameter in index order. Helpers build frames, documents and double
 * tables byte by byte. The last tests check each host format's framing; for VST3 that means the
 * bypass value after the chunk and a counting stream that bounds how much setState reads.
 */
#include "core/JsonText.h"
#include "core/ParamIds.h"
#include "core/TarvikX8VBusCompressor.h"

#include "platform/iplug/IPlugConstants.h"
#if !defined(TARVIK_FLAVOUR_WIN_AAX)
#include "platform/vst3/IBStream.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{

using iplug::IByteChunk;

// Records what the framework applies, and lets the tests reach the protected preset operations.
class RecordingPlugin : public TarvikX8VBusCompressor
{
public:
  // One applied change; page notifications are logged with a sample offset of 0 so that both lists
  // share a type.
  struct Applied
  {
    int paramIdx;
    int source;
    int sampleOffset;
    bool operator==(const Applied&) const = default;
  };

  RecordingPlugin() : TarvikX8VBusCompressor(iplug::InstanceInfo{}) {}

  // Logs the change, then forwards it so that the plug-in still acts on it.
  void HandleParamChange(int paramIdx, int source, int sampleOffset) override
  {
    applied.push_back({paramIdx, source, sampleOffset});
    TarvikX8VBusCompressor::HandleParamChange(paramIdx, source, sampleOffset);
  }
  // Replaces the page notification instead of forwarding it, so only the log sees it.
  void OnParamChangeUI(int paramIdx, int source) override { uiNotified.push_back({paramIdx, source, 0}); }
  // Counts the notification in place of the base behaviour.
  void OnRestoreState() override { ++restoreNotifications; }

  using TarvikX8VBusCompressor::RestorePreset;

  double Value(int paramIdx) const { return iplug::ParamValue(*ParamAt(paramIdx)); }
  void Set(int paramIdx, double value) { iplug::SetParamValue(*ParamAt(paramIdx), value); }
  // Plain values of all parameters, compared by == for exact equality.
  std::array<double, kNumParams> Values() const
  {
    std::array<double, kNumParams> values{};
    for (int i = 0; i < kNumParams; ++i)
      values[static_cast<std::size_t>(i)] = Value(i);
    return values;
  }

  // Every parameter applied once with source recall, in index order, and the page told of each.
  bool AppliedEveryParamOnRecall() const
  {
    // Changes from other sources are ignored here; the recalls must then match exactly, each
    // parameter once in index order with no sample offset.
    std::vector<Applied> recalls;
    for (const Applied& a : applied)
      if (a.source == iplug::kSourceRecall)
        recalls.push_back(a);
    std::vector<Applied> expected, expectedUi;
    for (int i = 0; i < kNumParams; ++i)
    {
      expected.push_back({i, iplug::kSourceRecall, iplug::kNoSampleOffset});
      expectedUi.push_back({i, iplug::kSourceRecall, 0});
    }
    // The page list must match entirely, whatever the source.
    return recalls == expected && uiNotified == expectedUi;
  }

  void ClearRecords()
  {
    applied.clear();
    uiNotified.clear();
    restoreNotifications = 0;
  }

  std::vector<Applied> applied;
  std::vector<Applied> uiNotified;
  int restoreNotifications = 0;
};

// Names in index order, as the document writes them; the reader matches them byte for byte.
const char* const kNames[kNumParams] = {
    "threshold", "ratio",        "attack",      "release",  "makeup",    "comp. in",  "analog",
    "hiss",      "target GR",    "auto GR",     "auto Att/Rel", "input trim", "output trim", "link I/O",
    "makeup gain", "auto gain",  "auto gain target", "Bypass", "oversampling", "Dry/Wet"};

// Non-default values that HandleParamChange derives nothing from: "link I/O" and "makeup gain" stay off.
const std::array<double, kNumParams> kOtherValues = {-12.3, 2, 4, 3, 6.5, 0, 0, 0, -7.5, 1,
                                                      1,     -3.2, 4.7, 0, 0, 1, 2, 1, 3, 55};

// Writes the length as four little-endian bytes before the text; the length can differ from the
// text's size, which forges wrong frames such as negative or far too long lengths.
std::string Framed(const std::string& text, int32_t length)
{
  std::string bytes(4, '\0');
  const auto bits = static_cast<uint32_t>(length);
  for (int i = 0; i < 4; ++i)
    bytes[static_cast<std::size_t>(i)] = static_cast<char>((bits >> (8 * i)) & 0xff);
  return bytes + text;
}

std::string Framed(const std::string& text)
{
  return Framed(text, static_cast<int32_t>(text.size()));
}

// Raw bytes copied into a chunk, with no framing added.
IByteChunk Chunk(const std::string& bytes)
{
  IByteChunk chunk;
  chunk.PutBytes(bytes.data(), static_cast<int>(bytes.size()));
  return chunk;
}

std::string Bytes(const IByteChunk& chunk)
{
  return std::string(reinterpret_cast<const char*>(chunk.Data()), static_cast<std::size_t>(chunk.Size()));
}

// Each double's bit pattern as eight little-endian bytes, laid out as the binary reader takes
// them.
std::string Doubles(const std::vector<double>& values)
{
  std::string bytes;
  for (double v : values)
  {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i)
      bytes.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
  }
  return bytes;
}

std::string Element(const std::string& name, const std::string& value)
{
  return "{\"name\":\"" + name + "\",\"value\":" + value + "}";
}

// Elements joined by commas inside "params", with the version key last.
std::string Document(const std::vector<std::string>& elements)
{
  std::string text = "{\"params\":[";
  for (std::size_t i = 0; i < elements.size(); ++i)
    text += (i ? "," : "") + elements[i];
  return text + "],\"version\":\"1.0.1\"}";
}

TEST(HostState, DefaultsWriteTheExactDocumentBehindItsLength)
{
  RecordingPlugin plugin;
  // Defaults as the writer prints them, with a decimal point even for whole numbers.
  const char* const defaults[kNumParams] = {"0.0", "0.0", "0.0", "0.0",  "0.0", "1.0", "1.0",
                                            "1.0", "-5.0", "0.0", "0.0", "0.0", "0.0", "0.0",
                                            "0.0", "0.0", "0.0", "0.0", "0.0", "100.0"};
  std::vector<std::string> elements;
  for (int i = 0; i < kNumParams; ++i)
    elements.push_back(Element(kNames[i], defaults[i]));
  const std::string expected = Document(elements);
  // Guards that the helpers build text of the expected shape before the bytes are compared.
  ASSERT_EQ(expected.substr(0, 73), R"({"params":[{"name":"threshold","value":0.0},{"name":"ratio","value":0.0},)");
  ASSERT_EQ(expected.substr(expected.size() - 52), R"({"name":"Dry/Wet","value":100.0}],"version":"1.0.1"})");

  IByteChunk chunk;
  EXPECT_TRUE(plugin.WriteState(chunk));
  // The written chunk is exactly the length frame and the document.
  EXPECT_EQ(Bytes(chunk), Framed(expected));

  // Appended after what the chunk already holds.
  IByteChunk prefixed = Chunk("xyz");
  // Writing appends, leaving the three bytes already there in front.
  EXPECT_TRUE(plugin.WriteState(prefixed));
  EXPECT_EQ(Bytes(prefixed), "xyz" + Framed(expected));

  // The factory preset holds the same bytes, and restoring it gives every default back.
  ASSERT_EQ(plugin.NPresets(), 1);
  EXPECT_EQ(plugin.PresetAt(0)->name, "Empty");
  EXPECT_EQ(Bytes(plugin.PresetAt(0)->state), Framed(expected));
  const auto defaultValues = plugin.Values();
  // Other values first, so that restoring the preset has something to undo.
  for (int i = 0; i < kNumParams; ++i)
    plugin.Set(i, kOtherValues[static_cast<std::size_t>(i)]);
  plugin.ClearRecords();
  EXPECT_TRUE(plugin.RestorePreset(0));
  EXPECT_EQ(plugin.Values(), defaultValues);
  EXPECT_TRUE(plugin.AppliedEveryParamOnRecall());
}

TEST(HostState, NonDefaultValuesRoundTripAndEveryParameterIsApplied)
{
  RecordingPlugin writer;
  for (int i = 0; i < kNumParams; ++i)
    writer.Set(i, kOtherValues[static_cast<std::size_t>(i)]);
  // A value that needs all 17 significant digits survives the text.
  writer.Set(kThreshold, -0.1 * 3);
  IByteChunk chunk;
  writer.WriteState(chunk);

  RecordingPlugin reader;
  reader.ClearRecords();
  // The result is the position just past the state: here the whole chunk.
  EXPECT_EQ(reader.ReadState(chunk, 0), chunk.Size());
  EXPECT_EQ(reader.Values(), writer.Values());
  EXPECT_TRUE(reader.AppliedEveryParamOnRecall());

  // Embedded at a later position, as a user preset file holds it.
  RecordingPlugin embedded;
  const IByteChunk later = Chunk("header" + Bytes(chunk) + "tail");
  // Read from position 6, past "header"; the result is 6 plus the state's size, with "tail" left
  // unread.
  EXPECT_EQ(embedded.ReadState(later, 6), 6 + chunk.Size());
  EXPECT_EQ(embedded.Values(), writer.Values());
}

// Documents that are read: each names the parameters it changes; the others keep their values.
struct ReadCase
{
  const char* what;
  std::string text;
  std::vector<std::pair<int, double>> changed;
};

TEST(HostState, ReadableDocumentsChangeOnlyTheParametersTheyName)
{
  // A single NUL byte; text after it is not read as part of the document.
  const std::string nul(1, '\0');
  const std::vector<ReadCase> cases = {
      {"partial", Document({Element("makeup", "12.5"), Element("Dry/Wet", "30")}), {{kMakeup, 12.5}, {kDryWet, 30}}},
      {"the later of two equal names wins", Document({Element("makeup", "3"), Element("makeup", "7")}), {{kMakeup, 7}}},
      {"stepped values round to the nearest step", Document({Element("ratio", "1.6"), Element("attack", "2.5")}),
       {{kRatio, 2}, {kAttack, 3}}},
      {"an integer is a number", Document({Element("ratio", "1")}), {{kRatio, 1}}},
      {"values clamp to the range", Document({Element("threshold", "10"), Element("input trim", "-1e300")}),
       {{kThreshold, 0}, {kInputTrim, -30}}},
      {"names match byte for byte", Document({Element("Threshold", "-20"), Element("dry/wet", "5"), Element("ratio ", "2")}), {}},
      {"an unknown name needs no value", R"({"params":[{"name":"unknown"},{"name":"hiss","value":0}]})", {{kHiss, 0}}},
      {"extra keys, no version", R"({"x":[1,{"y":null}],"params":[{"name":"analog","value":0,"extra":true}]})", {{kAnalog, 0}}},
      {"a NUL ends the text", Document({Element("makeup", "9")}) + nul + "not json", {{kMakeup, 9}}},
      {"no params", R"({"version":"2"})", {}},
      {"null params", R"({"params":null})", {}},
      {"empty params", R"({"params":[]})", {}},
      {"empty object as params", R"({"params":{}})", {}},
      {"whitespace around the value", " \n{\"params\":[]}\t", {}},
      {"of two params keys the later counts",
       R"({"params":[{"name":"hiss","value":true}],"params":[{"name":"makeup","value":3}]})", {{kMakeup, 3}}},
      {"of two equal keys in an element the later counts, in any order",
       R"({"params":[{"value":4,"name":"makeup"},{"name":1,"value":"no","name":"hiss","value":0}]})",
       {{kMakeup, 4}, {kHiss, 0}}},
      {"element-like objects outside params are not elements",
       R"({"x":[{"name":5}],"params":[{"name":"makeup","value":2,"x":[{"name":"hiss"}]}],"y":{"params":1}})",
       {{kMakeup, 2}}},
      {"nested as deep as a state may be",
       R"({"params":[{"name":"makeup","value":5}],"x":)" + std::string(60, '[') + std::string(60, ']') + "}",
       {{kMakeup, 5}}},
  };
  for (const ReadCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    RecordingPlugin plugin;
    auto expected = plugin.Values();
    for (const auto& [idx, value] : c.changed)
      expected[static_cast<std::size_t>(idx)] = value;
    // Bytes after the document are not read; the result points at them.
    const IByteChunk chunk = Chunk(Framed(c.text) + "after");
    plugin.ClearRecords();
    // "after" is five bytes, so the result stops five short of the chunk's end.
    EXPECT_EQ(plugin.ReadState(chunk, 0), chunk.Size() - 5);
    EXPECT_EQ(plugin.Values(), expected);
    EXPECT_TRUE(plugin.AppliedEveryParamOnRecall());
    // The preset file and host checks take what the reader reads.
    EXPECT_TRUE(plugin.IsStateDocument(chunk, 0));
  }
}

// Chunks without a readable document go to the binary reader: ReadState then gives exactly what that
// reader gives on a fresh object, values and result alike.
struct FallbackCase
{
  const char* what;
  std::string bytes;
  int startPos;
};

TEST(HostState, UnreadableChunksFallBackToTheBinaryLayout)
{
  // The same values as kOtherValues, as a binary layout placed after a document so the fallback
  // has data to read.
  const std::string twenty = Doubles({-12.3, 2, 4, 3, 6.5, 0, 0, 0, -7.5, 1, 1, -3.2, 4.7, 0, 0, 1, 2, 1, 3, 55});
  const std::vector<FallbackCase> cases = {
      {"a known name without a value", Framed(R"({"params":[{"name":"hiss"}]})") + twenty, 0},
      {"a boolean value", Framed(R"({"params":[{"name":"hiss","value":true}]})") + twenty, 0},
      {"a string value", Framed(R"({"params":[{"name":"hiss","value":"1"}]})"), 0},
      {"a name that is not a string", Framed(R"({"params":[{"name":3,"value":1}]})") + twenty, 0},
      {"an element without a name", Framed(R"({"params":[{"value":1}]})"), 0},
      {"an element that is not an object", Framed(R"({"params":[null]})"), 0},
      {"params a number", Framed(R"({"params":1})"), 0},
      {"params an object with members", Framed(R"({"params":{"name":"hiss","value":0}})"), 0},
      {"a document that is an array", Framed("[]") + twenty, 0},
      {"a comment", Framed("{\"params\":[]} // note") + twenty, 0},
      {"two values", Framed("{}{}"), 0},
      {"a NUL before the document ends", Framed(std::string("{\"params\":[]") + '\0' + "}"), 0},
      {"invalid UTF-8 in a name", Framed("{\"params\":[{\"name\":\"\xff\",\"value\":1}]}") + twenty, 0},
      {"a length of zero", Framed("", 0) + twenty, 0},
      {"a negative length", Framed(R"({"params":[]})", -1) + twenty, 0},
      {"a length past the end", Framed(R"({"params":[]})", 14), 0},
      {"a length near the int range", Framed(R"({"params":[]})", INT32_MAX), 0},
      {"an empty chunk", "", 0},
      {"fewer than four bytes", "{}", 0},
      {"exactly twenty doubles", twenty, 0},
      {"twenty doubles after a header", "abc" + twenty, 3},
      {"a start past the end", Framed(R"({"params":[]})"), 100},
      {"a start near the int range", Framed(R"({"params":[]})"), INT_MAX - 2},
      {"a negative start", Framed(R"({"params":[]})"), -7},
      {"the later of two params keys of the wrong shape",
       Framed(R"({"params":[{"name":"makeup","value":1}],"params":[{"name":"hiss"}]})") + twenty, 0},
      {"a name that is an object", Framed(R"({"params":[{"name":{"a":"hiss"},"value":1}]})"), 0},
      {"nested deeper than any state",
       Framed(R"({"params":[],"x":)" + std::string(100, '[') + std::string(100, ']') + "}") + twenty, 0},
      {"longer than any state", Framed(R"({"params":[],"x":")" + std::string(300 * 1024, 'x') + "\"}") + twenty, 0},
      {"a bomb of brackets", Framed(std::string(16 << 20, '[')), 0},
  };
  for (const FallbackCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    const IByteChunk chunk = Chunk(c.bytes);
    RecordingPlugin plugin, reference;
    plugin.ClearRecords();
    // The reference object reads the same bytes only through the binary reader, so the result and
    // every value must match it.
    EXPECT_FALSE(plugin.IsStateDocument(chunk, c.startPos));
    EXPECT_EQ(plugin.ReadState(chunk, c.startPos), reference.ReadParamsBinary(chunk, c.startPos));
    EXPECT_EQ(plugin.Values(), reference.Values());
    // Even when falling back, every parameter is applied once as a recall.
    EXPECT_TRUE(plugin.AppliedEveryParamOnRecall());
  }
}

TEST(HostState, BinaryFallbackPositionsAndValues)
{
  {
    SCOPED_TRACE("an empty chunk gives threshold 0.0 and stops there");
    RecordingPlugin plugin;
    plugin.Set(kThreshold, -20);
    plugin.Set(kRatio, 2);
    plugin.ClearRecords();
    // The empty chunk gives -1; the ratio keeps its 2 because the reader stops after the
    // threshold.
    EXPECT_EQ(plugin.ReadState(IByteChunk{}, 0), -1);
    EXPECT_EQ(plugin.Value(kThreshold), 0.0);
    EXPECT_EQ(plugin.Value(kRatio), 2);
    EXPECT_TRUE(plugin.AppliedEveryParamOnRecall());
  }
  {
    SCOPED_TRACE("twenty doubles are read in index order, constrained");
    std::vector<double> values(kOtherValues.begin(), kOtherValues.end());
    // 1.6 rounds to the ratio step 2 and 250 clamps to the Dry/Wet top of 100.
    values[kRatio] = 1.6;
    values[kDryWet] = 250;
    for (int start : {0, 5})
    {
      RecordingPlugin plugin;
      // Twenty doubles of eight bytes each: the result is the start plus 160.
      EXPECT_EQ(plugin.ReadState(Chunk(std::string(static_cast<std::size_t>(start), 'x') + Doubles(values)), start),
                start + 160);
      auto expected = kOtherValues;
      expected[kRatio] = 2;
      expected[kDryWet] = 100;
      EXPECT_EQ(plugin.Values(), expected);
    }
  }
  {
    SCOPED_TRACE("a negative start reads nothing and is returned");
    RecordingPlugin plugin;
    const auto before = plugin.Values();
    plugin.ClearRecords();
    // A negative start is handed back unchanged and nothing is read.
    EXPECT_EQ(plugin.ReadState(Chunk(Doubles({-20, 1})), -3), -3);
    EXPECT_EQ(plugin.Values(), before);
    EXPECT_TRUE(plugin.AppliedEveryParamOnRecall());
  }
  {
    SCOPED_TRACE("values stored before a fault stay unless the binary reader reaches them");
    // The boolean for "hiss" makes the document unreadable, but Dry/Wet 40 and ratio 2 are stored
    // before the reader meets it.
    const std::string text = Document({Element("Dry/Wet", "40"), Element("ratio", "2"), Element("hiss", "true")});
    RecordingPlugin plugin;
    const IByteChunk chunk = Chunk(Framed(text));
    // Whole doubles that fit in the chunk; the binary reader overwrites parameters below this
    // index with the chunk's bytes and reaches Dry/Wet only if it is covered.
    const int doubles = chunk.Size() / 8;
    ASSERT_GT(doubles, kRatio);
    ASSERT_LT(doubles, kDryWet);
    // Set to the maximum so that 0.0 afterwards shows the binary reader wrote it.
    plugin.Set(doubles, plugin.ParamAt(doubles)->Max());
    EXPECT_EQ(plugin.ReadState(chunk, 0), -1);
    EXPECT_EQ(plugin.Value(kDryWet), 40);
    EXPECT_EQ(plugin.Value(doubles), 0.0); // the first parameter the chunk had no room for
  }
}

TEST(HostState, TheDocumentOfAnyStateReadsBackAfterAFallback)
{
  // NaN and infinities in the binary layout end inside the range, so the next document is valid JSON.
  RecordingPlugin plugin;
  // Every value not a number, with makeup at +infinity and input trim at -infinity.
  std::vector<double> values(kNumParams, std::nan(""));
  values[kMakeup] = INFINITY;
  values[kInputTrim] = -INFINITY;
  plugin.ReadState(Chunk(Doubles(values)), 0);
  for (int i = 0; i < kNumParams; ++i)
  {
    const iplug::IParam& p = *plugin.ParamAt(i);
    EXPECT_TRUE(plugin.Value(i) >= p.Min() && plugin.Value(i) <= p.Max()) << kNames[i];
  }
  IByteChunk chunk;
  plugin.WriteState(chunk);
  RecordingPlugin reader;
  // The document written after those values reads back whole, so every value written was a finite
  // number.
  EXPECT_EQ(reader.ReadState(chunk, 0), chunk.Size());
  EXPECT_EQ(reader.Values(), plugin.Values());
}

TEST(JsonText, InvalidUtf8IsReplacedInsteadOfThrowing)
{
  nlohmann::json doc = nlohmann::json::object();
  doc["name"] = std::string("a\xff\xc3");
  doc["ok"] = "Dry/Wet \xc3\xa9";
  // The name's two bad bytes each become one replacement sequence, while the other string passes
  // through unchanged.
  EXPECT_EQ(tarvik::DumpJsonText(doc), "{\"name\":\"a\xef\xbf\xbd\xef\xbf\xbd\",\"ok\":\"Dry/Wet \xc3\xa9\"}");
  // Valid text comes out as the strict dump writes it.
  doc.erase("name");
  // With only valid text left, the output equals nlohmann's own dump.
  EXPECT_EQ(tarvik::DumpJsonText(doc), doc.dump());
}

#if defined(TARVIK_FLAVOUR_WIN_AAX)

// Under AAX the serialized state is the plain chunk with nothing around it, and the restore
// notification comes once whether or not the read succeeds.
TEST(HostStateFraming, AaxHandsOverTheChunkAloneAndAlwaysNotifies)
{
  RecordingPlugin writer;
  writer.Set(kMakeup, 11);
  IByteChunk chunk, plain;
  EXPECT_TRUE(writer.SerializeState(chunk));
  writer.WriteState(plain);
  EXPECT_EQ(Bytes(chunk), Bytes(plain));

  RecordingPlugin reader;
  reader.ClearRecords();
  EXPECT_EQ(reader.UnserializeState(chunk, 0), chunk.Size());
  EXPECT_EQ(reader.Value(kMakeup), 11);
  EXPECT_EQ(reader.restoreNotifications, 1);

  // Whatever ReadState returns, the host hears of the values.
  reader.ClearRecords();
  // An empty chunk reads as -1, yet the host is still notified once.
  EXPECT_EQ(reader.UnserializeState(IByteChunk{}, 0), -1);
  EXPECT_EQ(reader.restoreNotifications, 1);
}

#else

// VST3 puts a four-byte bypass value after the chunk: the flag in the first byte, zeros after.
TEST(HostStateFraming, Vst3StreamHoldsTheChunkThenTheBypassValue)
{
  RecordingPlugin writer;
  writer.Set(kMakeup, 11);
  IByteChunk plain;
  writer.WriteState(plain);
  for (bool bypassed : {false, true})
  {
    writer.SetHostBypassed(bypassed);
    IByteChunk stream;
    EXPECT_TRUE(writer.SerializeState(stream));
    const std::string bypassValue{static_cast<char>(bypassed), 0, 0, 0};
    EXPECT_EQ(Bytes(stream), Bytes(plain) + bypassValue);

    RecordingPlugin reader;
    // The reader starts with the opposite bypass, so the read must set it.
    reader.SetHostBypassed(!bypassed);
    reader.ClearRecords();
    EXPECT_EQ(reader.UnserializeState(stream, 0), stream.Size());
    EXPECT_EQ(reader.Value(kMakeup), 11);
    EXPECT_EQ(reader.HostBypassed(), bypassed);
    EXPECT_EQ(reader.restoreNotifications, 1);
    EXPECT_TRUE(reader.AppliedEveryParamOnRecall());
  }
}

TEST(HostStateFraming, Vst3BypassIsReadWhereReadStateStopped)
{
  const std::string on{1, 0, 0, 0};
  {
    SCOPED_TRACE("behind the binary layout");
    RecordingPlugin reader;
    const IByteChunk stream = Chunk(Doubles(std::vector<double>(kOtherValues.begin(), kOtherValues.end())) + on);
    // Twenty doubles, 160 bytes, plus the four bypass bytes: 164.
    EXPECT_EQ(reader.UnserializeState(stream, 0), 164);
    EXPECT_TRUE(reader.HostBypassed());
    EXPECT_EQ(reader.Values(), kOtherValues);
    EXPECT_EQ(reader.restoreNotifications, 1);
  }
  {
    SCOPED_TRACE("a stream that ends with the chunk: values restored, bypass and host left alone");
    RecordingPlugin writer, reader;
    writer.Set(kMakeup, 11);
    IByteChunk stream;
    writer.WriteState(stream);
    // Only three of the four bypass bytes follow, so the bypass cannot be read: -1, no
    // notification, though the chunk's values are kept.
    stream.PutBytes(on.data(), 3);
    EXPECT_EQ(reader.UnserializeState(stream, 0), -1);
    EXPECT_EQ(reader.Value(kMakeup), 11);
    EXPECT_FALSE(reader.HostBypassed());
    EXPECT_EQ(reader.restoreNotifications, 0);
  }
  {
    SCOPED_TRACE("a binary stream that ends early: no position to read the bypass at");
    RecordingPlugin reader;
    // Two doubles only: the binary reader ends early and gives no position to read the bypass
    // from.
    EXPECT_EQ(reader.UnserializeState(Chunk(Doubles({-20, 1}) + on), 0), -1);
    EXPECT_FALSE(reader.HostBypassed());
    EXPECT_EQ(reader.restoreNotifications, 0);
  }
}

// A host's stream over bytes in memory, which counts every byte it hands out.
class CountingStream : public Steinberg::IBStream
{
public:
  // Serves the given bytes from memory to the plug-in as a host's stream would.
  explicit CountingStream(std::string content) : bytes(std::move(content)) {}

  // No other interfaces are offered; addRef and release return 1 and never delete, since each
  // stream lives on the test's stack.
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override
  {
    *obj = nullptr;
    return Steinberg::kNoInterface;
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }
  Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes,
                                     Steinberg::int32* numBytesRead) override
  {
    // A negative request reads nothing, and a read never goes past the end; seek keeps the
    // position within the content, so the subtraction cannot wrap.
    const std::size_t n = std::min(static_cast<std::size_t>(std::max(numBytes, 0)), bytes.size() - position);
    std::memcpy(buffer, bytes.data() + position, n);
    position += n;
    // Counts bytes across every read, so bytes read again after a seek count again.
    delivered += n;
    if (numBytesRead)
      *numBytesRead = static_cast<Steinberg::int32>(n);
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API write(void*, Steinberg::int32, Steinberg::int32*) override
  {
    return Steinberg::kResultFalse;
  }
  Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode,
                                     Steinberg::int64* result) override
  {
    // Only absolute seeks within the content are accepted.
    if (mode != kIBSeekSet || pos < 0 || static_cast<std::size_t>(pos) > bytes.size())
      return Steinberg::kInvalidArgument;
    position = static_cast<std::size_t>(pos);
    if (result)
      *result = pos;
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override
  {
    *pos = static_cast<Steinberg::int64>(position);
    return Steinberg::kResultOk;
  }

  std::size_t Position() const { return position; }
  std::size_t Delivered() const { return delivered; }

private:
  std::string bytes;
  std::size_t position = 0;
  std::size_t delivered = 0;
};

// The host's stream is read no further than the longest state the plug-in reads can reach: the
// document's length, its longest text, and the bypass value. A stream of anything larger is refused
// having cost no more than that; every state the plug-in writes, and the longest one it reads, still
// reads, with the host's own bytes after it left where they stand.
TEST(HostStateFraming, Vst3StreamIsReadNoFurtherThanTheLongestStateReaches)
{
  constexpr std::size_t kLongestText = 256 * 1024;
  // The most any state can need: the four-byte length, the longest text and the four-byte bypass.
  constexpr std::size_t kLimit = 4 + kLongestText + 4;
  const std::string on{1, 0, 0, 0};
  // Bytes of the host's own after each state, which setState must leave unread.
  const std::string hostBytes(100000, 'h');

  {
    SCOPED_TRACE("16 MB of brackets");
    RecordingPlugin plugin;
    const auto before = plugin.Values();
    CountingStream bomb(std::string(16 << 20, '['));
    EXPECT_NE(plugin.setState(&bomb), Steinberg::kResultOk);
    // Refused, having been handed no more than the limit.
    EXPECT_LE(bomb.Delivered(), kLimit);
    EXPECT_EQ(plugin.Values(), before);
  }

  RecordingPlugin writer;
  for (int i = 0; i < kNumParams; ++i)
    writer.Set(i, kOtherValues[static_cast<std::size_t>(i)]);
  std::string padded = Document({Element("makeup", "9")});
  // A "pad" key with an empty string goes in before the closing brace.
  padded.insert(padded.size() - 1, ",\"pad\":\"\"");
  // The x's go between the pad's two quotes, bringing the document to exactly the longest text.
  padded.insert(padded.size() - 2, kLongestText - padded.size(), 'x');
  ASSERT_EQ(padded.size(), kLongestText);
  struct Case
  {
    const char* what;
    std::string state;
    std::array<double, kNumParams> values;
  };
  std::vector<Case> cases;
  for (bool bypassed : {false, true})
  {
    writer.SetHostBypassed(bypassed);
    IByteChunk written;
    ASSERT_TRUE(writer.SerializeState(written));
    cases.push_back(
        {bypassed ? "the plug-in's own, bypassed" : "the plug-in's own", Bytes(written), writer.Values()});
  }
  RecordingPlugin defaults;
  auto longestValues = defaults.Values();
  longestValues[kMakeup] = 9;
  // The longest document, framed and followed by the bypass on; only makeup differs from the
  // defaults.
  cases.push_back({"the longest document read", Framed(padded) + on, longestValues});
  cases.push_back(
      {"the binary layout", Doubles({kOtherValues.begin(), kOtherValues.end()}) + on, kOtherValues});

  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    RecordingPlugin reader;
    CountingStream stream(c.state + hostBytes);
    EXPECT_EQ(reader.setState(&stream), Steinberg::kResultOk);
    EXPECT_EQ(reader.Values(), c.values);
    // Bypass is expected exactly when the state ends with the four bytes of "on".
    EXPECT_EQ(reader.HostBypassed(), c.state.substr(c.state.size() - 4) == on);
    // The stream is left just past the state, with the host's bytes unread.
    EXPECT_EQ(stream.Position(), c.state.size()) << "the stream stands just past the state";
    EXPECT_LE(stream.Delivered(), kLimit);
  }
}

#endif

} // namespace
