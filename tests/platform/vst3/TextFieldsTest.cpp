#include "platform/vst3/TextFields.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using Steinberg::char16;
using Steinberg::char8;

TEST(TextFields, CopiesCutsAtCharacterBoundariesAndZeroFills)
{
  struct Case
  {
    const char8* source;
    std::string expected;
  };
  // An 8-byte field keeps at most 7 bytes of text.
  const Case cases[] = {
      {"Tarvik", "Tarvik"},
      {"1234567", "1234567"},
      {"12345678", "1234567"},
      {nullptr, ""},
      {"", ""},
      // "abcde" then U+00E9 (2 bytes) fits exactly; one more byte would cut the next character.
      {"abcde\xC3\xA9", "abcde\xC3\xA9"},
      {"abcdef\xC3\xA9", "abcdef"},
      // U+20AC (3 bytes) that would be cut after its first or second byte is left out whole.
      {"abcde\xE2\x82\xAC", "abcde"},
      {"abcd\xE2\x82\xAC", "abcd\xE2\x82\xAC"},
  };
  for (const Case& c : cases)
  {
    char8 field[8];
    std::fill(std::begin(field), std::end(field), 'x');
    Steinberg::CopyText(field, c.source);
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(std::string(field), c.expected);
    for (std::size_t i = c.expected.size(); i < sizeof(field); ++i)
    {
      EXPECT_EQ(field[i], 0) << "byte " << i;
    }
  }
}

TEST(TextFields, ConvertsUtf8ToUtf16WithinTheField)
{
  struct Case
  {
    std::string source;
    std::u16string expected;
  };
  // A 6-unit field keeps at most 5 units of text.
  const Case cases[] = {
      {"VST 3", u"VST 3"},
      {"VST 3.7.12", u"VST 3"},
      {"caf\xC3\xA9", u"caf\u00E9"},
      {"\xE2\x82\xAC"
       "1",
       u"\u20AC"
       "1"},
      // U+1F3B5 needs a surrogate pair; it fits at units 3 and 4 ...
      {"abc\xF0\x9F\x8E\xB5", u"abc\U0001F3B5"},
      // ... but not at units 4 and 5, and half a pair is never written.
      {"abcd\xF0\x9F\x8E\xB5", u"abcd"},
      // Malformed input: a lone continuation byte, a cut sequence, an overlong form, a surrogate.
      {"a\x80z", u"a\uFFFDz"},
      {"a\xE2\x82", u"a\uFFFD"},
      {"\xC0\xAF", u"\uFFFD"},
      {"\xED\xA0\x80", u"\uFFFD"},
  };
  for (const Case& c : cases)
  {
    char16 field[6];
    std::fill(std::begin(field), std::end(field), u'x');
    Steinberg::CopyTextAsUtf16(field, 6, c.source.c_str(), c.source.size() + 1);
    SCOPED_TRACE(c.source);
    EXPECT_EQ(std::u16string(field), c.expected);
    for (std::size_t i = c.expected.size(); i < 6; ++i)
    {
      EXPECT_EQ(field[i], 0) << "unit " << i;
    }
  }
}

TEST(TextFields, Utf16ConversionReadsNoFurtherThanTheSourceField)
{
  // A full source field without a terminating zero, followed by bytes that must not be read.
  const char8 memory[8] = {'a', 'b', 'c', 'd', 'X', 'X', 'X', 0};
  char16 field[8];
  Steinberg::CopyTextAsUtf16(field, 8, memory, 4);
  EXPECT_EQ(std::u16string(field), u"abcd");
}
} // namespace
