#pragma once

#include <vector>

// The built-in test signal: stereo tone bursts at -30, -20, -10 and -3 dBFS, each 1 s long and followed
// by 0.5 s of silence, at the given rate. Channel 1 is a fifth above channel 0.
std::vector<std::vector<double>> MakeTestSignal(int sampleRate);
