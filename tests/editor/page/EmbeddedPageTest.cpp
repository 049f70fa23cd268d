/*
 * Checks the embedded page's Base64 text on its own. The text must be one zero-terminated string
 * whose reported size matches its length, a multiple of four long, made of Base64 digits with at
 * most two '=' signs at the end. The reference decoder must turn it into a whole HTML 4.0
 * Transitional document that contains no zero byte.
 */
#include "EmbeddedPage.h"
#include "tests/support/ReferenceBase64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(EmbeddedPage, IsOneZeroTerminatedBase64TextWhoseSizeMatchesItsContent)
{
  const std::string_view text = tarvik::EmbeddedPageBase64();
  ASSERT_GT(text.size(), 0u);
  EXPECT_EQ(std::strlen(text.data()), text.size());
  EXPECT_EQ(text.size() % 4, 0u);

  // Padding is counted from the first '=' to the end, so an '=' in the middle makes the count too
  // large or leaves non-digits for the loops to catch.
  const std::size_t padding = text.find('=') == std::string_view::npos ? 0 : text.size() - text.find('=');
  EXPECT_LE(padding, 2u);
  for (std::size_t i = 0; i < text.size() - padding; ++i)
    ASSERT_TRUE(tarvik::test::IsBase64Digit(text[i])) << "at " << i;
  for (std::size_t i = text.size() - padding; i < text.size(); ++i)
    EXPECT_EQ(text[i], '=');
}

TEST(EmbeddedPage, DecodesToTheWholeDocument)
{
  const std::string_view text = tarvik::EmbeddedPageBase64();
  const std::string page = tarvik::test::DecodeBase64Reference(text);
  const std::size_t padding = text.size() - text.find_last_not_of('=') - 1;
  // Each four characters carry three bytes less the padding. For example, 8 characters ending in
  // one '=' decode to 5 bytes.
  EXPECT_EQ(page.size(), text.size() / 4 * 3 - padding);
  EXPECT_EQ(page.rfind("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\" "
                       "\"http://www.w3.org/TR/REC-html40/loose.dtd\">",
                       0),
            0u);
  EXPECT_NE(page.find("</html>"), std::string::npos);
  EXPECT_EQ(page.find('\0'), std::string::npos);
}
