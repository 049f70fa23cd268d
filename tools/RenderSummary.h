#pragma once

#include "tools/Renderer.h"

#include <string>

// Prints what a render did: peak and RMS per channel in and out, the largest gain reduction, the
// oversampling factor, the time taken and the real-time factor.
void PrintRenderSummary(const std::string& from, const std::string& to, int sampleRate, int blockSize,
                        const RenderStats& stats);
