/*
 * Table-driven tests of the page message dispatcher. Each JSON text from the page goes to
 * DispatchPageMessage along with a recording editor, and the ordered list of delegate calls that
 * results is compared with the table's expectation, where an empty list means the message must be
 * ignored. The same table runs a second time under a decimal-comma locale, to show that number
 * parsing does not follow the process locale. Further tests check that only the given length of
 * text is read, and cover the Base64 decoder and the buffer-size rule that the tagged-message
 * cases depend on.
 */
#include "DecimalCommaLocale.h"

#include "core/Flavour.h"
#include "editor/Base64Decode.h"
#include "editor/PageMessageDispatch.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

// Picks the expected calls for the context-menu cases, which only the macOS build forwards.
constexpr bool kMac = tarvik::kPlatform == tarvik::Platform::kMacOS;

std::string Number(double v)
{
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  return std::string(text, end);
}

// An editor that records every entry the dispatcher calls, in order.
class RecordingEditor : public iplug::WebViewEditorDelegate
{
public:
  // Each delegate call appends one line of text, so a single vector comparison checks both the
  // order and the arguments.
  std::vector<std::string> calls;

  void SetParameterFromPage(int paramIdx, double normalized) override
  {
    calls.push_back("set " + std::to_string(paramIdx) + " " + Number(normalized));
  }
  void BeginParameterGestureFromPage(int paramIdx) override { calls.push_back("begin " + std::to_string(paramIdx)); }
  void EndParameterGestureFromPage(int paramIdx) override { calls.push_back("end " + std::to_string(paramIdx)); }
  // Records every byte up to dataSize, including the zero fill after the decoded bytes. This is
  // how the table sees the whole buffer of length x 3 / 4.
  void SendTaggedMessageFromPage(int msgTag, int ctrlTag, int dataSize, const void* data) override
  {
    std::string call = "tagged " + std::to_string(msgTag) + " " + std::to_string(ctrlTag) + " size " +
                       std::to_string(dataSize) + " [";
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (int i = 0; i < dataSize; ++i)
      call += (i ? " " : "") + std::to_string(bytes[i]);
    calls.push_back(call + "]");
  }
  // The offset is recorded too; every MIDI message from the page is expected at offset 0.
  void SendMidiFromPage(const iplug::IMidiMsg& msg) override
  {
    calls.push_back("midi " + std::to_string(msg.offset) + " " + std::to_string(msg.status) + " " +
                    std::to_string(msg.data1) + " " + std::to_string(msg.data2));
  }
  bool HandleKeyDown(const iplug::IKeyPress& key) override { return Key("keydown", key); }
  bool HandleKeyUp(const iplug::IKeyPress& key) override { return Key("keyup", key); }
  void RequestContextMenuFromPage(int paramIdx, float x, float y, float dpr) override
  {
    calls.push_back("menu " + std::to_string(paramIdx) + " " + Number(x) + " " + Number(y) + " " + Number(dpr));
  }
  void OnWebContentLoaded() override { calls.push_back("ready"); }

private:
  // Returns false, declining every key. Modifier flags appear only when set, in the order S, C, A.
  bool Key(const char* what, const iplug::IKeyPress& key)
  {
    calls.push_back(std::string(what) + " " + std::to_string(key.vk) + " '" + key.utf8 + "'" +
                    (key.shift ? " S" : "") + (key.ctrl ? " C" : "") + (key.alt ? " A" : ""));
    return false;
  }
};

struct Case
{
  const char* message;
  std::vector<std::string> calls; // what the editor is asked to do; empty: the message is ignored
};

