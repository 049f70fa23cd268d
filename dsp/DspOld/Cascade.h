#pragma once

#include <array>
#include <complex>
#include <cstdint>

namespace DspOld
{

// One biquad section. The feedback coefficients are divided by a0 and stored negated, so the section is
// (b0 + b1 z^-1 + b2 z^-2) / (1 - a1 z^-1 - a2 z^-2). Designs write only the current set; the previous
// set belongs to the two-channel runner, which glides from it to the current set.
struct CascadeStage
{
  double a1 = 0.0;
  double a2 = 0.0;
  double b0 = 0.0;
  double b1 = 0.0;
  double b2 = 0.0;
  double prevA1 = 0.0;
  double prevA2 = 0.0;
  double prevB0 = 0.0;
  double prevB1 = 0.0;
  double prevB2 = 0.0;
};

// The shared virtual base of every filter: a design class and a processing class that both derive from
// it see one set of stages. The stage records live in a storage subobject (CascadeSpace), never here.
class Cascade
{
public:
  Cascade() = default;

  // Copies carry the stage count only: the storage pointer always refers to the object's own storage,
  // which the storage subobject copies and points at.
  Cascade(const Cascade& other) : numStages(other.numStages) {}
  Cascade& operator=(const Cascade& other)
  {
    numStages = other.numStages;
    return *this;
  }

  int GetNumStages() const { return numStages; }
  void SetNumStages(int count) { numStages = count; }
  int GetCapacity() const { return capacity; }
  CascadeStage* GetStages() { return stages; }
  const CascadeStage* GetStages() const { return stages; }

  Cascade& GetCascade() { return *this; }
  const Cascade& GetCascade() const { return *this; }

  // Writes the current coefficients of the first stage exactly as given.
  void SetFirstStage(double a1, double a2, double b0, double b1, double b2);
  // Makes every stage in use a wire.
  void SetPassThrough();
  // Scales the numerator of the first stage, and so the gain of the whole cascade.
  void ScaleGain(double factor);
  // Complex response at w radians per sample; 1 when no stage is in use.
  std::complex<double> Response(double w) const;
  // Building the stages from a pole/zero layout belongs to the pole/zero library (CascadeLayout.h).

protected:
  int32_t numStages = 0;
  int32_t capacity = 0;
  CascadeStage* stages = nullptr;
};

// Fixed storage for up to N stages, shared through the virtual base with whatever else the filter derives
// from. Every record starts zeroed, the previous set included.
template <int N> class CascadeSpace : public virtual Cascade
{
  static_assert(N > 0, "a cascade needs room for at least one stage");

public:
  CascadeSpace() { AttachStorage(); }
  CascadeSpace(const CascadeSpace& other) : Cascade(other), space(other.space) { AttachStorage(); }
  CascadeSpace& operator=(const CascadeSpace& other)
  {
    Cascade::operator=(other);
    space = other.space;
    return *this;
  }

private:
  void AttachStorage()
  {
    capacity = N;
    stages = space.data();
  }

  std::array<CascadeStage, N> space{};
};

// Minus the magnitude response of a cascade, for minimisers that look for the response's maximum.
class NegatedMagnitude
{
public:
  explicit NegatedMagnitude(const Cascade* cascadeToMeasure) : cascade(cascadeToMeasure) {}
  double operator()(double w) const { return -std::abs(cascade->Response(w)); }

private:
  const Cascade* cascade;
};

} // namespace DspOld
