#pragma once

namespace iplug
{

// Who changed a parameter: the second argument of HandleParamChange.
enum ParamChangeSource : int
{
  kSourceInitialisation = 0, // VST3: every parameter once when the host initialises the plug-in
  kSourceHostAutomation = 1, // host automation
  kSourceRecall = 2,         // a state or preset restored
  kSourcePlugin = 3,         // the editor page and the plug-in's own changes
};

// The sample offset of changes that do not come from inside a processed block.
inline constexpr int kNoSampleOffset = -1;

} // namespace iplug
