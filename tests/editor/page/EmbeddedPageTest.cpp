#include "EmbeddedPage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
int Base64Digit(char c)
{
  if (c >= 'A' && c <= 'Z')
    return c - 'A';
  if (c >= 'a' && c <= 'z')
    return c - 'a' + 26;
  if (c >= '0' && c <= '9')
    return c - '0' + 52;
  if (c == '+')
    return 62;
  if (c == '/')
    return 63;
  return -1;
}

std::string DecodeAll(std::string_view text)
{
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (char c : text)
  {
    const int d = Base64Digit(c);
    if (d < 0)
      break;
    bits = (bits << 6) | static_cast<unsigned>(d);
    count += 6;
    if (count >= 8)
    {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xFFu));
    }
  }
  return out;
}
} // namespace

TEST(EmbeddedPage, IsOneZeroTerminatedBase64TextWhoseSizeMatchesItsContent)
{
  const std::string_view text = tarvik::EmbeddedPageBase64();
  ASSERT_GT(text.size(), 0u);
  EXPECT_EQ(std::strlen(text.data()), text.size());
  EXPECT_EQ(text.size() % 4, 0u);

  const std::size_t padding = text.find('=') == std::string_view::npos ? 0 : text.size() - text.find('=');
  EXPECT_LE(padding, 2u);
  for (std::size_t i = 0; i < text.size() - padding; ++i)
    ASSERT_GE(Base64Digit(text[i]), 0) << "at " << i;
  for (std::size_t i = text.size() - padding; i < text.size(); ++i)
    EXPECT_EQ(text[i], '=');
}

TEST(EmbeddedPage, DecodesToTheWholeDocument)
{
  const std::string_view text = tarvik::EmbeddedPageBase64();
  const std::string page = DecodeAll(text);
  const std::size_t padding = text.size() - text.find_last_not_of('=') - 1;
  EXPECT_EQ(page.size(), text.size() / 4 * 3 - padding);
  EXPECT_EQ(page.rfind("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\"", 0), 0u);
  EXPECT_NE(page.find("</html>"), std::string::npos);
  EXPECT_EQ(page.find('\0'), std::string::npos);
}