std::vector<Case> MessageTable()
{
  // The empty expectation: the dispatcher must call nothing.
  const std::vector<std::string> none;
  // paramIdx must be a whole number within 0..19: 2.0 is accepted, while -1, 20, 2^32 + 3 and
  // 1e300 are ignored. Tagged data fills a buffer of length x 3 / 4, so "YWI=" gives size 3 with a
  // zero third byte, and the 8-character "YW*jZA==" gives size 6 but stops decoding at '*'.
  // Out-of-range MIDI bytes, missing fields and wrongly typed fields are each ignored.
  return {
      // Parameter changes and gestures.
      {R"({"msg":"SPVFUI","paramIdx":3,"value":0.25})", {"set 3 0.25"}},
      {R"({"msg":"SPVFUI","paramIdx":19,"value":1})", {"set 19 1"}},
      {R"({"msg":"SPVFUI","paramIdx":0,"value":1.5})", {"set 0 1.5"}}, // the framework clamps
      {R"({"value":0.5,"paramIdx":2.0,"msg":"SPVFUI","extra":[1,2]})", {"set 2 0.5"}},
      {R"({"msg":"SPVFUI","paramIdx":"3","value":0.5})", none},
      {R"({"msg":"SPVFUI","paramIdx":20,"value":0.5})", none},
      {R"({"msg":"SPVFUI","paramIdx":-1,"value":0.5})", none},
      {R"({"msg":"SPVFUI","paramIdx":4294967299,"value":0.5})", none}, // 2^32 + 3 must not wrap to 3
      {R"({"msg":"SPVFUI","paramIdx":1e300,"value":0.5})", none},
      {R"({"msg":"SPVFUI","paramIdx":3})", none},
      {R"({"msg":"SPVFUI","paramIdx":3,"value":"0.5"})", none},
      {R"({"msg":"SPVFUI","paramIdx":3,"value":1e999})", none},
      {R"({"msg":"SPVFUI","paramIdx":3,"value":null})", none},
      {R"({"msg":"BPCFUI","paramIdx":0})", {"begin 0"}},
      {R"({"msg":"EPCFUI","paramIdx":19})", {"end 19"}},
      {R"({"msg":"BPCFUI","paramIdx":20})", none},
      {R"({"msg":"EPCFUI"})", none},

      // Tagged messages: the receiver gets the whole length x 3 / 4 buffer.
      {R"({"msg":"SAMFUI","msgTag":101,"ctrlTag":-1,"data":"YWJj"})", {"tagged 101 -1 size 3 [97 98 99]"}},
      {R"({"msg":"SAMFUI","msgTag":102,"ctrlTag":-1,"data":"YWI="})", {"tagged 102 -1 size 3 [97 98 0]"}},
      {R"({"msg":"SAMFUI","msgTag":102,"ctrlTag":-1,"data":"YQ=="})", {"tagged 102 -1 size 3 [97 0 0]"}},
      {R"({"msg":"SAMFUI","msgTag":102,"ctrlTag":-1,"data":""})", {"tagged 102 -1 size 0 []"}},
      {R"({"msg":"SAMFUI","msgTag":999,"ctrlTag":7,"data":"YWJjZA"})", {"tagged 999 7 size 4 [97 98 99 100]"}},
      {R"({"msg":"SAMFUI","msgTag":-99,"ctrlTag":-1,"data":"YW*jZA=="})", {"tagged -99 -1 size 6 [97 0 0 0 0 0]"}},
      {R"({"msg":"SAMFUI","msgTag":2147483647,"ctrlTag":-2147483648,"data":"AA=="})",
       {"tagged 2147483647 -2147483648 size 3 [0 0 0]"}},
      {R"({"msg":"SAMFUI","msgTag":100,"ctrlTag":-1})", none},
      {R"({"msg":"SAMFUI","msgTag":100,"ctrlTag":-1,"data":5})", none},
      {R"({"msg":"SAMFUI","msgTag":100,"ctrlTag":-1,"data":null})", none},
      {R"({"msg":"SAMFUI","ctrlTag":-1,"data":"YWJj"})", none},
      {R"({"msg":"SAMFUI","msgTag":"100","ctrlTag":-1,"data":"YWJj"})", none},
      {R"({"msg":"SAMFUI","msgTag":2147483648,"ctrlTag":-1,"data":"YWJj"})", none},
      {R"({"msg":"SAMFUI","msgTag":100,"ctrlTag":-2147483649,"data":"YWJj"})", none},

      // MIDI from the page.
      {R"({"msg":"SMMFUI","statusByte":144,"dataByte1":60,"dataByte2":127})", {"midi 0 144 60 127"}},
      {R"({"msg":"SMMFUI","statusByte":400,"dataByte1":60,"dataByte2":127})", none},
      {R"({"msg":"SMMFUI","statusByte":144,"dataByte1":-1,"dataByte2":127})", none},
      {R"({"msg":"SMMFUI","statusByte":144,"dataByte1":60})", none},

      // Keys: the page's code must name a key.
      {R"({"msg":"SKPFUI","keyCode":32,"utf8":" ","S":false,"C":true,"A":false,"isUp":false})",
       {"keydown 32 ' ' C"}},
      {R"({"msg":"SKPFUI","keyCode":65,"utf8":"a","S":true,"C":false,"A":true,"isUp":true})",
       {"keyup 65 'a' S A"}},
      {R"({"msg":"SKPFUI","keyCode":16,"utf8":"Shift","S":true,"C":false,"A":false,"isUp":false})",
       {"keydown 16 'Shift' S"}},
      {R"({"msg":"SKPFUI","keyCode":7,"utf8":"","S":false,"C":false,"A":false,"isUp":false})", none},
      {R"({"msg":"SKPFUI","keyCode":300,"utf8":"","S":false,"C":false,"A":false,"isUp":false})", none},
      {R"({"msg":"SKPFUI","keyCode":4294967328,"utf8":" ","S":false,"C":false,"A":false,"isUp":false})", none},
      {R"({"msg":"SKPFUI","keyCode":32,"utf8":" ","S":0,"C":false,"A":false,"isUp":false})", none},
      {R"({"msg":"SKPFUI","keyCode":32,"utf8":" ","S":false,"C":false,"A":false})", none},
      {R"({"msg":"SKPFUI","keyCode":32,"utf8":32,"S":false,"C":false,"A":false,"isUp":false})", none},

      // Context menus of the host exist in the macOS build only.
      {R"({"msg":"CTXMFUI","paramIdx":2,"x":10.5,"y":20.25,"dpr":2,"ctrlTag":-1})",
       kMac ? std::vector<std::string>{"menu 2 10.5 20.25 2"} : none},
      {R"({"msg":"CTXMFUI","paramIdx":-1,"x":0,"y":0,"dpr":1})",
       kMac ? std::vector<std::string>{"menu -1 0 0 1"} : none},
      {R"({"msg":"CTXMFUI","paramIdx":20,"x":0,"y":0,"dpr":1})", none},
      {R"({"msg":"CTXMFUI","paramIdx":2,"x":1e39,"y":0,"dpr":1})", none},
      {R"({"msg":"CTXMFUI","paramIdx":2,"x":0,"dpr":1})", none},

      // The page-ready report.
      {R"({"msg":"JSREADY"})", {"ready"}},
      {R"({"msg":"JSREADY","from":"injected"})", {"ready"}},

      // Not a message at all.
      {"", none},
      {"SPVFUI", none},
      {R"({"msg":"JSREADY")", none},
      {R"({"msg":"JSREADY"} trailing)", none},
      {R"("kp32")", none},
      {"[1,2]", none},
      {"null", none},
      {"42", none},
      {R"({"paramIdx":3,"value":0.5})", none},
      {R"({"msg":5})", none},
      {R"({"msg":"spvfui","paramIdx":3,"value":0.5})", none},
      {R"({"msg":"SSMFUI","data":"AA=="})", none},
      {"{\"msg\":\"SPVFUI\",\"paramIdx\":3,\"value\":0.5,\"x\":\"\xff\"}", none}, // not UTF-8
  };
}

