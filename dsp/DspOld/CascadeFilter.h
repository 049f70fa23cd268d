#pragma once

#include "dsp/DspOld/Cascade.h"

#include <array>
#include <cstdint>

namespace DspOld
{

// Added to every new direct-form-II state so that a recursion fed with silence never decays into
// denormal numbers.
inline constexpr double kAntiDenormal = 1e-25;
// Added to every stage input on the two-channel path, for the same reason.
inline constexpr double kAntiDenormalInput = 1e-18;

// The memory of one channel at one stage. Direct form II keeps w[n-1] in h0 and w[n-2] in h1; h2 takes the
// value shifted out of h1. Direct form I keeps x[n-1], x[n-2], y[n-1], y[n-2].
struct CascadeHistory
{
  double h0 = 0.0;
  double h1 = 0.0;
  double h2 = 0.0;
  double h3 = 0.0;
};

// The processing side of a filter: runs interleaved channels through the shared stages. The histories
// live in a storage subobject; on the per-channel path the history of channel c at stage k is record
// c * numStages + k, on the two-channel path the records of stage k are 2k (channel 1) and 2k + 1
// (channel 0).
class CascadeFilter : public virtual Cascade
{
public:
  CascadeFilter() = default;
  // Copies carry the channel count only; the storage subobject points at its own histories.
  CascadeFilter(const CascadeFilter& other) : Cascade(other), numChannels(other.numChannels) {}
  CascadeFilter& operator=(const CascadeFilter& other)
  {
    Cascade::operator=(other);
    numChannels = other.numChannels;
    return *this;
  }

  int GetNumChannels() const { return numChannels; }
  CascadeHistory* GetStates() { return states; }
  const CascadeHistory* GetStates() const { return states; }

  // Filters count frames in place. Frame i starts at samples + i * (numChannels + stride); its channels
  // follow one another. Two channels take the vector path with a coefficient glide when the processor
  // flags allow it, everything else the per-channel direct form II.
  void Process(uint64_t count, double* samples, int stride);
  // The per-channel direct form II for 32-bit samples. Arithmetic and histories stay in double; each output
  // is rounded once, when it is stored. Float samples never take the two-channel path.
  void Process(uint64_t count, float* samples, int stride);
  // Direct form I over every channel and stage, with the same frame layout. The histories then hold x[n-1],
  // x[n-2], y[n-1], y[n-2]; no offset is added in this form.
  void ProcessDf1(uint64_t count, double* samples, int stride);
  void ProcessDf1(uint64_t count, float* samples, int stride);

  // Forgets every channel's past, as if the filter had heard silence forever.
  void Clear();

protected:
  int32_t numChannels = 0;
  CascadeHistory* states = nullptr;

private:
  void ProcessPerChannel(uint64_t count, double* samples, int stride);
  void ProcessTwoChannels(uint64_t count, double* samples, int stride);
};

// Histories for N channels of a single stage, zeroed at construction.
template <int N> class BiquadFilter : public CascadeFilter
{
  static_assert(N > 0, "a filter runs at least one channel");

public:
  BiquadFilter() { AttachStorage(); }
  BiquadFilter(const BiquadFilter& other) : Cascade(other), CascadeFilter(other), histories(other.histories)
  {
    AttachStorage();
  }
  BiquadFilter& operator=(const BiquadFilter& other)
  {
    CascadeFilter::operator=(other);
    histories = other.histories;
    return *this;
  }

private:
  void AttachStorage()
  {
    numChannels = N;
    states = histories.data();
  }

  std::array<CascadeHistory, N> histories{};
};

} // namespace DspOld
