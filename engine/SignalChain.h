#pragma once

#include "dsp/HalfbandOversampler.h"
#include "engine/AnalogStage.h"
#include "engine/AutoGainVU.h"
#include "engine/CompressorChannel.h"
#include "engine/SharedAttackReleaseAnalyser.h"

#include <vector>

// The settings of the chain that none of its objects keeps, as a block hands them over.
struct ChainSettings
{
  double inputTrimGain = 1.0;
  double outputTrimGain = 1.0;
  // The output stages' gain while the compressors are in; out, the stages run at unity.
  double makeupGain = 1.0;
  // The compressed share of the oversampled section's output.
  double mix = 1.0;
  bool compIn = true;
  // With automatic gain the meter measures before the input trim, so that it learns the whole gain.
  bool autoGain = false;
  // The attack/release analyser listens only while automatic attack/release is on.
  bool autoAttRel = false;
};

// The plug-in's signal path, one or two channels at the host rate: input trim and meter, the
// attack/release analyser, analog stages around the oversampled compressors with their dry/wet mix, and
// the output trim. The plug-in's hooks drive it; it knows nothing of them.
//
// Lifecycle: Prepare (main thread, at set-up) is the only call that allocates after construction: it
// makes room for the largest block at every factor and for the analyser's window at a rate. Configure
// (audio thread, the reset) brings the chain to a rate, block size and factor within that room; Clear
// (audio thread) returns every signal state to that of a fresh chain with the same settings; the
// processing steps (audio thread) never allocate, lock or throw. Everything is owned by one thread at a
// time: the audio thread once processing runs.
class SignalChain
{
public:
  // The analyser starts with this rate and window until the first Configure.
  SignalChain(int analyserRate, int analyserWindow);

  SignalChain(const SignalChain&) = delete;
  SignalChain& operator=(const SignalChain&) = delete;

  // Main thread, while nothing processes: room for blocks of up to maxBlockFrames at every factor up to
  // 8x, and for the analyser's window of one second at rate. What cannot be allocated is left out: the
  // chain then runs in shorter pieces, or with a shorter analyser window.
  void Prepare(int rate, int maxBlockFrames);

  // Audio thread (the reset): the analyser starts again with a one-second window, the meter is prepared
  // for rate (its learning restarts from the input trim heard), the oversampler switches to factorIndex
  // with buffers for blockSize frames (its filters cleared), the compressors run at the oversampled rate
  // and the analog stages at rate. Never allocates within the room that Prepare made; compressor
  // envelopes and stage states carry on.
  void Configure(int rate, int blockSize, int factorIndex, const ChainSettings& settings) noexcept;

  // Audio thread: every filter, follower, envelope, meter and analyser state as in a fresh chain with
  // these settings, as if the input had been silent forever.
  void Clear(const ChainSettings& settings) noexcept;

  // Audio thread: the input trim as the samples hear it now: where a glide stands, or the setting itself
  // before the first chunk (and after a clear), which that chunk takes as it is. The meter's learning
  // restarts from it, so that switching automatic gain on moves the trim from where it is.
  double InputTrimHeard(const ChainSettings& settings) const noexcept
  {
    return inputTrim.heard > 0.0 ? inputTrim.heard : settings.inputTrimGain;
  }

  // The most frames one chunk of the steps below may hold; the block hook cuts longer blocks into
  // chunks of this size.
  int ChunkCapacity() const noexcept;

  // The steps of one chunk, in order; work holds channels buffers of frames samples, processed in place.
  // 1. Bad samples are screened, the input trim applied (after the meter while automatic gain is on) and
  //    the input meter run. While automatic gain is on, the trims move to a new value by a glide across
  //    the chunk, at most kLargestTrimStepDb per sample, rather than in one step at its first sample.
  void TrimAndMeter(double* const* work, int channels, int frames, const ChainSettings& settings) noexcept;
  // 2. The analyser listens, the analog stages colour before and after the oversampled compressors and
  //    their dry/wet mix, the output stages with the makeup gain while the compressors are in.
  //    compressorChannels is how many compressors run (the connected input count).
  void Compress(double* const* work, int channels, int compressorChannels, int frames,
                const ChainSettings& settings) noexcept;
  // 3. The output trim.
  void OutputTrim(double* const* work, int channels, int frames, const ChainSettings& settings) noexcept;

  // The largest change of a gliding trim from one sample to the next.
  static constexpr double kLargestTrimStepDb = 0.03;

  // The smallest of the first channels' compressor gains at the end of the last chunk.
  double SmallestGain(int channels) const noexcept;

  // What the oversampler's callback holds for one chunk: the channel count, the compressors, whether
  // they run, the wet share and room for the dry signal when the callback runs in place.
  struct OversampledBlockContext
  {
    int channelCount = 0;
    CompressorChannel* compressors[2] = {nullptr, nullptr};
    bool compIn = true;
    double mix = 1.0;
    double* dry[2] = {nullptr, nullptr};
    int dryCapacity = 0;
  };
  // Audio thread: the oversampler's callback. Runs the compressors on one oversampled chunk and mixes
  // dry and compressed signal; an in-place chunk longer than the dry room is mixed in pieces.
  static void ProcessOversampledBlock(const OversampledBlockContext& context, double** in, double** out,
                                      int frames) noexcept;

  HalfbandOversampler oversampler{kFactor1x, true, 2, 2};
  CompressorChannel compressors[2];
  // Each stage draws its own component offset, so no two instances or channels colour alike.
  AnalogStage preStages[2];
  AnalogStage postStages[2];
  SharedAttackReleaseAnalyser attackReleaseAnalyser;
  AutoGainVU inputMeter;

private:
  // A trim as the samples hear it: the gain of the last sample, from which the next change glides; 0
  // before the first chunk (which takes its trim as it is).
  struct GlidingGain
  {
    double heard = 0.0;
    // Scales the chunk by the gain, gliding from the last one heard when glide is set.
    void Apply(double* const* work, int channels, int frames, double gain, bool glide) noexcept;
  };
  GlidingGain inputTrim;
  GlidingGain outputTrim;

  // The dry signal of an in-place oversampled chunk (1x), per channel: room reserved by Prepare.
  std::vector<double> dryScratch;
  int dryFrames = 0;
};
