/*
 * Tests a polynomial root finder by building coefficients from known roots and checking that the
 * solver gives those roots back. Expand multiplies out the wanted roots in long double. SolveFor
 * copies the coefficients into a finder with room for 100 and passes it a list over fresh storage.
 * ExpectSameRoots then pairs each wanted root with the nearest found root. Separate tests fix the
 * order of unsorted roots, exactly real and conjugate roots, degrees 0 and 1, Laguerre's step
 * count, direct evaluation, failing searches, storage limits, and that copies are independent.
 */
#include "dsp/DspOld/RootFinder.h"
#include "tests/support/ParamPrinting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using Complex = std::complex<double>;
using LongComplex = std::complex<long double>;

// The coefficients, lowest power first, of lead x product (x - r) over the roots, expanded in long double.
std::vector<Complex> Expand(const std::vector<Complex>& roots, Complex lead = 1.0)
{
  // Starts from the constant polynomial lead; each root then multiplies by (x - r). For example,
  // lead 1 with root 2 gives {-2, 1}, and a further root -1 gives {-2, -1, 1}, which is x^2 - x -
  // 2.
  std::vector<LongComplex> c{LongComplex(lead.real(), lead.imag())};
  for (const Complex r : roots)
  {
    const LongComplex root(r.real(), r.imag());
    // One more power than before, zero-initialised, so the two updates below can accumulate into
    // it.
    std::vector<LongComplex> next(c.size() + 1);
    for (std::size_t i = 0; i < c.size(); ++i)
    {
      // Multiplying by x shifts every coefficient up one power, and subtracting r times the old
      // coefficient at the same power completes (x - r).
      next[i + 1] += c[i];
      next[i] -= root * c[i];
    }
    c = next;
  }
  std::vector<Complex> out;
  // Rounding to double happens only once, after all products, so the test's own coefficients carry
  // as little rounding as possible.
  for (const LongComplex v : c)
    out.emplace_back(static_cast<double>(v.real()), static_cast<double>(v.imag()));
  return out;
}

struct Solved
{
  bool converged;
  std::vector<Complex> roots;
};

Solved SolveFor(const std::vector<Complex>& coefficients, bool polish, bool sort)
{
  DspOld::RootFinderSpace<100> finder;
  std::copy(coefficients.begin(), coefficients.end(), finder.GetCoefficients());
  std::vector<Complex> storage(coefficients.size());
  // The list starts empty over storage with one slot per coefficient, one more than the degree
  // needs.
  DspOld::ComplexList roots{storage.data(), 0, static_cast<int32_t>(storage.size())};
  const int degree = static_cast<int>(coefficients.size()) - 1;
  const bool converged = finder.Solve(degree, roots, polish, sort);
  EXPECT_EQ(roots.count, degree);
  // Only the first count entries are kept, so a wrong count also makes the size check in
  // ExpectSameRoots fail.
  return {converged, {storage.begin(), storage.begin() + roots.count}};
}

// Each wanted root must be matched by a distinct found root within tol, relative to its size above 1.
void ExpectSameRoots(const std::vector<Complex>& found, const std::vector<Complex>& wanted, double tol)
{
  // Equal sizes guarantee that an unused found root remains for every wanted root, so best is
  // always a valid index by the time it is marked.
  ASSERT_EQ(found.size(), wanted.size());
  std::vector<bool> used(found.size(), false);
  for (const Complex w : wanted)
  {
    // found.size() stands for no pick yet; on a tie the earlier index is kept because the
    // comparison is strict.
    std::size_t best = found.size();
    for (std::size_t i = 0; i < found.size(); ++i)
      if (!used[i] && (best == found.size() || std::abs(found[i] - w) < std::abs(found[best] - w)))
        best = i;
    used[best] = true;
    // The tolerance is absolute for roots up to size 1 and relative above that; for example, with
    // 1e-12 and the root -5 + 40j the limit is about 4e-11.
    EXPECT_LE(std::abs(found[best] - w), tol * std::max(1.0, std::abs(w)))
        << "wanted " << w << ", found " << found[best];
  }
}

struct RootCase
{
  std::string name;
  std::vector<Complex> roots;
  Complex lead;
  double tol;
};

