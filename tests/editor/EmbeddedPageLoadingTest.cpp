/*
 * Tests that the embedded page decodes from base64 into a byte buffer followed by zero bytes, and
 * that the buffer's start matches an independent reference decoder. Each OnWebViewCreated call,
 * once a web view is attached, must hand the recording view the whole decoded page as text.
 * IsHttpsAddress is checked against a table of links that may and may not be opened.
 */
#include "RecordingWebView.h"

#include "EmbeddedPage.h"
#include "core/CreatePluginObject.h"
#include "core/TarvikX8VBusCompressor.h"
#include "editor/LoadEmbeddedPage.h"
#include "editor/WebAddress.h"
#include "tests/support/ReferenceBase64.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// The range constructor copies every byte, so embedded and trailing zero bytes stay in the string
// and take part in the comparison.
std::string AsText(const std::vector<uint8_t>& bytes)
{
  return std::string(bytes.begin(), bytes.end());
}

TEST(EmbeddedPageBuffer, HoldsThePageAndAtLeastOneZeroByteWhateverThePadding)
{
  struct Case
  {
    std::string_view base64;
    std::string buffer;
  };
  using namespace std::string_literals;
  // Trace for "YQ==": 4 characters give 3 bytes, 'a' followed by two zero bytes, since each '='
  // becomes one zero byte.
  const Case cases[] = {
      {"YWJj", "abc\0"s},        // no padding: length x 3 / 4 leaves no room for the end, one byte more
      {"YWI=", "ab\0"s},         // one '=': one zero byte
      {"YQ==", "a\0\0"s},        // two '=': two zero bytes
      {"", "\0"s},               // nothing: the empty text
      {"YWJjZGVm", "abcdef\0"s}, // longer, no padding
  };
  for (const Case& c : cases)
    EXPECT_EQ(AsText(tarvik::DecodeEmbeddedPage(c.base64)), c.buffer) << c.base64;
}

TEST(EmbeddedPageBuffer, TheEmbeddedPageDecodesWholeAndEndsInTheZeroBytesOfItsPadding)
{
  const std::string_view text = tarvik::EmbeddedPageBase64();
  // Counts the trailing '=': for a text of 8 characters ending "==", find_last_not_of gives 5, so
  // the padding is 8 - 6 = 2.
  const std::size_t padding = text.size() - (text.find_last_not_of('=') + 1);
  const std::string page = tarvik::test::DecodeBase64Reference(text);
  ASSERT_EQ(page.size(), text.size() / 4 * 3 - padding);

  const std::vector<uint8_t> buffer = tarvik::DecodeEmbeddedPage(text);
  // The same rule as the cases above: one zero byte per '=', or a single one when there is no
  // padding.
  const std::size_t zeros = padding == 0 ? 1 : padding;
  ASSERT_EQ(buffer.size(), page.size() + zeros);
  EXPECT_EQ(AsText(buffer).substr(0, page.size()), page);
  EXPECT_EQ(AsText(buffer).substr(page.size()), std::string(zeros, '\0'));
}

TEST(EmbeddedPageLoading, EveryRunHandsTheWholePageToTheWebViewAsText)
{
  std::unique_ptr<TarvikX8VBusCompressor> plugin{CreatePluginObject({})};
  ASSERT_TRUE(plugin->HasEditorInitFunc());
  plugin->OnWebViewCreated(); // no web view yet: nothing to show it in, nothing happens

  RecordingWebView view;
  plugin->AttachWebView(&view);
  plugin->OnWebViewCreated();
  plugin->OnWebViewCreated();
  const std::string page = tarvik::test::DecodeBase64Reference(tarvik::EmbeddedPageBase64());
  // Two calls with a view attached give two recorded pages; neither call sends any script.
  ASSERT_EQ(view.pages.size(), 2u);
  EXPECT_EQ(view.pages[0].size(), page.size());
  EXPECT_EQ(view.pages[0], page);
  EXPECT_EQ(view.pages[1], page);
  EXPECT_TRUE(view.scripts.empty());
}

TEST(LinkAddresses, OnlyAnHttpsAddressWithAHostGoesToTheBrowser)
{
  struct Case
  {
    std::string_view url;
    bool opens;
  };
  // Upper-case schemes and non-ASCII host bytes pass. Other schemes, a missing host, a leading
  // space, and an embedded space, quote, backslash or newline are refused.
  const Case cases[] = {
      {"https://example.com/", true},
      {"https://example.com/path?q=1#top", true},
      {"HTTPS://Example.com", true},
      {"https://ex\xc3\xa4mple.com/", true},
      {"http://example.com/", false},
      {"file:///C:/Windows/System32/calc.exe", false},
      {"file://server/share/x.exe", false},
      {"C:\\Windows\\System32\\calc.exe", false},
      {"javascript:alert(1)", false},
      {"mailto:someone@example.com", false},
      {"about:blank", false},
      {"https://", false},
      {"https:///etc/passwd", false},
      {"https:example.com", false},
      {" https://example.com", false},
      {"https://example.com/ -flag", false},
      {"https://example.com/\"quoted\"", false},
      {"https://example.com\\..\\x.exe", false},
      {"https://example.com/\n", false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tarvik::IsHttpsAddress(c.url), c.opens) << c.url;
}

} // namespace