// Each case gets a new editor so calls cannot carry over between messages, and a failure prints
// the message text.
void ExpectTable()
{
  for (const Case& c : MessageTable())
  {
    RecordingEditor editor;
    tarvik::DispatchPageMessage(editor, c.message);
    EXPECT_EQ(editor.calls, c.calls) << c.message;
  }
}

TEST(PageMessageDispatch, EachKindCallsItsEntryAndEveryMalformedMessageNothing)
{
  ExpectTable();
}

// The whole table must pass unchanged while the locale uses a decimal comma, so values such as
// 0.25 and 10.5 are still read with '.'.
TEST(PageMessageDispatch, ReadsNumbersAlikeUnderADecimalCommaLocale)
{
  DecimalCommaLocale locale;
  TARVIK_REQUIRE_DECIMAL_COMMA(locale);
  ExpectTable();
}

// The buffer holds two reports back to back. The first 16 characters end just before the closing
// brace and are ignored. The first 17 are exactly one report, so one "ready" is recorded and the
// text beyond the view is never read.
TEST(PageMessageDispatch, TextIsReadOnlyUpToItsGivenLength)
{
  RecordingEditor editor;
  const std::string buffer = R"({"msg":"JSREADY"}{"msg":"JSREADY"})";
  tarvik::DispatchPageMessage(editor, std::string_view(buffer).substr(0, 16));
  tarvik::DispatchPageMessage(editor, std::string_view(buffer).substr(0, 17));
  EXPECT_EQ(editor.calls, std::vector<std::string>{"ready"});
}