void PrintTo(const RootCase& c, std::ostream* os)
{
  *os << c.name;
}

// Repeated roots get looser tolerances because a root of multiplicity m moves roughly as the m-th
// root of the coefficient rounding: about 1e-8 for the double root, and more for the triple one.
const RootCase kRootCases[] = {
    {"one root", {{-0.25, 0.5}}, {2.0, -1.0}, 1e-15},
    {"real and distinct", {1.0, -2.0, 3.5}, 1.0, 1e-13},
    {"conjugate pairs", {{-0.5, 0.8}, {-0.5, -0.8}, 2.0, {-1.0, 0.1}, {-1.0, -0.1}}, 3.0, 1e-12},
    {"complex coefficients", {{1.0, 2.0}, {0.0, -0.5}, {3.0, -1.0}, {-2.0, 0.25}}, {0.0, 1.0}, 1e-12},
    {"a root at zero", {0.0, 1.0, -1.0, {0.0, 2.0}}, 1.0, 1e-13},
    {"double root", {2.0, 2.0, -1.0}, 1.0, 1e-7},
    {"triple root", {0.5, 0.5, 0.5, 3.0}, 1.0, 1e-4},
    {"double conjugate pair", {{0.0, 1.0}, {0.0, -1.0}, {0.0, 1.0}, {0.0, -1.0}}, 1.0, 1e-7},
    {"cluster", {1.0, 1.001, 1.002, -4.0}, 1.0, 1e-9},
    {"complex cluster", {{0.3, 0.7}, {0.3001, 0.7}, {0.3, 0.7001}, {-1.0, 0.0}}, 1.0, 1e-8},
    {"wide spread of sizes", {1e-3, 1.0, 1e3, {-5.0, 40.0}, {-5.0, -40.0}}, 1.0, 1e-12},
    {"ring of twelve",
     {std::polar(0.9, 0.1), std::polar(0.9, 0.6), std::polar(0.9, 1.1), std::polar(0.9, 1.6),
      std::polar(0.9, 2.1), std::polar(0.9, 2.6), std::polar(0.9, 3.1), std::polar(0.9, 3.6),
      std::polar(0.9, 4.1), std::polar(0.9, 4.6), std::polar(0.9, 5.1), std::polar(0.9, 5.6)},
     1.0,
     1e-12},
};

class RootFinderSolve : public testing::TestWithParam<RootCase>
{
};

