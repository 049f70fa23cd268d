#pragma once

// The control tags of the page's controls that the plug-in drives itself, rather than through a parameter.

// The gain-reduction meter.
inline constexpr int kCtrlTagGainReduction = 3;
