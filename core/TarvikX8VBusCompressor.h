#pragma once

#include "core/Flavour.h"
#include "core/ParamIds.h"
#include "core/PendingParams.h"
#include "engine/SignalChain.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// The plug-in: one object per inserted effect. The engine and its settings have one writer, the audio
// thread: the parameter hook, on whatever thread it runs, only marks a parameter for the engine, and the
// block hook takes the marks and the parameters' values at the start of its next block. The other members
// shared between the audio thread and the main thread without a lock are atomics with relaxed ordering:
// each is a lone flag or value whose last write wins, and nothing is published through them.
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

  // Any thread (host automation: audio thread; page, idle, recall: main thread). Marks the parameter for
  // the engine, raises the request flags and applies the links' edits, except for a recall, which keeps
  // every value it stored, and for a value the host sends that the processing already works with; uses
  // the sample offset only to tell the host where the linked edits belong.
  void HandleParamChange(int paramIdx, int source, int sampleOffset) override;
  // Audio thread. The whole chain, in place on the input buffers, then copied to the outputs.
  void ProcessBlock(double** inputs, double** outputs, int nFrames) override;
  // Main thread, on every tick of the framework's idle timer: automatic attack and release from the
  // analyser's estimates, the page's refresh of the values the automatic modes move, and the meter.
  void HandleIdle() override;
  // Main thread, the framework's reset while nothing processes (the host sets up, starts or stops
  // processing): makes room for the host's rate and largest block, then brings the engine to the rate,
  // block size and oversampling choice (nothing when none of them changed). The block hook runs the same
  // reset itself when they change, within that room.
  void HandleReset() override;
  // Main thread, or the audio thread of a host that switches processing there, never during a block: the
  // host sets up, starts or stops processing. The next block starts from a chain as fresh as a new one.
  void HandleClear() override;
  // Any thread: the rates the engine can run, with the compressors at every oversampling choice.
  bool AcceptsSampleRate(double rate) const override;

  // The oversampler's callback and what it holds for one chunk (see SignalChain).
  using OversampledBlockContext = SignalChain::OversampledBlockContext;
  static void ProcessOversampledBlock(const OversampledBlockContext& context, double** in, double** out,
                                      int frames) noexcept
  {
    SignalChain::ProcessOversampledBlock(context, in, out, frames);
  }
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
  // Any thread: the longest document the state reader takes, with its length, or the binary layout when
  // that is longer.
  int MaxStateBytes() const override;

  // Read-only views of the state that the hooks share, for the host tools and tests.
  int LastSampleRate() const
  {
    return lastSampleRate.load(std::memory_order_relaxed);
  }
  bool ResetRequested() const
  {
    return resetRequested.load(std::memory_order_relaxed);
  }
  int DarkMode() const
  {
    return darkMode;
  }
  const std::vector<std::string>& UserPresetNames() const
  {
    return userPresetNames;
  }
  // The engine belongs to the audio thread: read it there, or while nothing processes.
  const HalfbandOversampler& Oversampler() const
  {
    return chain.oversampler;
  }
  const CompressorChannel& Compressor(int channel) const
  {
    return chain.compressors[channel];
  }
  const AnalogStage& PreStage(int channel) const
  {
    return chain.preStages[channel];
  }
  const AnalogStage& PostStage(int channel) const
  {
    return chain.postStages[channel];
  }
  const AutoGainVU& InputMeter() const
  {
    return chain.inputMeter;
  }
  const ChainSettings& EngineSettings() const
  {
    return settings;
  }
  int LastBlockSize() const
  {
    return lastBlockSize;
  }
  int OversamplingFactorInUse() const
  {
    return oversamplingFactor;
  }
  const SharedAttackReleaseAnalyser& Analyser() const
  {
    return chain.attackReleaseAnalyser;
  }
  double BlockMinGain() const
  {
    return blockMinGain.load(std::memory_order_relaxed);
  }
  double HeldMinGain() const
  {
    return heldMinGain.load(std::memory_order_relaxed);
  }
  bool UiRefreshPending() const
  {
    return uiRefreshPending.load(std::memory_order_relaxed);
  }
  // Main thread: reads and clears the page-refresh request.
  bool TakeUiRefreshPending()
  {
    return uiRefreshPending.exchange(false, std::memory_order_relaxed);
  }
  bool Bypassed() const
  {
    return bypassed.load(std::memory_order_relaxed);
  }

private:
  void InitParameters();
  void PrepareEngineDefaults();
  // Audio thread: the reset proper, within the room the framework's reset made.
  void ResetEngine();
  // Audio thread: the engine takes every parameter marked since the last time, with its value now.
  void TakeEngineChanges();
  void ApplyToEngine(int paramIdx);
  // Any thread: a change the plug-in makes to one of its parameters in response to another (a link, the
  // automatic makeup): stored, told to the host at sampleOffset, and marked for the engine. A value the
  // parameter already has is no change: the host, which records every edit it hears, hears nothing. When
  // the host sets that parameter itself among the changes that caused this one, the host's value stands
  // and nothing happens.
  void ApplyLinkedEdit(int paramIdx, double plain, int sampleOffset);
  // Any thread: an automatic mode moves a parameter to a normalised value, through SetParamAndNotifyHost
  // when the value differs from the parameter's; nothing (no edit, no hook) when it is the same.
  void MoveParam(int paramIdx, double normalized, int sampleOffset);
  void ProcessChunk(double** inputs, double** outputs, int offset, int frames, int connected);
  void StopAutomaticModes();
  void ControlGainReduction(int sampleOffset);

  int lastChannelCount = 0;
  int lastBlockSize = 0;
  // 0 until the first reset: processing and idle do nothing until then.
  std::atomic<int> lastSampleRate{0};
  // The host's rate as the last reset saw it, fraction included: a rate such as 44100.5 is not a change.
  double resetSampleRate = 0.0;
  int oversamplingFactor = 1;
  bool transportWasRunning = false;
  std::atomic<bool> resetRequested{true};
  // Set by the framework's restarts, taken by the next block.
  std::atomic<bool> clearRequested{false};
  std::atomic<bool> bypassed{false};
  // Whether a threshold or ratio change has reached the hook: until then the compressors' ratio is 1,
  // which is what the automatic makeup reads.
  std::atomic<bool> ratioChosen{false};
  std::atomic<bool> uiRefreshPending{false};
  std::vector<std::string> userPresetNames;
  std::atomic<double> blockMinGain{1.0};
  std::atomic<double> heldMinGain{1.0};
  // Held only while a user preset file or the preferences file is written.
  std::mutex fileMutex;
  int darkMode = 0;
  // The oversampler, compressors, analog stages, attack/release analyser and input meter. The analyser
  // starts again at every reset; until the first one it is seeded with the framework's rate.
  SignalChain chain;
  // Parameters whose values the engine has still to take.
  PendingParams engineChanges;
  // The audio thread's settings: the chain's, and those of automatic gain-reduction control.
  ChainSettings settings;
  bool autoGainReduction = false;
  double targetGainReductionDb = 0.0;
};
