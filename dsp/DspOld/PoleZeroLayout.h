#pragma once

#include "dsp/DspOld/ComplexList.h"

#include <array>
#include <cstdint>

namespace DspOld
{

// The poles and zeros of one filter, analog (s-plane) or digital (z-plane), with the frequency at which its
// gain is fixed. Analog layouts fix it at 0 (the low end) or pi (the high end); digital layouts at a
// frequency in radians per sample. The lists point into a storage subobject (PoleZeroLayoutSpace).
class PoleZeroLayout
{
public:
  PoleZeroLayout() = default;

  // Copies carry the counts and the gain point only: the lists keep pointing at the object's own storage,
  // which the storage subobject copies.
  PoleZeroLayout(const PoleZeroLayout& other) { CopyScalars(other); }
  PoleZeroLayout& operator=(const PoleZeroLayout& other)
  {
    CopyScalars(other);
    return *this;
  }

  ComplexList poles;
  ComplexList zeros;
  double normalW = 0.0;
  double normalGain = 1.0;

private:
  void CopyScalars(const PoleZeroLayout& other)
  {
    poles.count = other.poles.count;
    zeros.count = other.zeros.count;
    normalW = other.normalW;
    normalGain = other.normalGain;
  }
};

// Storage for up to N poles and N zeros, shared through the virtual base with the design that fills it.
// Every entry starts at zero.
template <int N> class PoleZeroLayoutSpace : public virtual PoleZeroLayout
{
  static_assert(N > 0, "a layout needs room for at least one root");

public:
  PoleZeroLayoutSpace() { AttachStorage(); }
  PoleZeroLayoutSpace(const PoleZeroLayoutSpace& other)
      : PoleZeroLayout(other), poleSpace(other.poleSpace), zeroSpace(other.zeroSpace)
  {
    AttachStorage();
  }
  PoleZeroLayoutSpace& operator=(const PoleZeroLayoutSpace& other)
  {
    PoleZeroLayout::operator=(other);
    poleSpace = other.poleSpace;
    zeroSpace = other.zeroSpace;
    return *this;
  }

private:
  void AttachStorage()
  {
    poles.entries = poleSpace.data();
    poles.capacity = N;
    zeros.entries = zeroSpace.data();
    zeros.capacity = N;
  }

  std::array<Complex, N> poleSpace{};
  std::array<Complex, N> zeroSpace{};
};

// An analog prototype design together with room for MaxOrder poles and zeros.
template <class Design, int MaxOrder>
class AnalogPrototype : public Design, public PoleZeroLayoutSpace<MaxOrder>
{
};

// The one parameter record of every prototype design and transform. Each reads only its own fields.
struct DesignParams
{
  int32_t order = 0;            // analog poles
  double sampleRate = 0.0;      // Hz
  double cutoffFrequency = 0.0; // Hz: edge of the low-pass and high-pass maps
  double rippleDb = 0.0;        // pass-band ripple; the stop-band depth of the Chebyshev II low shelf
  double stopDb = 0.0;          // stop-band depth of the Chebyshev II low pass
  double centerFrequency = 0.0; // Hz: centre of the band maps
  double widthFrequency = 0.0;  // band width as a fraction of the sample rate, not in Hz
  double gainDb = 0.0;          // shelf gain
  double rolloff = 0.0;         // elliptic transition: stop edge = (1 + rolloff) x pass edge
};

// The band maps' edges in radians per sample, clamped into (0, pi), kept by the caller between calls.
struct BandEdges
{
  double upperEdge = 0.0;
  double lowerEdge = 0.0;
};

} // namespace DspOld
