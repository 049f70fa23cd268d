// ReadState on arbitrary chunks. The first input byte picks the start position (-1 to 7), the rest is
// the chunk. Afterwards the result lies inside the chunk (or is -1), every parameter was applied once
// with source recall in index order, every value is inside its range and on its step grid, and the
// object writes a document that reads back completely and writes again byte for byte the same.
#include "core/TarvikX8VBusCompressor.h"

#include "platform/iplug/IPlugConstants.h"
#include "tests/fuzz/FuzzChecks.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{

class RecallRecordingPlugin : public TarvikX8VBusCompressor
{
public:
  RecallRecordingPlugin() : TarvikX8VBusCompressor(iplug::InstanceInfo{}) {}

  void HandleParamChange(int paramIdx, int source, int sampleOffset) override
  {
    if (source == iplug::kSourceRecall)
      recalled.push_back(paramIdx);
    TarvikX8VBusCompressor::HandleParamChange(paramIdx, source, sampleOffset);
  }

  std::vector<int> recalled;
};

using tarvik::fuzz::InsideRangeAndGrid;
using tarvik::fuzz::Require;

std::vector<uint8_t> Bytes(const iplug::IByteChunk& chunk)
{
  return std::vector<uint8_t>(chunk.Data(), chunk.Data() + chunk.Size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
  if (size == 0 || size > (1u << 20))
    return -1;
  const int startPos = data[0] % 9 - 1;
  iplug::IByteChunk chunk;
  chunk.PutBytes(data + 1, static_cast<int>(size - 1));

  tarvik::fuzz::ScratchPluginFolder(); // the construction reads and makes the plug-in's folder
  RecallRecordingPlugin plugin;
  const int result = plugin.ReadState(chunk, startPos);
  Require(result >= -1 && result <= chunk.Size(), "result outside the chunk");
  Require(plugin.recalled.size() == static_cast<std::size_t>(plugin.NParams()), "not every parameter applied");
  for (int i = 0; i < plugin.NParams(); ++i)
  {
    Require(plugin.recalled[static_cast<std::size_t>(i)] == i, "parameters applied out of order");
    Require(InsideRangeAndGrid(*plugin.ParamAt(i)), "value outside its range or step grid");
  }

  iplug::IByteChunk written;
  Require(plugin.WriteState(written), "nothing written");
  Require(plugin.ReadState(written, 0) == written.Size(), "the written document does not read back");
  iplug::IByteChunk rewritten;
  plugin.WriteState(rewritten);
  Require(Bytes(rewritten) == Bytes(written), "the document changed on its way through ReadState");
  return 0;
}
