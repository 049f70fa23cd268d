#pragma once

// Frozen copy of dsp/HalfbandOversampler.h as the benchmarks' baseline (see bench/README.md): never edited.
#include "bench/baseline/HalfbandStages.h"
#include "dsp/OversampledBlockFunc.h"

#include <cstddef>
#include <vector>

namespace baseline
{

// Factor index of the oversampler: the rate is multiplied by 2 to the power of the index.
enum OversamplingFactor : int
{
  kFactor1x = 0,
  kFactor2x = 1,
  kFactor4x = 2,
  kFactor8x = 3,
  kFactor16x = 4,
};

// Runs a block callback at 2, 4, 8 or 16 times the host rate. Each input channel is raised through a
// cascade of 2x interpolators, the callback sees the raised signal in chunks of one host block, and each
// output channel comes back down through the mirrored decimators. With an identity callback the round trip
// is an all-pass up to 0.49 of the host rate.
//
// Setup (constructor, SetFactor, ResizeBuffers) allocates; Process does not, and never locks. They must
// not run at the same time.
class HalfbandOversampler
{
public:
  // Longest piece the buffers hold. Longer blocks run in consecutive pieces, which gives the same samples,
  // so the cap bounds memory and nothing else.
  static constexpr int kMaxBlockFrames = 1 << 15;
  // Buffer size chosen by the constructor and by every change of factor until the next ResizeBuffers.
  static constexpr int kDefaultBlockFrames = 512;

  // wholeBlocks (block mode) sizes the buffers for whole host blocks, otherwise for one frame. Channel
  // counts below zero count as zero. An index outside OversamplingFactor leaves the factor at 1x.
  HalfbandOversampler(int initialFactorIndex, bool wholeBlocks, int inputCount, int outputCount);

  // Switches to another factor, sizes the buffers for kDefaultBlockFrames and clears all filter states.
  // The current index, or one outside OversamplingFactor, changes nothing.
  void SetFactor(int index);

  // Sizes the buffers for blocks of up to blockSize frames (one frame when block mode is off, at least one
  // and at most kMaxBlockFrames otherwise) and clears all filter states. If memory runs short, the size is
  // halved until it fits; if not even one frame fits, Process returns silence while oversampling.
  void ResizeBuffers(int blockSize);

  // Clears every filter state, as if the input had been silent forever; keeps the factor and buffers.
  void Reset() noexcept;

  // Processes nFrames frames of nInChans inputs into nOutChans outputs; inputs and outputs may be the same
  // buffers. At 1x the callback runs once on the caller's own arrays. Otherwise the block is taken in
  // pieces of at most BlockCapacity() frames, and for each piece of n frames the callback runs factor
  // times, each time with n frames, on consecutive chunks of the raised signal; it must write every output
  // channel's chunk. A block of 0 frames touches no sample but still runs the callback (with 0 frames).
  // Channel counts above those given at construction count as those; negative counts count as zero.
  void Process(double** inputs, double** outputs, int nFrames, int nInChans, int nOutChans,
               OversampledBlockFunc callback) noexcept;

  int FactorIndex() const noexcept { return factorIndex; }
  int Factor() const noexcept { return factor; }
  bool BlockMode() const noexcept { return blockMode; }
  int NumInputs() const noexcept { return numInputs; }
  int NumOutputs() const noexcept { return numOutputs; }
  // Frames that one piece of Process holds.
  int BlockCapacity() const noexcept { return capacity; }

private:
  struct UpCascade
  {
    HalfbandUpsampler<12> to2x;
    HalfbandUpsampler<4> to4x;
    HalfbandUpsampler<3> to8x;
    HalfbandUpsampler<2> to16x;
  };

  struct DownCascade
  {
    HalfbandDownsampler<12> from2x;
    HalfbandDownsampler<4> from4x;
    HalfbandDownsampler<3> from8x;
    HalfbandDownsampler<2> from16x;
  };

  // level 1 to 4 is the rate 2, 4, 8 or 16 times the host rate
  double* UpRegion(int level, int channel) noexcept;
  double* DownRegion(int level, int channel) noexcept;
  void ProcessPiece(double** inputs, double** outputs, int offset, int frames, int inChans, int outChans,
                    OversampledBlockFunc callback) noexcept;
  // Both channels of a stereo pair through the up or down cascade, stage by stage.
  void UpPair(double** inputs, int offset, int frames) noexcept;
  void DownPair(double** outputs, int offset, int frames) noexcept;
  void RunCallback(int frames, OversampledBlockFunc callback) noexcept;
  std::size_t StorageSize(int frames) const noexcept;

  int factorIndex = kFactor1x;
  int factor = 1;
  bool blockMode;
  int numInputs;
  int numOutputs;
  int capacity = 0;

  std::vector<UpCascade> upStages;
  std::vector<DownCascade> downStages;
  // For each rate up to the current factor: the regions of all inputs, then those of all outputs; channel c
  // of rate r starts c * capacity * r into its part.
  std::vector<double> storage;
  std::vector<double*> chunkInputPtrs;
  std::vector<double*> chunkOutputPtrs;
};
} // namespace baseline
