// Frozen copy of dsp/HalfbandOversampler.cpp as the benchmarks' baseline (see bench/README.md): never edited.
#include "bench/baseline/HalfbandOversampler.h"

#include <algorithm>
#include <new>

namespace baseline
{

HalfbandOversampler::HalfbandOversampler(int initialFactorIndex, bool wholeBlocks, int inputCount,
                                         int outputCount)
    : blockMode(wholeBlocks), numInputs(std::max(inputCount, 0)), numOutputs(std::max(outputCount, 0)),
      upStages(static_cast<std::size_t>(numInputs)), downStages(static_cast<std::size_t>(numOutputs)),
      chunkInputPtrs(static_cast<std::size_t>(numInputs), nullptr),
      chunkOutputPtrs(static_cast<std::size_t>(numOutputs), nullptr)
{
  // The index starts at kFactor1x, so an initial index of 0, or one outside the range, returns
  // from SetFactor at once; the call below is then what allocates. For any other index the buffers
  // are sized twice, to the same kDefaultBlockFrames.
  SetFactor(initialFactorIndex);
  ResizeBuffers(kDefaultBlockFrames);
}

void HalfbandOversampler::SetFactor(int index)
{
  // Returning on the current index skips ResizeBuffers, so filter states survive a repeated call
  // with the same factor.
  if (index < kFactor1x || index > kFactor16x || index == factorIndex)
    return;
  factorIndex = index;
  // The factor is 2 to the power of the index: index 3 gives 8, index 4 gives 16.
  factor = 1 << index;
  ResizeBuffers(kDefaultBlockFrames);
}

std::size_t HalfbandOversampler::StorageSize(int frames) const noexcept
{
  // every rate 2, 4, ... up to the factor: 2 + 4 + ... + factor = 2 * factor - 2
  const auto channels = static_cast<std::size_t>(numInputs) + static_cast<std::size_t>(numOutputs);
  // Example: factor 8 with two inputs and two outputs at 512 frames gives 4 x 512 x 14 = 28672
  // doubles, since the rates 2 + 4 + 8 sum to 14.
  return channels * static_cast<std::size_t>(frames) * static_cast<std::size_t>(2 * factor - 2);
}

void HalfbandOversampler::Reset() noexcept
{
  for (auto& stages : upStages)
  {
    stages.to2x.Reset();
    stages.to4x.Reset();
    stages.to8x.Reset();
    stages.to16x.Reset();
  }
  for (auto& stages : downStages)
  {
    stages.from2x.Reset();
    stages.from4x.Reset();
    stages.from8x.Reset();
    stages.from16x.Reset();
  }
}

void HalfbandOversampler::ResizeBuffers(int blockSize)
{
  // The states are cleared first, whether or not any allocation below succeeds, because the old
  // buffers and their contents are gone either way.
  Reset();

  // Release the old buffers first so that the new ones have all the room there is. This may run on the
  // audio thread, so a failed allocation must not escape: fall back to smaller pieces instead.
  std::vector<double>().swap(storage);
  // Capacity stays 0 unless some assign succeeds; Process then writes silence instead of touching
  // an empty storage.
  capacity = 0;
  // Without block mode only one frame is tried. In block mode a request of 1000 tries 1000, 500,
  // 250 and so on down to 1, and then the loop ends at 0.
  for (int frames = blockMode ? std::clamp(blockSize, 1, kMaxBlockFrames) : 1; frames > 0; frames /= 2)
  {
    try
    {
      storage.assign(StorageSize(frames), 0.0);
      capacity = frames;
      return;
    }
    catch (const std::bad_alloc&)
    {
    }
  }
}

double* HalfbandOversampler::UpRegion(int level, int channel) noexcept
{
  const std::size_t rate = std::size_t{1} << level;
  const std::size_t frames = static_cast<std::size_t>(capacity);
  const std::size_t channels = static_cast<std::size_t>(numInputs) + static_cast<std::size_t>(numOutputs);
  // The regions for rate r follow those of every lower rate, which take channels x frames x (2 + 4
  // + ... + r/2) = channels x frames x (r - 2) doubles. Within its rate's part, channel c starts c
  // x frames x r further on.
  return storage.data() + channels * frames * (rate - 2) + static_cast<std::size_t>(channel) * frames * rate;
}

double* HalfbandOversampler::DownRegion(int level, int channel) noexcept
{
  const std::size_t rate = std::size_t{1} << level;
  const std::size_t frames = static_cast<std::size_t>(capacity);
  // Output regions of a rate come after all numInputs input regions of that same rate.
  return UpRegion(level, 0) +
         (static_cast<std::size_t>(numInputs) + static_cast<std::size_t>(channel)) * frames * rate;
}

void HalfbandOversampler::Process(double** inputs, double** outputs, int nFrames, int nInChans, int nOutChans,
                                  OversampledBlockFunc callback) noexcept
{
  const int frames = std::max(nFrames, 0);
  // At 1x no buffer is used, and the frame count reaching the callback is already held at 0 or
  // more.
  if (factor == 1)
  {
    callback(inputs, outputs, frames);
    return;
  }

  const int inChans = std::clamp(nInChans, 0, numInputs);
  const int outChans = std::clamp(nOutChans, 0, numOutputs);
  // Capacity is 0 only after every allocation has failed.
  if (capacity == 0)
  {
    for (int c = 0; c < outChans; ++c)
      std::fill_n(outputs[c], frames, 0.0);
    return;
  }
  if (frames == 0)
  {
    // A block of 0 frames still runs the callback factor times, each time with 0 frames.
    RunCallback(0, callback);
    return;
  }
  // Example: 1200 frames at a capacity of 512 run as pieces of 512, 512 and 176. Filter states
  // carry over from one piece to the next.
  for (int offset = 0; offset < frames; offset += capacity)
    ProcessPiece(inputs, outputs, offset, std::min(capacity, frames - offset), inChans, outChans, callback);
}

void HalfbandOversampler::ProcessPiece(double** inputs, double** outputs, int offset, int frames, int inChans,
                                       int outChans, OversampledBlockFunc callback) noexcept
{
  // All inputs are read before any output is written, so inputs and outputs may share buffers. A stereo
  // pair runs each stage for both channels in one loop (see ProcessPair).
  const bool pairedUp = inChans == 2;
  // The paired path takes exactly two inputs. The loop below then starts at channel 2 and does
  // nothing.
  if (pairedUp)
    UpPair(inputs, offset, frames);
  for (int c = pairedUp ? 2 : 0; c < inChans; ++c)
  {
    UpCascade& stages = upStages[static_cast<std::size_t>(c)];
    // Each stage reads the region of the rate below it and writes one twice as long, so n host
    // frames become 2n, 4n, 8n or 16n samples.
    stages.to2x.Process(UpRegion(1, c), inputs[c] + offset, frames);
    if (factor >= 4)
      stages.to4x.Process(UpRegion(2, c), UpRegion(1, c), 2 * frames);
    if (factor >= 8)
      stages.to8x.Process(UpRegion(3, c), UpRegion(2, c), 4 * frames);
    if (factor >= 16)
      stages.to16x.Process(UpRegion(4, c), UpRegion(3, c), 8 * frames);
  }

  // The callback reads the top-rate input regions and fills the top-rate output regions that the
  // down cascade then reads.
  RunCallback(frames, callback);

  const bool pairedDown = outChans == 2;
  if (pairedDown)
    DownPair(outputs, offset, frames);
  for (int c = pairedDown ? 2 : 0; c < outChans; ++c)
  {
    DownCascade& stages = downStages[static_cast<std::size_t>(c)];
    // Decimation runs in mirrored order, from the highest rate down. Its last stage writes into
    // the caller's output, which is safe because every input was consumed before the callback.
    if (factor >= 16)
      stages.from16x.Process(DownRegion(3, c), DownRegion(4, c), 8 * frames);
    if (factor >= 8)
      stages.from8x.Process(DownRegion(2, c), DownRegion(3, c), 4 * frames);
    if (factor >= 4)
      stages.from4x.Process(DownRegion(1, c), DownRegion(2, c), 2 * frames);
    stages.from2x.Process(outputs[c] + offset, DownRegion(1, c), frames);
  }
}

void HalfbandOversampler::UpPair(double** inputs, int offset, int frames) noexcept
{
  UpCascade& l = upStages[0];
  UpCascade& r = upStages[1];
  decltype(l.to2x)::ProcessPair(l.to2x, UpRegion(1, 0), inputs[0] + offset, r.to2x, UpRegion(1, 1),
                                inputs[1] + offset, frames);
  if (factor >= 4)
    decltype(l.to4x)::ProcessPair(l.to4x, UpRegion(2, 0), UpRegion(1, 0), r.to4x, UpRegion(2, 1), UpRegion(1, 1),
                                  2 * frames);
  if (factor >= 8)
    decltype(l.to8x)::ProcessPair(l.to8x, UpRegion(3, 0), UpRegion(2, 0), r.to8x, UpRegion(3, 1), UpRegion(2, 1),
                                  4 * frames);
  if (factor >= 16)
    decltype(l.to16x)::ProcessPair(l.to16x, UpRegion(4, 0), UpRegion(3, 0), r.to16x, UpRegion(4, 1),
                                   UpRegion(3, 1), 8 * frames);
}

void HalfbandOversampler::DownPair(double** outputs, int offset, int frames) noexcept
{
  DownCascade& l = downStages[0];
  DownCascade& r = downStages[1];
  if (factor >= 16)
    decltype(l.from16x)::ProcessPair(l.from16x, DownRegion(3, 0), DownRegion(4, 0), r.from16x, DownRegion(3, 1),
                                     DownRegion(4, 1), 8 * frames);
  if (factor >= 8)
    decltype(l.from8x)::ProcessPair(l.from8x, DownRegion(2, 0), DownRegion(3, 0), r.from8x, DownRegion(2, 1),
                                    DownRegion(3, 1), 4 * frames);
  if (factor >= 4)
    decltype(l.from4x)::ProcessPair(l.from4x, DownRegion(1, 0), DownRegion(2, 0), r.from4x, DownRegion(1, 1),
                                    DownRegion(2, 1), 2 * frames);
  decltype(l.from2x)::ProcessPair(l.from2x, outputs[0] + offset, DownRegion(1, 0), r.from2x, outputs[1] + offset,
                                  DownRegion(1, 1), frames);
}

void HalfbandOversampler::RunCallback(int frames, OversampledBlockFunc callback) noexcept
{
  for (int k = 0; k < factor; ++k)
  {
    for (int c = 0; c < numInputs; ++c)
      chunkInputPtrs[static_cast<std::size_t>(c)] = UpRegion(factorIndex, c) + k * frames;
    for (int c = 0; c < numOutputs; ++c)
      chunkOutputPtrs[static_cast<std::size_t>(c)] = DownRegion(factorIndex, c) + k * frames;
    callback(chunkInputPtrs.data(), chunkOutputPtrs.data(), frames);
  }
}
} // namespace baseline