// Each buffer is pre-filled with 0xEE so that untouched bytes show. Only whole bytes are written,
// decoding stops at the first character outside the alphabet (a space, '=' or the end), nothing is
// written past capacity, and a capacity of zero or less writes nothing.
TEST(DecodeBase64, StopsAtTheFirstCharacterOutsideTheAlphabetOrAtCapacity)
{
  struct DecodeCase
  {
    const char* text;
    std::ptrdiff_t capacity;
    std::vector<uint8_t> expected; // the whole buffer afterwards, pre-filled with 0xEE
  };
  const std::vector<DecodeCase> cases = {
      {"TWFu", 3, {'M', 'a', 'n'}},
      {"TWFu", 2, {'M', 'a'}},
      {"TWFu", 0, {0xEE}},
      {"TWFu", -1, {0xEE}},
      {"TWE=", 3, {'M', 'a', 0xEE}},
      {"TW", 3, {'M', 0xEE, 0xEE}},
      {"T", 3, {0xEE, 0xEE, 0xEE}},
      {"TW Fu", 3, {'M', 0xEE, 0xEE}},
      {"+/+/", 3, {0xFB, 0xFF, 0xBF}},
      {"", 2, {0xEE, 0xEE}},
  };
  for (const DecodeCase& c : cases)
  {
    // The buffer is sized from the expectation, so it can be larger than the capacity passed in,
    // as in the 0 and -1 cases.
    std::vector<uint8_t> buffer(c.expected.size(), 0xEE);
    tarvik::DecodeBase64(c.text, buffer.data(), c.capacity);
    EXPECT_EQ(buffer, c.expected) << c.text << " capacity " << c.capacity;
  }
}

// The rule is floor(length x 3 / 4): 1 gives 0, 2 gives 1, 7 gives 5. Padding is not subtracted,
// which is why the tagged cases show zero-filled trailing bytes.
TEST(DecodeBase64, BufferSizeIsThreeQuartersOfTheTextLength)
{
  for (std::size_t length : {0u, 1u, 2u, 3u, 4u, 7u, 8u, 1822420u})
    EXPECT_EQ(tarvik::DecodedBufferSize(length), length * 3 / 4) << length;
}

} // namespace
