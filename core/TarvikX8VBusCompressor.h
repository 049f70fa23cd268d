#pragma once

#include "core/Flavour.h"
#include "core/ParamIds.h"
#include "dsp/HalfbandOversampler.h"
#include "engine/AnalogStage.h"
#include "engine/AutoGainVU.h"
#include "engine/CompressorChannel.h"
#include "engine/SharedAttackReleaseAnalyser.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// The plug-in: one object per inserted effect. The members shared between the audio thread and the
// main thread without a lock are atomics with relaxed ordering: each is a lone flag or value whose
// last write wins, and nothing is published through them.
class TarvikX8VBusCompressor : public tarvik::PluginBase
{
public:
  explicit TarvikX8VBusCompressor(const iplug::InstanceInfo& info);
  ~TarvikX8VBusCompressor() override;

  // Main thread. The editor keeps its size when the host resizes its window: only the page resizes it.
  void HandleParentWindowResize(int width, int height) override;

  // Construction: the UI mode stored in the plug-in's preferences file, 0 when there is none or it
  // cannot be read; creates the plug-in's data folder when it is missing.
  int32_t LoadPreferences();
  // Main thread. Stores the UI mode in the preferences file; a failed write keeps the old file.
  void SavePreferences(int32_t uiMode);

  // Main thread. The page's tagged messages: factory preset, user preset load and save, preferences and
  // editor size. Always true; a malformed payload does nothing.
  bool HandleUIMessage(int msgTag, int ctrlTag, int dataSize, const void* data) override;

  // Main thread. Lists the user presets in the plug-in's folder (creating the folder when it is missing):
  // the names of the ".fxp" entries that LoadUserPreset accepts.
  void ScanUserPresets();
  // Main thread. Applies the user preset file of that name; nothing happens for a refused name or a file
  // that is not a readable preset of this plug-in.
  void LoadUserPreset(std::string_view name);
  // Main thread. Saves the current state as the user preset file of that name (a refused name does
  // nothing), then lists the presets again.
  void SaveUserPreset(std::string_view name);
  // A state document that the state reader takes as this plug-in's own.
  bool IsStateDocument(const iplug::IByteChunk& chunk, int startPos) const override;

  // Read-only views of the state that the hooks share, for the host tools and tests.
  int LastSampleRate() const { return lastSampleRate.load(std::memory_order_relaxed); }
  bool ResetRequested() const { return resetRequested.load(std::memory_order_relaxed); }
  int DarkMode() const { return darkMode; }
  const std::vector<std::string>& UserPresetNames() const { return userPresetNames; }
  const HalfbandOversampler& Oversampler() const { return oversampler; }
  const CompressorChannel& Compressor(int channel) const { return compressors[channel]; }
  const AnalogStage& PreStage(int channel) const { return preStages[channel]; }
  const AnalogStage& PostStage(int channel) const { return postStages[channel]; }
  const AutoGainVU& InputMeter() const { return inputMeter; }

private:
  void InitParameters();
  void PrepareEngineDefaults();

  int lastChannelCount = 0;
  int lastBlockSize = 0;
  // 0 until the first reset: processing and idle do nothing until then.
  std::atomic<int> lastSampleRate{0};
  int oversamplingFactor = 1;
  bool transportWasRunning = false;
  std::atomic<bool> resetRequested{true};
  std::atomic<bool> bypassed{false};
  std::atomic<bool> uiRefreshPending{false};
  std::vector<std::string> userPresetNames;
  std::atomic<double> blockMinGain{1.0};
  std::atomic<double> heldMinGain{1.0};
  // Held only while a user preset file or the preferences file is written.
  std::mutex fileMutex;
  HalfbandOversampler oversampler{kFactor1x, true, 2, 2};
  int darkMode = 0;
  CompressorChannel compressors[2];
  // Each stage draws its own component offset, so no two instances or channels colour alike.
  AnalogStage preStages[2];
  AnalogStage postStages[2];
  // Replaced at every reset; until the first one it is seeded with the framework's rate.
  std::unique_ptr<SharedAttackReleaseAnalyser> attackReleaseAnalyser;
  AutoGainVU inputMeter;
};
