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

#if !defined(TARVIK_FLAVOUR_WIN_AAX)
  // Any thread. The framework's VST 3 interfaces, and the render report for this system's render tool.
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID interfaceId, void** obj) override;
#endif

  // Main thread. The editor keeps its size when the host resizes its window: only the page resizes it.
  void HandleParentWindowResize(int width, int height) override;

  // Construction: the UI mode stored in the plug-in's preferences file, 0 when there is none or it
  // cannot be read; creates the plug-in's data folder when it is missing.
  int32_t LoadPreferences();
  // Main thread. Stores the UI mode in the preferences file; a failed write keeps the old file.
  void SavePreferences(int32_t uiMode);

  // Any thread (host automation: audio thread; page, idle, recall: main thread). Maps one parameter onto
  // the engine and links parameters; acts on the index alone.
  void HandleParamChange(int paramIdx, int source, int sampleOffset) override;
  // Audio thread. The whole chain, in place on the input buffers, then copied to the outputs.
  void ProcessBlock(double** inputs, double** outputs, int nFrames) override;
  // Main thread, on every tick of the framework's idle timer: automatic attack and release from the
  // analyser's estimates, the page's refresh of the values the automatic modes move, and the meter.
  void HandleIdle() override;
  // Audio thread, or the host's set-up thread. Brings the engine to the host's rate, block size and
  // oversampling choice; does nothing when none of them changed.
  void HandleReset() override;

  // What the oversampler's callback holds for one block: the channel count, the compressors, whether
  // they run, the wet share and room for the dry signal when the callback runs in place.
  struct OversampledBlockContext
  {
    int channelCount = 0;
    CompressorChannel* compressors[2] = {nullptr, nullptr};
    bool compIn = true;
    double mix = 1.0;
    double* dry[2] = {nullptr, nullptr};
    int dryCapacity = 0;
  };
  // Audio thread: the oversampler's callback. Runs the compressors on one oversampled chunk and mixes
  // dry and compressed signal.
  static void ProcessOversampledBlock(const OversampledBlockContext& context, double** in, double** out,
                                      int frames) noexcept;
  // Main thread (the host's state calls, preset recall). Appends the state document: every
  // parameter's value by name, as JSON text behind its little-endian 32-bit length.
  bool WriteState(iplug::IByteChunk& chunk) const override;
  // Main thread (the host's state calls, preset recall). Stores the values of the state document at
  // startPos, or of the binary parameter layout when there is no readable document there, then
  // applies every parameter. Returns the position after the document, or the binary reader's result.
  int ReadState(const iplug::IByteChunk& chunk, int startPos) override;
  // Main thread. The page bridge: every page message goes to the dispatcher; each page-ready report sends
  // the parameter list and then runs OnEditorOpened, which sends every value, the plug-in information
  // and the user preset names.
  void OnMessageFromWebView(std::string_view json) override;
  void OnWebContentLoaded() override;
  void OnEditorOpened() override;
  // Main thread, the editor-initialisation function: decodes the embedded page and hands it to the web view.
  void LoadEmbeddedPage();
  // Main thread. The page's key messages. The Windows builds hand the space bar to the UI thread's own
  // message queue and take every key release; the macOS build leaves keys to the framework.
  bool HandleKeyDown(const iplug::IKeyPress& key) override;
  bool HandleKeyUp(const iplug::IKeyPress& key) override;
  // Main thread. The page's tagged messages: factory preset, user preset load and save, preferences and
  // editor size. Always true; a malformed payload does nothing.
  bool HandleUIMessage(int msgTag, int ctrlTag, int dataSize, const void* data) override;

  // Main thread. Lists the user presets in the plug-in's folder (creating the folder when it is missing):
  // the names of the ".fxp" files that LoadUserPreset accepts.
  void ScanUserPresets();
  // Main thread. Applies the user preset file of that name; nothing happens for a refused name or a file
  // that is not a readable preset of this plug-in.
  void LoadUserPreset(std::string_view name);
  // Main thread. Saves the current state as the user preset file of that name (a name that could leave
  // the folder does nothing), then lists the presets again and sends the names to the page, whether or not
  // the file could be written.
  void SaveUserPreset(std::string_view name);
  // Main thread. The user preset names of the last scan to the page, as a JSON array of strings.
  void SendUserPresetNames();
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
  int LastBlockSize() const { return lastBlockSize; }
  int OversamplingFactorInUse() const { return oversamplingFactor; }
  const SharedAttackReleaseAnalyser& Analyser() const { return *attackReleaseAnalyser; }
  double BlockMinGain() const { return blockMinGain.load(std::memory_order_relaxed); }
  double HeldMinGain() const { return heldMinGain.load(std::memory_order_relaxed); }
  bool UiRefreshPending() const { return uiRefreshPending.load(std::memory_order_relaxed); }
  // Main thread: reads and clears the page-refresh request.
  bool TakeUiRefreshPending() { return uiRefreshPending.exchange(false, std::memory_order_relaxed); }
  bool Bypassed() const { return bypassed.load(std::memory_order_relaxed); }

private:
  void InitParameters();
  void PrepareEngineDefaults();
  void ProcessChunk(double** inputs, double** outputs, int offset, int frames, int connected);
  void StopAutomaticModes();
  void ControlGainReduction();

  int lastChannelCount = 0;
  int lastBlockSize = 0;
  // 0 until the first reset: processing and idle do nothing until then.
  std::atomic<int> lastSampleRate{0};
  // The host's rate as the last reset saw it, fraction included: a rate such as 44100.5 is not a change.
  double resetSampleRate = 0.0;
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
  // The dry signal of an in-place oversampled chunk, per channel; sized by every reset.
  std::vector<double> dryScratch;
};
