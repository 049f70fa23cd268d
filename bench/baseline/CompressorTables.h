#pragma once

// Frozen copy of engine/CompressorTables.h as the benchmarks' baseline (see bench/README.md): never edited.
namespace baseline
{

// Entries in each of the channel compressor's setting tables. A parameter whose item index selects an
// entry must list exactly this many items; the plug-in's parameter list asserts it against these.
inline constexpr int kCompressorRatioCount = 3;
inline constexpr int kCompressorAttackCount = 6;
// The last release entry is automatic release.
inline constexpr int kCompressorReleaseCount = 5;
inline constexpr int kCompressorAutoReleaseIndex = kCompressorReleaseCount - 1;
} // namespace baseline
