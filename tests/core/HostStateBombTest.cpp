// A host or a preset file can hand the state reader anything up to many megabytes. Whatever it is, reading
// or refusing it costs no more allocations than reading the state the plug-in writes itself: nothing of
// the input is built up in memory.
#include "core/TarvikX8VBusCompressor.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{

iplug::IByteChunk Framed(const std::string& text)
{
  iplug::IByteChunk chunk;
  const auto length = static_cast<uint32_t>(text.size());
  const uint8_t bytes[4] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                            static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
  chunk.PutBytes(bytes, 4);
  chunk.PutBytes(text.data(), static_cast<int>(text.size()));
  return chunk;
}

std::string Repeated(const std::string& piece, std::size_t bytes)
{
  std::string text;
  text.reserve(bytes + piece.size());
  while (text.size() < bytes)
    text += piece;
  return text;
}

TEST(HostStateBomb, RefusingAnyInputCostsNoMoreThanReadingTheStateThePluginWrites)
{
  TarvikX8VBusCompressor plugin{iplug::InstanceInfo{}};
  iplug::IByteChunk own;
  plugin.WriteState(own);
  long ownAllocations = 0;
  {
    tarvik::test::AllocationCount count;
    ASSERT_EQ(plugin.ReadState(own, 0), own.Size());
    ASSERT_TRUE(plugin.IsStateDocument(own, 0));
    ownAllocations = count.Allocations();
  }

  constexpr std::size_t kMegabyte = 1 << 20;
  struct Case
  {
    const char* what;
    iplug::IByteChunk chunk;
  };
  const Case cases[] = {
      {"16 MB of brackets", Framed(std::string(16 * kMegabyte, '['))},
      {"16 MB of nested objects", Framed(Repeated(R"({"a":)", 16 * kMegabyte))},
      {"brackets just short of any size bound", Framed(std::string(255 * 1024, '['))},
      {"a flat array of numbers", Framed("[" + Repeated("0,", 250 * 1024) + "0]")},
      {"elements without end",
       Framed(R"({"params":[)" + Repeated(R"({"name":"x","value":[[[[1]]]]},)", 250 * 1024) + "0]}")},
      {"a whole document of 16 MB",
       Framed(R"({"params":[],"x":")" + std::string(16 * kMegabyte, 'x') + "\"}")},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    tarvik::test::AllocationCount count;
    EXPECT_FALSE(plugin.IsStateDocument(c.chunk, 0));
    plugin.ReadState(c.chunk, 0);
    EXPECT_LE(count.Allocations(), ownAllocations);
  }
}

} // namespace
