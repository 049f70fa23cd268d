/*
 * Parses channel I/O text word by word: each word splits at its first '-', each side at '.', and
 * each piece is read as a count. A failing piece drops only its word; ParseChannelIO then sums
 * each side's buses.
 */
#include "platform/iplug/ChannelIO.h"

#include <numeric>
#include <optional>
#include <string_view>

namespace iplug
{

namespace
{

bool IsSpace(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::optional<int> ParseCount(std::string_view digits)
{
  // At most three digits, so a count stays at or below 999 and cannot overflow int.
  if (digits.empty() || digits.size() > 3)
    return std::nullopt;
  int count = 0;
  for (char c : digits)
  {
    if (c < '0' || c > '9')
      return std::nullopt;
    count = count * 10 + (c - '0');
  }
  return count;
}

// One side of a configuration: "0" is no bus; otherwise every bus has at least one channel.
std::optional<std::vector<int>> ParseBuses(std::string_view side)
{
  // Only a whole side of "0" means no bus; a zero bus such as in "2.0" or "00" is rejected below.
  if (side == "0")
    return std::vector<int>{};
  std::vector<int> buses;
  while (true)
  {
    const auto dot = side.find('.');
    const std::optional<int> count = ParseCount(side.substr(0, dot));
    // An empty piece fails here too, so "2." or ".1" rejects the side, while "2.1" gives buses {2,
    // 1}.
    if (!count || *count == 0)
      return std::nullopt;
    buses.push_back(*count);
    if (dot == std::string_view::npos)
      return buses;
    side.remove_prefix(dot + 1);
  }
}

std::optional<IOConfig> ParseConfig(std::string_view word)
{
  const auto dash = word.find('-');
  // Only the first '-' splits: in "1-2-3" the output side "2-3" fails to parse and the word is
  // dropped.
  if (dash == std::string_view::npos)
    return std::nullopt;
  auto inputs = ParseBuses(word.substr(0, dash));
  auto outputs = ParseBuses(word.substr(dash + 1));
  if (!inputs || !outputs)
    return std::nullopt;
  return IOConfig{std::move(*inputs), std::move(*outputs)};
}

} // namespace

int IOConfig::NInputChannels() const
{
  return std::accumulate(inputBuses.begin(), inputBuses.end(), 0);
}

int IOConfig::NOutputChannels() const
{
  return std::accumulate(outputBuses.begin(), outputBuses.end(), 0);
}

std::vector<IOConfig> ParseChannelIOConfigs(const char* text)
{
  std::vector<IOConfig> configs;
  // A null text parses as empty and gives no configurations.
  std::string_view rest(text ? text : "");
  while (!rest.empty())
  {
    std::size_t start = 0;
    while (start < rest.size() && IsSpace(rest[start]))
      ++start;
    std::size_t end = start;
    while (end < rest.size() && !IsSpace(rest[end]))
      ++end;
    if (end > start)
    {
      if (auto config = ParseConfig(rest.substr(start, end - start)))
        configs.push_back(std::move(*config));
    }
    // Trailing white space yields no token, and removing it ends the loop.
    rest.remove_prefix(end);
  }
  return configs;
}

std::vector<ChannelIO> ParseChannelIO(const char* text)
{
  std::vector<ChannelIO> totals;
  for (const IOConfig& config : ParseChannelIOConfigs(text))
    totals.push_back({config.NInputChannels(), config.NOutputChannels()});
  return totals;
}

} // namespace iplug
