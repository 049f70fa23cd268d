#pragma once

// Turning a digital pole/zero layout into the stages of a cascade. This sits with the layouts, above the
// cascade: the cascade itself knows nothing of poles and zeros.

#include "dsp/DspOld/Cascade.h"
#include "dsp/DspOld/PoleZeroLayout.h"

namespace DspOld
{

// Builds the stages of cascade from a digital pole/zero layout and fixes the gain at the layout's normal
// frequency. A layout that needs more stages than the storage holds leaves no stage in use, and so does
// one whose response at the normal frequency is not a finite number (a pole there, or a pole and a zero
// that rounding has put on top of each other): such a layout is no filter, and the cascade is a wire.
// A zero on the normal frequency leaves no gain to scale to: the stages keep their unscaled gain.
void SetLayout(Cascade& cascade, const PoleZeroLayout& layout);
// Places the denominator factor 1 - c1 z^-1 - c2 z^-2; placed counts the stages filled from the end.
void AddPoleFactor(Cascade& cascade, int& placed, double c1, double c2);
// Places the numerator factor q0 + q1 z^-1 + q2 z^-2, counted like the poles.
void AddZeroFactor(Cascade& cascade, int& placed, double q0, double q1, double q2);

} // namespace DspOld
