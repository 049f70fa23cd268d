#pragma once

#include "dsp/DspOld/ComplexList.h"

#include <array>
#include <cstdint>

namespace DspOld
{

// Finds the roots of a polynomial with complex coefficients a0 + a1 x + ... + an x^n, lowest power first,
// one at a time by Laguerre's method from 0, dividing each root out of a working copy. Every tenth step is
// a fractional one, which breaks the limit cycles the plain iteration can fall into. The coefficients and
// the working copy live in a storage subobject (RootFinderSpace).
class RootFinder
{
public:
  // Laguerre gives up after this many steps.
  static constexpr int kMaxIterations = 80;

  RootFinder() = default;
  // Copies carry nothing: the storage subobject copies the coefficients and points at its own.
  RootFinder(const RootFinder&) {}
  RootFinder& operator=(const RootFinder&) { return *this; }

  int GetMaxDegree() const { return maxDegree; }
  // The caller writes the polynomial here, entries 0 ... degree.
  Complex* GetCoefficients() { return coefficients; }
  const Complex* GetCoefficients() const { return coefficients; }

  // Writes the degree roots into roots; the first root found ends up last. polish runs Laguerre once more
  // on each root against the undivided polynomial; sort orders the roots by real part, smallest first,
  // keeping the order of equal real parts. Returns false when a search did not converge: the roots found
  // so far stay, the others are NaN (a failed polish keeps the unpolished root). A degree outside
  // 0 ... maxDegree or beyond the list's storage leaves the list empty and returns false.
  bool Solve(int degree, ComplexList& roots, bool polish, bool sort);

  // Moves x to a root of a[0] + a[1] x + ... + a[degree] x^degree. iterations receives the number of the
  // step that stopped the search, or kMaxIterations when it did not converge (then false).
  bool Laguerre(int degree, const Complex* a, Complex& x, int& iterations) const;

  // The coefficient polynomial at z, each power taken in polar form: a0 at z = 0 whatever the degree,
  // otherwise 0 for a negative degree and NaN for a degree beyond the storage.
  Complex Evaluate(int degree, Complex z) const;

protected:
  int32_t maxDegree = -1;
  Complex* coefficients = nullptr;
  Complex* work = nullptr;
};

// Storage for polynomials up to degree N: N + 1 coefficients followed by N + 1 working entries, all zero
// at construction. Small enough to live on the stack of a design.
template <int N> class RootFinderSpace : public virtual RootFinder
{
  static_assert(N > 0, "a root finder needs room for at least degree 1");

public:
  RootFinderSpace() { AttachStorage(); }
  RootFinderSpace(const RootFinderSpace& other) : RootFinder(other), space(other.space) { AttachStorage(); }
  RootFinderSpace& operator=(const RootFinderSpace& other)
  {
    space = other.space;
    return *this;
  }

private:
  void AttachStorage()
  {
    maxDegree = N;
    coefficients = space.data();
    work = space.data() + (N + 1);
  }

  std::array<Complex, 2 * (N + 1)> space{};
};

} // namespace DspOld
