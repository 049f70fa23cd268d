#pragma once

// Readable parameters in test names and failure messages, instead of "72-byte object <...>".
// Give the case type a PrintTo beside it, then name the instances after what it prints:
//   void PrintTo(const DesignCase& c, std::ostream* os)
//   {
//     tarvik::test::PrintFields(*os, "order", c.order, "cutoff", c.cutoffHz);
//   }
//   INSTANTIATE_TEST_SUITE_P(Orders, Design, testing::ValuesIn(kCases), tarvik::test::PrintedName());
// The test is then called e.g. Orders/Design.Response/order3_cutoff1000.

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <string_view>

namespace tarvik::test
{

// Writes name=value pairs separated by spaces.
inline void PrintFields(std::ostream&) {}

template <typename Value, typename... Rest>
void PrintFields(std::ostream& os, const char* name, const Value& value, const Rest&... rest)
{
  os << name << '=' << value;
  if constexpr (sizeof...(rest) > 0)
  {
    os << ' ';
    PrintFields(os, rest...);
  }
}

// text as a test-name part: letters and digits stay, '.' becomes 'p' and '-' 'm' (so 0.5 reads 0p5
// and -3 reads m3), '=' goes, and every other run of characters becomes one '_'.
inline std::string TestNameOf(std::string_view text)
{
  std::string name;
  bool gap = false;
  for (const char c : text)
  {
    const auto u = static_cast<unsigned char>(c);
    char out = 0;
    if (std::isalnum(u))
      out = c;
    else if (c == '.')
      out = 'p';
    else if (c == '-')
      out = 'm';
    else if (c == '=')
      continue;
    if (out == 0)
    {
      gap = !name.empty();
      continue;
    }
    if (gap)
      name += '_';
    gap = false;
    name += out;
  }
  return name.empty() ? std::string("case") : name;
}

// Name generator for INSTANTIATE_TEST_SUITE_P: the parameter as PrintTo writes it, made a valid name.
struct PrintedName
{
  template <typename Param> std::string operator()(const testing::TestParamInfo<Param>& info) const
  {
    return TestNameOf(testing::PrintToString(info.param));
  }
};

} // namespace tarvik::test
