#pragma once

#include "dsp/DspOld/Cascade.h"

namespace DspOld
{

// A filter of one stage: the base of every single-biquad design. The stage starts zeroed, and must be
// designed before the filter runs.
class Biquad : public CascadeSpace<1>
{
public:
  Biquad() { numStages = 1; }
};

} // namespace DspOld
