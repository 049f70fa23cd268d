#pragma once

#include "dsp/DspOld/Cascade.h"
#include "dsp/DspOld/CascadeFilter.h"

#include <cstdint>
#include <span>

namespace DspOld
{

// Runners for exactly two interleaved channels through one stage, for callers that keep a stage and its
// two histories themselves rather than in a filter object. Both run in place and leave everything alone
// when count is 0. The CascadeFilter members for float samples and direct form I are declared with
// CascadeFilter and defined with these.

// Direct form I. Frame i starts at samples + i * (2 + stride); history[c] belongs to channel c and holds
// x[n-1], x[n-2], y[n-1], y[n-2]. Every output gets kAntiDenormal added, which the recursion carries on,
// so that silence never decays into denormal numbers.
void ProcessStereoDf1(uint64_t count, double* samples, const CascadeStage& stage,
                      std::span<CascadeHistory, 2> history, int stride);
void ProcessStereoDf1(uint64_t count, float* samples, const CascadeStage& stage,
                      std::span<CascadeHistory, 2> history, int stride);

// Direct form II with the coefficient glide of the two-channel path of CascadeFilter::Process, on packed
// pairs (frame i at samples + 2i): a change of the stage's coefficients glides in over the block, after
// which the stage's previous set holds the design. history[0] belongs to channel 1, history[1] to
// channel 0, as on that path.
void ProcessStereoGlide(uint64_t count, double* samples, CascadeStage& stage,
                        std::span<CascadeHistory, 2> history);
void ProcessStereoGlide(uint64_t count, float* samples, CascadeStage& stage,
                        std::span<CascadeHistory, 2> history);

} // namespace DspOld
