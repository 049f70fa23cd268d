#pragma once

#include "tools/Renderer.h"

#include <string>
#include <vector>

// What a render was asked to do, as the summary repeats it.
struct RenderJob
{
  std::string plugin; // the plug-in's name
  std::string bundle;
  std::vector<ParameterSetting> settings;
  std::string from;
  std::string to;
  int format = 0; // the output's libsndfile format
  int sampleRate = 0;
  int blockSize = 0;
};

// Prints what a render did: the plug-in, its settings in forms --set takes (and the titles of the ones
// written by id on a line of their own, where they cannot be taken for part of a setting), the files and
// the output's format, peak and RMS per channel in and out, the largest gain reduction, the oversampling
// factor, the delay reported to hosts and the one the plug-in really has, the time taken and the
// real-time factor (or, for an input of no frames, that nothing was rendered).
void PrintRenderSummary(const RenderJob& job, const RenderStats& stats);
