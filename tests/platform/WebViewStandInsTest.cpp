// The stand-ins' own behaviour where the editor relies on it: the strict text conversions of the Windows
// hand-over and the system JSON writer's refusal of bare values.
#include "platform/webview/WKWebView.h"
#include "platform/win32/Win32.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{

TEST(Win32TextConversion, ValidTextRoundTripsAndAnythingElseFails)
{
  using namespace std::string_literals;
  struct Case
  {
    std::string utf8;
    std::optional<std::u16string> utf16;
  };
  const Case cases[] = {
      {"", u""},
      {"kp32", u"kp32"},
      {"caf\xc3\xa9", u"caf\u00e9"},
      {"\xe2\x82\xac", u"\u20ac"},
      {"\xf0\x9f\x8e\x9b", u"\U0001F39B"}, // beyond the basic plane: a surrogate pair
      {"a\0b"s, u"a\0b"s},
      {"\xff", std::nullopt},
      {"\xc3", std::nullopt},             // cut short
      {"\xc0\xaf", std::nullopt},         // overlong '/'
      {"\xed\xa0\x80", std::nullopt},     // a surrogate written as UTF-8
      {"\xf4\x90\x80\x80", std::nullopt}, // past the last code point
      {"\xe2\x28\xa1", std::nullopt},     // a continuation byte missing
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(win32::MultiByteToWideChar(c.utf8), c.utf16) << c.utf8;
    if (c.utf16)
    {
      EXPECT_EQ(win32::WideCharToMultiByte(*c.utf16), c.utf8) << c.utf8;
    }
  }
  EXPECT_EQ(win32::WideCharToMultiByte(u"\xd800"), std::nullopt);        // a lone high surrogate
  EXPECT_EQ(win32::WideCharToMultiByte(u"x\xdc00y"), std::nullopt);      // a lone low surrogate
  EXPECT_EQ(win32::WideCharToMultiByte(u"\xd800\x0041"), std::nullopt);  // a high one not followed by a low one
}

TEST(WebKitJsonWriter, WritesObjectsAndArraysPrettyAndRefusesBareValues)
{
  const auto message = nlohmann::json::parse(R"({"msg":"SPVFUI","paramIdx":3,"value":0.5,"list":[1,{}]})");
  const std::optional<std::string> text = wk::JSONSerializationPrettyPrinted(message);
  ASSERT_TRUE(text);
  EXPECT_EQ(nlohmann::json::parse(*text), message);
  EXPECT_NE(text->find("\"msg\" : \"SPVFUI\""), std::string::npos);
  for (const char* bare : {R"("kp32")", "42", "true", "null"})
    EXPECT_EQ(wk::JSONSerializationPrettyPrinted(nlohmann::json::parse(bare)), std::nullopt) << bare;
}

} // namespace
