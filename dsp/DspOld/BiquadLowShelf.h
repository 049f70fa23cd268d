#pragma once

#include "dsp/DspOld/BiquadLs.h"
#include "dsp/DspOld/CascadeFilter.h"

namespace DspOld
{

// A low shelf that runs N interleaved channels. The design and the runner share one Cascade.
template <int N> class BiquadLowShelf : public BiquadLs, public BiquadFilter<N>
{
};

} // namespace DspOld
