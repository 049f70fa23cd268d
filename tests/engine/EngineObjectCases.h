/*
 * Each case struct gives a typed test the same three pieces: an Object alias for the engine type,
 * a static Make that configures a fresh instance on the heap, and a static Run that takes the
 * object and a Stereo by value. Because Run works on its own copy, a test can hand one probe to
 * several objects and compare the returned vectors directly. Cases lists the six types a typed
 * suite instantiates, and CaseNames turns each one into a readable test name.
 */
#pragma once

// Every engine object behind one small interface, for tests that hold them all to the same rule: Make()
// sets one up (at 48 kHz, or its oversampled rate), Run(object, input) feeds it two channels in blocks and
// returns what a caller can observe of it (its output samples, readings or lists).
#include "dsp/HalfbandOversampler.h"
#include "engine/AnalogStage.h"
#include "engine/AttackReleaseAnalyser.h"
#include "engine/AutoGainVU.h"
#include "engine/CompressorChannel.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace engine_cases
{
// The base rate for the cases that run at 48 kHz; the compressor runs at four times this rate.
constexpr int kRate = 48000;
// Run never hands an object more than this many frames per call, and the oversampler's buffers are
// sized to it.
constexpr int kBlock = 256;

// Both channels are expected to be the same length; the block loops size both from left.
struct Stereo
{
  std::vector<double> left;
  std::vector<double> right;
};

// Two channels of noise at a given level; the left one has a loud click every 4000 frames.
inline Stereo Noise(unsigned seed, double level, int frames)
{
  const auto n = static_cast<std::size_t>(frames);
  // The right channel gets a different seed and half the level, so the two channels never carry
  // identical samples.
  Stereo s{tarvik::test::GaussianNoise(n, seed, level), tarvik::test::GaussianNoise(n, seed + 1000, level / 2)};
  // For 24000 frames, clicks land at 7, 4007, …, 20007, which makes six clicks.
  for (std::size_t i = 7; i < n; i += 4000)
    s.left[i] += 1.5;
  return s;
}

// Calls fn(offset, frames) for consecutive blocks of up to kBlock frames.
template <typename Fn> inline void ForEachBlock(int frames, Fn fn)
{
  // For 600 frames this calls fn(0, 256), fn(256, 256) and then fn(512, 88).
  for (int offset = 0; offset < frames; offset += kBlock)
    fn(offset, std::min(kBlock, frames - offset));
}

struct Compressor
{
  using Object = CompressorChannel;
  static std::unique_ptr<Object> Make()
  {
    auto c = std::make_unique<Object>();
    // The compressor is set to the 4x rate even though it is fed plain samples here.
    c->SetSampleRate(kRate * 4);
    c->SetThreshold(-30.0);
    c->SetRatio(2);
    c->SetRelease(CompressorChannel::kAutoReleaseIndex);
    c->SetAttack(1);
    return c;
  }
  static std::vector<double> Run(Object& c, Stereo in)
  {
    // The whole left channel goes in as one call rather than in kBlock pieces, and the right
    // channel is ignored.
    c.Process(in.left.data(), static_cast<int>(in.left.size()));
    // The two gain readings are appended after the samples, so comparing vectors also compares the
    // gain state the run left behind.
    in.left.push_back(c.CurrentGain());
    in.left.push_back(c.MinGain());
    return in.left;
  }
};

template <int Mode> struct Stage
{
  using Object = AnalogStage;
  static std::unique_ptr<Object> Make()
  {
    auto s = std::make_unique<Object>(0.04);
    // Mode is fixed by the template argument, so Stage<0> and Stage<2> are separate cases of the
    // same type.
    s->mode = Mode;
    s->SetSampleRate(kRate);
    return s;
  }
  static std::vector<double> Run(Object& s, Stereo in)
  {
    // Only the left channel is processed, in place, and it is returned as the result.
    ForEachBlock(static_cast<int>(in.left.size()),
                 [&](int offset, int frames) { s.Process(in.left.data() + offset, frames); });
    return in.left;
  }
};

struct Meter
{
  using Object = AutoGainVU;
  static std::unique_ptr<Object> Make()
  {
    auto m = std::make_unique<Object>();
    m->gateLevel = -60.0;
    m->targetLevel = 2.0;
    m->Prepare(kRate);
    return m;
  }
  static std::vector<double> Run(Object& m, Stereo in)
  {
    std::vector<double> readings;
    // This is set on every run before the first block, so it matches the two channel pointers
    // passed below.
    m.numChannels = 2;
    ForEachBlock(static_cast<int>(in.left.size()), [&](int offset, int frames) {
      double* channels[] = {in.left.data() + offset, in.right.data() + offset};
      m.Process(channels, frames);
      // Four readings are taken per block; 24000 frames make 94 blocks and therefore 376 values.
      readings.insert(readings.end(), {m.GetLevel(), m.CurrentGain(), m.TargetGain(), m.PeakLevel()});
    });
    return readings;
  }
};

struct Analyser
{
  using Object = AttackReleaseAnalyser;
  // The second constructor argument is kRate / 20, which is 2400.
  static std::unique_ptr<Object> Make() { return std::make_unique<Object>(kRate, kRate / 20); }
  static std::vector<double> Run(Object& a, Stereo in)
  {
    ForEachBlock(static_cast<int>(in.left.size()), [&](int offset, int frames) {
      const double* channels[] = {in.left.data() + offset, in.right.data() + offset};
      a.Feed(channels, 2, frames);
    });
    // The push counts come first, then the rise list, a -1 marker and the fall list, so two
    // results with differently split lists cannot compare equal.
    std::vector<double> durations{static_cast<double>(a.RiseDurations().PushCount()),
                                  static_cast<double>(a.FallDurations().PushCount())};
    for (std::size_t i = 0; i < a.RiseDurations().Size(); ++i)
      durations.push_back(a.RiseDurations()[i]);
    durations.push_back(-1.0);
    for (std::size_t i = 0; i < a.FallDurations().Size(); ++i)
      durations.push_back(a.FallDurations()[i]);
    return durations;
  }
};

struct Oversampler
{
  using Object = HalfbandOversampler;
  static std::unique_ptr<Object> Make()
  {
    auto o = std::make_unique<Object>(kFactor4x, true, 2, 2);
    // Sized to kBlock because ForEachBlock never passes more frames than that.
    o->ResizeBuffers(kBlock);
    return o;
  }
  static std::vector<double> Run(Object& o, Stereo in)
  {
    ForEachBlock(static_cast<int>(in.left.size()), [&](int offset, int frames) {
      double* channels[] = {in.left.data() + offset, in.right.data() + offset};
      // Input and output are the same pointers, so the block is replaced in place by the
      // oversampled round trip of a callback that halves every sample.
      o.Process(channels, channels, frames, 2, 2, [](double** from, double** to, int n) {
        for (int c = 0; c < 2; ++c)
          for (int i = 0; i < n; ++i)
            to[c][i] = 0.5 * from[c][i];
      });
    });
    // The right channel is appended after the left, so both channels are compared.
    in.left.insert(in.left.end(), in.right.begin(), in.right.end());
    return in.left;
  }
};

struct CaseNames
{
  // The int (the type's index) is unused, and any type without its own branch falls through to the
  // last name.
  template <typename Case> static std::string GetName(int)
  {
    if constexpr (std::is_same_v<Case, Compressor>)
      return "CompressorChannel";
    else if constexpr (std::is_same_v<Case, Stage<0>>)
      return "AnalogStageMode0";
    else if constexpr (std::is_same_v<Case, Stage<2>>)
      return "AnalogStageMode2";
    else if constexpr (std::is_same_v<Case, Meter>)
      return "AutoGainVU";
    else if constexpr (std::is_same_v<Case, Analyser>)
      return "AttackReleaseAnalyser";
    else
      return "HalfbandOversampler";
  }
};

using Cases = testing::Types<Compressor, Stage<0>, Stage<2>, Meter, Analyser, Oversampler>;
} // namespace engine_cases
