#pragma once

#include "dsp/DspOld/PoleZeroLayout.h"

namespace DspOld
{

// Analog prototype designs. Each writes the poles and zeros of a normalised s-plane filter of
// params.order poles, and its gain point, into the layout it shares through the virtual base; a bilinear
// map then places it in the digital band. Combine a design with its storage as AnalogPrototype<Design, N>.
//
// A design writes a layout with no roots (a wire, once mapped and built) instead of roots that are not
// finite: when the order does not fit the storage, and when the parameters put a division by zero in the
// formulas (a Chebyshev design without ripple or stop-band depth, a Chebyshev I shelf of 0 dB, a flat
// Chebyshev II shelf, ...). A
// zero at infinity is written as (+inf, 0) and is not a fault.

// Poles on a circle of radius tan(pi/4), zeros at infinity; gain 1 at DC.
class ButterworthLowPass : public virtual PoleZeroLayout
{
public:
  void Design(const DesignParams& params);
};

// gainDb below the edge, 0 dB above it; poles and zeros on circles of radius 1/b and b, b^2n the gain.
class ButterworthLowShelf : public virtual PoleZeroLayout
{
public:
  void Design(const DesignParams& params);
};

// Ripples by rippleDb in the pass band, whose top is at 0 dB: DC sits at -rippleDb for an even order.
class ChebyshevILowPass : public virtual PoleZeroLayout
{
public:
  void Design(const DesignParams& params);
};

// A shelf of gainDb whose ripple is rippleDb, at most |gainDb|; 0 dB at the high end.
class ChebyshevILowShelf : public virtual PoleZeroLayout
{
public:
  void Design(const DesignParams& params);
};

// Flat pass band, stop band from the edge on at most -stopDb, zeros on the imaginary axis.
class ChebyshevIILowPass : public virtual PoleZeroLayout
{
public:
  void Design(const DesignParams& params);
};

// A shelf of gainDb with a stop-band depth of rippleDb (not stopDb); 0 dB at the high end. A gain of
// -2 x rippleDb (the 0 dB shelf without ripple included) is flat: no roots, a wire.
class ChebyshevIILowShelf : public virtual PoleZeroLayout
{
public:
  void Design(const DesignParams& params);
};

// Poles at the roots of the reverse Bessel polynomial, scaled by 1 / sqrt((2n - 1) ln 2); zeros at
// infinity. The polynomial grows ill-conditioned fast: the poles are good to about 1e-6 at order 20 and
// lose all accuracy beyond order 30. Returns false, with no roots, when the order does not fit (at most
// 100), the root finder does not converge, or a pole comes out of the left half plane (from about order
// 69 on).
class BesselLowPass : public virtual PoleZeroLayout
{
public:
  bool Design(const DesignParams& params);
};

} // namespace DspOld