TEST_P(RootFinderSolve, FindsTheKnownRootsWithAndWithoutPolishingAndSorting)
{
  const RootCase& c = GetParam();
  const std::vector<Complex> coefficients = Expand(c.roots, c.lead);
  for (const bool polish : {false, true})
  {
    for (const bool sort : {false, true})
    {
      // Each case runs four times, and the trace labels which combination failed.
      SCOPED_TRACE(std::string(polish ? "polished" : "unpolished") + (sort ? ", sorted" : ", unsorted"));
      const Solved solved = SolveFor(coefficients, polish, sort);
      EXPECT_TRUE(solved.converged);
      ExpectSameRoots(solved.roots, c.roots, c.tol);
      if (sort)
      {
        // Sorting means that the real parts do not decrease.
        for (std::size_t i = 1; i < solved.roots.size(); ++i)
          EXPECT_LE(solved.roots[i - 1].real(), solved.roots[i].real());
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Polynomials, RootFinderSolve, testing::ValuesIn(kRootCases), tarvik::test::PrintedName());

TEST(RootFinder, TheFirstRootFoundIsStoredLastUnlessSorted)
{
  // The roots are 5, 0.1 and -20, so the sorted order below is -20, 0.1, 5.
  const std::vector<Complex> coefficients = Expand({5.0, 0.1, -20.0});
  const Solved unsorted = SolveFor(coefficients, false, false);
  // From 0 the search finds the smallest root first.
  EXPECT_NEAR(unsorted.roots[2].real(), 0.1, 1e-14);
  const Solved sorted = SolveFor(coefficients, false, true);
  EXPECT_NEAR(sorted.roots[0].real(), -20.0, 1e-12);
  EXPECT_NEAR(sorted.roots[1].real(), 0.1, 1e-14);
  EXPECT_NEAR(sorted.roots[2].real(), 5.0, 1e-12);
}

TEST(RootFinder, RealRootsComeOutExactlyRealAndPairsAsConjugates)
{
  const std::vector<Complex> coefficients =
      Expand({{-0.3, 1.2}, {-0.3, -1.2}, -2.0, 0.7, {1.5, 0.5}, {1.5, -0.5}});
  const Solved solved = SolveFor(coefficients, false, false);
  int real = 0;
  for (const Complex r : solved.roots)
  {
    // A root within 1e-6 of the real axis counts as real and must have an imaginary part of
    // exactly 0. Every other root must have its conjugate within 1e-12. The polynomial has two
    // real roots, -2 and 0.7.
    if (std::abs(r.imag()) < 1e-6)
    {
      EXPECT_EQ(r.imag(), 0.0) << r;
      ++real;
      continue;
    }
    const bool hasConjugate =
        std::any_of(solved.roots.begin(), solved.roots.end(),
                    [&](Complex other) { return std::abs(other - std::conj(r)) < 1e-12; });
    EXPECT_TRUE(hasConjugate) << r;
  }
  EXPECT_EQ(real, 2);
}

TEST(RootFinder, DegreesZeroAndOne)
{
  DspOld::RootFinderSpace<100> finder;
  Complex storage[2];
  // The list claims a count of 5 at the start, so a count of 0 after the degree-0 call shows that
  // Solve resets the count rather than appending.
  DspOld::ComplexList roots{storage, 5, 2};
  finder.GetCoefficients()[0] = {3.0, 1.0};
  EXPECT_TRUE(finder.Solve(0, roots, true, true));
  EXPECT_EQ(roots.count, 0);

  finder.GetCoefficients()[1] = {0.5, -2.0};
  EXPECT_TRUE(finder.Solve(1, roots, false, false));
  ASSERT_EQ(roots.count, 1);
  // The root of a1 x + a0 is -a0 / a1.
  const Complex want = -Complex(3.0, 1.0) / Complex(0.5, -2.0);
  EXPECT_NEAR(std::abs(storage[0] - want), 0.0, 1e-15);
}

TEST(RootFinder, LaguerreReportsTheStepThatStopped)
{
  DspOld::RootFinderSpace<4> finder;
  // x^2 + 1 from 0: one full step lands on j, the second sees the root.
  const Complex a[] = {1.0, 0.0, 1.0};
  Complex x = 0.0;
  int iterations = -1;
  EXPECT_TRUE(finder.Laguerre(2, a, x, iterations));
  EXPECT_EQ(iterations, 2);
  EXPECT_NEAR(std::abs(x - Complex(0.0, 1.0)), 0.0, 1e-15);

  // Started on a root, it stops at once.
  x = {0.0, -1.0};
  EXPECT_TRUE(finder.Laguerre(2, a, x, iterations));
  EXPECT_EQ(iterations, 1);
  EXPECT_EQ(x, Complex(0.0, -1.0));
}

TEST(RootFinder, EvaluatesThePolynomialInPolarForm)
{
  DspOld::RootFinderSpace<8> finder;
  const std::vector<Complex> coefficients = {{1.0, -1.0}, 2.0, {0.0, 3.0}, -0.5, {0.25, 0.25}, 1.0};
  std::copy(coefficients.begin(), coefficients.end(), finder.GetCoefficients());
  for (const Complex z : {Complex(0.3, 0.4), Complex(-2.0, 0.0), Complex(0.0, -1.5), Complex(1e-3, 2e-3)})
  {
    for (int degree = 0; degree <= 5; ++degree)
    {
      LongComplex want = 0.0;
      for (int i = degree; i >= 0; --i)
        want = want * LongComplex(z.real(), z.imag()) +
               LongComplex(coefficients[static_cast<std::size_t>(i)].real(),
                           coefficients[static_cast<std::size_t>(i)].imag());
      const Complex got = finder.Evaluate(degree, z);
      // The reference uses Horner's rule in long double, and the tolerance grows with |want| above
      // 1.
      const double tol = 1e-13 * std::max(1.0, static_cast<double>(std::abs(want)));
      EXPECT_NEAR(got.real(), static_cast<double>(want.real()), tol) << z << " degree " << degree;
      EXPECT_NEAR(got.imag(), static_cast<double>(want.imag()), tol) << z << " degree " << degree;
    }
  }
  // At 0 the result is a0 whatever the degree; a negative degree sums nothing elsewhere.
  for (const int degree : {-1, 0, 5, 200})
    EXPECT_EQ(finder.Evaluate(degree, 0.0), coefficients[0]) << degree;
  // Degree 9 gives NaN away from 0, although at 0 even degree 200 returns a0, as checked above.
  EXPECT_EQ(finder.Evaluate(-1, {0.5, 0.5}), Complex(0.0, 0.0));
  EXPECT_TRUE(std::isnan(finder.Evaluate(9, {0.5, 0.5}).real()));
}

TEST(RootFinder, SearchesThatCannotConvergeFailWithoutHanging)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case
  {
    std::string name;
    std::vector<Complex> coefficients;
  };
  // A NaN coefficient and a zero leading coefficient each defeat the search.
  const Case cases[] = {
      {"not a number", {1.0, nan, 1.0}},
      // A zero leading coefficient leaves a root at infinity that no step reaches.
      {"root at infinity", {1.0, 1.0, 0.0}},
  };
  for (const Case& c : cases)
  {
    const Solved solved = SolveFor(c.coefficients, false, false);
    EXPECT_FALSE(solved.converged) << c.name;
    // The roots not found are marked, not left as whatever the list held.
    EXPECT_TRUE(std::isnan(solved.roots[0].real())) << c.name;
  }

  DspOld::RootFinderSpace<4> finder;
  const Complex constant[] = {1.0};
  Complex x = 0.0;
  int iterations = 0;
  // A constant has no root, so Laguerre spends every allowed iteration and reports failure; a
  // negative degree fails as well.
  EXPECT_FALSE(finder.Laguerre(0, constant, x, iterations));
  EXPECT_EQ(iterations, DspOld::RootFinder::kMaxIterations);
  EXPECT_FALSE(finder.Laguerre(-1, constant, x, iterations));
}

TEST(RootFinder, DegreesBeyondTheStorageLeaveNoRoots)
{
  DspOld::RootFinderSpace<4> finder;
  Complex storage[8];
  // The list claims a count of 3 at the start; both the degree too big for a RootFinderSpace<4>
  // and the negative degree reset it to 0.
  DspOld::ComplexList roots{storage, 3, 8};
  EXPECT_FALSE(finder.Solve(5, roots, false, false));
  EXPECT_EQ(roots.count, 0);
  EXPECT_FALSE(finder.Solve(-1, roots, false, false));
  EXPECT_EQ(roots.count, 0);

  // Here the finder could hold degree 3, but the list's third field allows only 2 roots, so Solve
  // refuses.
  DspOld::ComplexList small{storage, 0, 2};
  finder.GetCoefficients()[3] = 1.0;
  EXPECT_FALSE(finder.Solve(3, small, false, false));
  EXPECT_EQ(small.count, 0);

  // Without storage of its own a finder holds no polynomial at all.
  DspOld::RootFinder bare;
  EXPECT_FALSE(bare.Solve(0, roots, false, false));
  EXPECT_TRUE(std::isnan(bare.Evaluate(0, 0.0).real()));
}

TEST(RootFinder, SpaceCopiesSolveFromTheirOwnCoefficients)
{
  DspOld::RootFinderSpace<4> original;
  original.GetCoefficients()[0] = -2.0;
  original.GetCoefficients()[1] = 1.0;
  // After the copy, the original's a0 changes to -7, but the copy still holds -2 and solves x - 2
  // to the root 2, which shows that it owns its coefficient array.
  DspOld::RootFinderSpace<4> copy(original);
  original.GetCoefficients()[0] = -7.0;
  EXPECT_NE(copy.GetCoefficients(), original.GetCoefficients());
  Complex storage[1];
  DspOld::ComplexList roots{storage, 0, 1};
  EXPECT_TRUE(copy.Solve(1, roots, false, false));
  EXPECT_EQ(storage[0], Complex(2.0, 0.0));
}

} // namespace
