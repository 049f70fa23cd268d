/*
 * Declares the host's per-block transport record with its chord and frame-rate parts, plus
 * assertions that fail the build if any size or field offset drifts from the fixed binary layout
 * the host fills in.
 */
#pragma once

#include "platform/vst3/FTypes.h"
#include "platform/vst3/Vst/VstTypes.h"

#include <cstddef>

namespace Steinberg::Vst
{
using TSamples = int64;
using TQuarterNotes = double;

struct Chord
{
  uint8 keyNote;
  uint8 rootNote;
  int16 chordMask;
};

struct FrameRate
{
  uint32 framesPerSecond;
  uint32 flags;
};

// The host's transport and timing for one block; each field counts only when its flag is set in state.
struct ProcessContext
{
  // Bits 1 to 3 report transport state; bits 8 and up say which fields hold valid data, so test,
  // for example, state & kTempoValid before reading tempo.
  enum StatesAndFlags : uint32
  {
    kPlaying = 1 << 1,
    kCycleActive = 1 << 2,
    kRecording = 1 << 3,
    kSystemTimeValid = 1 << 8,
    kProjectTimeMusicValid = 1 << 9,
    kTempoValid = 1 << 10,
    kBarPositionValid = 1 << 11,
    kCycleValid = 1 << 12,
    kTimeSigValid = 1 << 13,
    kSmpteValid = 1 << 14,
    kClockValid = 1 << 15,
    kContTimeValid = 1 << 17,
    kChordValid = 1 << 18,
  };

  uint32 state;
  double sampleRate;
  TSamples projectTimeSamples;
  int64 systemTime;
  TSamples continousTimeSamples;
  TQuarterNotes projectTimeMusic;
  TQuarterNotes barPositionMusic;
  TQuarterNotes cycleStartMusic;
  TQuarterNotes cycleEndMusic;
  double tempo;
  int32 timeSigNumerator;
  int32 timeSigDenominator;
  Chord chord;
  int32 smpteOffsetSubframes;
  FrameRate frameRate;
  int32 samplesToNextClock;
};

static_assert(sizeof(Chord) == 4);
static_assert(sizeof(FrameRate) == 8);
// samplesToNextClock ends at byte 108; four trailing bytes round the size up to 112, a multiple of
// the struct's 8-byte alignment.
static_assert(sizeof(ProcessContext) == 112);
// Four bytes of padding follow the uint32 state so the double starts on 8; eight 8-byte fields
// from there put tempo at 8 + 8 × 8 = 72.
static_assert(offsetof(ProcessContext, sampleRate) == 8);
static_assert(offsetof(ProcessContext, tempo) == 72);
static_assert(offsetof(ProcessContext, timeSigNumerator) == 80);
static_assert(offsetof(ProcessContext, chord) == 88);
static_assert(offsetof(ProcessContext, frameRate) == 96);
static_assert(offsetof(ProcessContext, samplesToNextClock) == 104);
} // namespace Steinberg::Vst
