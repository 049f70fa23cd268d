#pragma once

#include "platform/iplug/IByteChunk.h"
#include "platform/iplug/IParam.h"
#include "platform/iplug/IPlugConfig.h"
#include "platform/iplug/TakenValues.h"
#include "platform/iplug/WebViewEditorDelegate.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace iplug
{

// A preset slot: a name and the state that WriteState produced for it.
struct IPreset
{
  bool initialised = false;
  std::string name;
  IByteChunk state;
};

// The format-independent part of a plug-in: identity, parameters, preset slots and the state hooks.
class IPluginBase : public WebViewEditorDelegate
{
public:
  IPluginBase(const InstanceInfo& info, const Config& config);
  ~IPluginBase() override;

  // Any thread (host automation: audio thread; page, idle, recall: main thread).
  // Applies a parameter's value to the plug-in; the framework has already stored the value.
  virtual void HandleParamChange(int paramIdx, int source, int sampleOffset);
  // Main thread: a tagged message from the page; true when it was handled.
  virtual bool HandleUIMessage(int msgTag, int ctrlTag, int dataSize, const void* data);
  // Main thread: appends the plug-in's state to chunk; the framework's own form is the binary
  // parameter layout. True when the chunk is not empty afterwards.
  virtual bool WriteState(IByteChunk& chunk) const;
  // Main thread: restores the state at startPos; returns the position after what it read, or -1.
  virtual int ReadState(const IByteChunk& chunk, int startPos);
  // Any thread: the most bytes ReadState takes of one state, whatever form it reads; the format wrappers
  // read no more of a host's stream than this and their own framing. The framework's answer is the
  // binary layout's size.
  virtual int MaxStateBytes() const;
  // Any thread (the one that made the change): the UI-side notification that follows HandleParamChange on recall.
  virtual void OnParamChangeUI(int paramIdx, int source);

  const Config& GetConfig() const { return pluginConfig; }
  const InstanceInfo& GetInstanceInfo() const { return instanceInfo; }

  int NParams() const { return static_cast<int>(params.size()); }
  // The parameter at index, or nullptr outside 0 to NParams() - 1.
  IParam* ParamAt(int paramIdx);
  const IParam* ParamAt(int paramIdx) const;
  const IParam* EditorParam(int paramIdx) const override { return ParamAt(paramIdx); }

  int NPresets() const { return static_cast<int>(presets.size()); }
  const IPreset* PresetAt(int presetIdx) const;
  int CurrentPresetIdx() const { return currentPresetIdx; }

  // The binary parameter layout: one little-endian 64-bit float per parameter, in index order.
  bool WriteParamsBinary(IByteChunk& chunk) const;
  // Reads the binary layout at startPos, stores the values, then applies every parameter with source
  // recall. Returns the position after the last value, -1 when the chunk ended early, startPos when
  // startPos is negative.
  int ReadParamsBinary(const IByteChunk& chunk, int startPos);
  // Any thread. The position after the binary layout at startPos when it holds, for every parameter, a
  // finite value inside the parameter's range; -1 for anything else (a state cut short, another
  // plug-in's bytes, noise), which would be read as values the plug-in never held.
  int BinaryParamsEnd(const IByteChunk& chunk, int startPos) const;

  // HandleParamChange and OnParamChangeUI for every parameter in index order, each value taken first.
  void ApplyEveryParam(int source);

  // Any thread. The parameter's value as it stands is taken as the one the processing works with
  // (TakenValues.h). The framework takes it before each hook call; a plug-in that stores a value without
  // running its hook takes it itself.
  void TakeParamValue(int paramIdx);

  // Any thread, the format wrappers' entry for a host's change (VST3: inside the process call; AAX: the
  // host's parameter thread): the host's normalised value is taken and judged against the value taken
  // before, then stored, and HandleParamChange runs with source host automation.
  void ApplyHostValue(int paramIdx, double normalized, int sampleOffset);
  // Any thread, inside HandleParamChange for a change with source host automation: whether the host sent
  // the value the plug-in had already taken for that parameter (after a restore, or one the plug-in told
  // it), which is no change.
  bool HostSendsTakenValue(int paramIdx) const
  {
    return paramIdx >= 0 && hostSendsTakenValue.load(std::memory_order_relaxed) == paramIdx;
  }
  // Main thread. Every parameter's normalized value to the page, in index order.
  void SendParamValuesToPage();

  // Main thread. Every parameter takes its default value; no hook runs and the host is not told.
  void DefaultParamValues();
  // Main thread. Restores the first preset whose name is exactly this one; nothing for the empty name or
  // a name no preset has. False when nothing was restored.
  bool RestorePresetByName(const std::string& name);

  // Main thread. Writes the current state as a preset file (IPlugPresetFile.h); the old file stays whole
  // when anything fails, and ReportFileError tells the error number. False then.
  bool WritePresetFile(const char* path);
  // Main thread. How a failed file write is told: "Error %d \n" with the error number, on standard output.
  static void ReportFileError(int error);
  // Main thread. Applies a preset file: its state becomes the current preset's (and its program name the
  // preset's name, when it has one), which is then restored. 0, and nothing changes, for anything but a
  // preset file of this plug-in whose state is the plug-in's own document or a whole binary layout.
  int ReadPresetFile(const char* path);
  // Main thread. ReadPresetFile on the bytes of a file already read; the same answers.
  int ReadPresetBytes(const uint8_t* data, std::size_t size);
  // Any thread. Whether the chunk holds at startPos a state that ReadState reads as the plug-in's own,
  // rather than one it could only guess at. The framework's answer: always.
  virtual bool IsStateDocument(const IByteChunk& chunk, int startPos) const;

protected:
  // For each of count presets: takes the first unused slot, names it (or "Empty"), stores WriteState's
  // output.
  void AddFactoryPreset(const char* name = nullptr, int count = 1);
  // Main thread. Restores a preset slot through ReadState, makes it the current one and sends every value
  // to the page; false, with nothing sent, for an unused or unknown slot or a failed read.
  bool RestorePreset(int presetIdx);

private:
  InstanceInfo instanceInfo;
  Config pluginConfig;
  std::vector<std::unique_ptr<IParam>> params;
  TakenValues takenValues;
  // The parameter whose host change, its value taken already, HandleParamChange is running for; -1
  // otherwise. Hosts send their changes from one thread.
  std::atomic<int> hostSendsTakenValue{-1};
  std::vector<IPreset> presets;
  int currentPresetIdx = 0;
};

} // namespace iplug
