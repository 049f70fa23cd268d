#pragma once

// Why a plug-in refused a processing set-up, as far as asking it again tells. setupProcessing takes or
// refuses a set-up whole and keeps the previous one when it refuses, so a host may try other rates with
// the rest of the set-up unchanged before it activates the plug-in: the rates a plug-in takes come from
// the plug-in itself, whichever bundle it is. Asking leaves the plug-in set up at the last rate it took.

#include "platform/vst3/Vst/IAudioProcessor.h"

#include <string>

namespace tarvik::vst3host
{
// Main thread, plug-in inactive, after processor refused setup: why, to follow the plug-in's name, e.g.
// "refuses a rate of 400,000,000 Hz: it takes 1 to 268,435,455 Hz".
std::string WhySetupRefused(Steinberg::Vst::IAudioProcessor& processor,
                            const Steinberg::Vst::ProcessSetup& setup);
} // namespace tarvik::vst3host
