// The VST 3 component and audio processor side of the framework: lifecycle, buses and processing.

#include "platform/iplug/IPlugVST3.h"

#include "platform/iplug/IPlugConstants.h"
#include "platform/vst3/TextFields.h"
#include "platform/vst3/Vst/IHostApplication.h"
#include "platform/vst3/Vst/IParameterChanges.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace iplug
{
namespace
{
constexpr int kMaxChannels = 2;

// The channel count of a speaker arrangement this plug-in takes, or 0. Some hosts describe a mono bus by
// its left speaker alone.
int32 ChannelsOf(SpeakerArrangement arr)
{
  if (arr == SpeakerArr::kMono || arr == SpeakerArr::kSpeakerL)
  {
    return 1;
  }
  return arr == SpeakerArr::kStereo ? 2 : 0;
}

// The name the host gives through its application context, or nothing when it gives none.
std::string HostNameOf(FUnknown* context)
{
  void* obj = nullptr;
  if (!context || context->queryInterface(IHostApplication::iid, &obj) != kResultOk || !obj)
  {
    return {};
  }
  auto* application = static_cast<IHostApplication*>(obj);
  String128 name{};
  const bool named = application->getName(name) == kResultOk;
  application->release();
  name[127] = 0; // whatever the host wrote, the text ends inside the field
  return named ? Utf8FromUtf16(name, 128) : std::string();
}

SpeakerArrangement ArrangementOf(int32 channels)
{
  return channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
}

bool IsMainAudioBus(MediaType type, int32 index)
{
  return type == kAudio && index == 0;
}

} // namespace

IPlugVST3::IPlugVST3(const InstanceInfo& info, const Config& config)
    : IPlugAPIBase(info, config), IPlugProcessor(config),
      hostSets(static_cast<std::size_t>(std::max(config.nParams, 0)), 0)
{
  InitSwitchParam(hostBypassParam, "Bypass", false, "off", "on");
  SetHostNotifications(this);
}

IPlugVST3::~IPlugVST3() = default;

void IPlugVST3::HostInitialize()
{
  for (int i = 0; i < NParams(); ++i)
  {
    TakeParamValue(i);
    HandleParamChange(i, kSourceInitialisation, kNoSampleOffset);
  }
}

void IPlugVST3::HostAutomation(int paramIdx, double normalized, int sampleOffset)
{
  // VST 3 hosts deliver automation inside the process call; a call of its own counts as one.
  const ProcessingCallScope processing(*this);
  if (paramIdx == static_cast<int>(kBypassParamId))
  {
    ApplyNormalized(hostBypassParam, normalized);
    SetBypassed(ParamValue(hostBypassParam) >= 0.5);
    return;
  }
  if (ParamAt(paramIdx))
  {
    ApplyHostValue(paramIdx, normalized, sampleOffset);
    QueueHostValueForEditor(paramIdx);
  }
}

void IPlugVST3::SetHostBypassed(bool bypassed)
{
  SetParamValue(hostBypassParam, bypassed ? 1.0 : 0.0);
  SetBypassed(bypassed);
}

bool IPlugVST3::SerializeState(IByteChunk& stream) const
{
  IByteChunk chunk;
  if (!WriteState(chunk))
    return false;
  stream.PutBytes(chunk.Data(), chunk.Size());
  const int32_t bypass = HostBypassed() ? 1 : 0;
  stream.Put(bypass);
  return true;
}

int IPlugVST3::UnserializeState(const IByteChunk& stream, int startPos)
{
  const int pos = ReadState(stream, startPos);
  int32_t bypass = 0;
  const int end = stream.Get(&bypass, pos); // -1 for a negative position or fewer than 4 bytes left
  if (end < 0)
    return -1;
  SetHostBypassed(bypass != 0);
  OnRestoreState();
  return end;
}

tresult PLUGIN_API IPlugVST3::queryInterface(const TUID interfaceId, void** obj)
{
  if (obj && interfaceId &&
      (QueryInterfaceAs<IMidiMapping>(interfaceId, static_cast<IMidiMapping*>(this), obj) ||
       QueryInterfaceAs<ChannelContext::IInfoListener>(
           interfaceId, static_cast<ChannelContext::IInfoListener*>(this), obj)))
  {
    return kResultOk;
  }
  return SingleComponentEffect::queryInterface(interfaceId, obj);
}

tresult PLUGIN_API IPlugVST3::initialize(FUnknown* context)
{
  // The component's initialisation counts; the controller's repeat of it finds the object ready.
  const tresult result = SingleComponentEffect::initialize(context);
  if (result != kResultOk)
  {
    return result;
  }
  // The framework tells hosts apart by name (one of them gets a long processing tail).
  SetHost(HostNameOf(context).c_str());
  HostInitialize();
  runLoopTimer.Start(context, *this, kIdleTimerMs);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::terminate()
{
  // Before the host context goes: no tick may come after the host was told the plug-in ended.
  runLoopTimer.Stop();
  return SingleComponentEffect::terminate();
}

int32 PLUGIN_API IPlugVST3::getBusCount(MediaType type, BusDirection dir)
{
  return type == kAudio && (dir == kInput || dir == kOutput) ? 1 : 0;
}

tresult PLUGIN_API IPlugVST3::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus)
{
  if (!IsMainAudioBus(type, index) || (dir != kInput && dir != kOutput))
  {
    return kInvalidArgument;
  }
  // Cleared as a whole, padding and the name's unused tail included, so every call gives the same bytes.
  std::memset(static_cast<void*>(&bus), 0, sizeof bus);
  bus.mediaType = kAudio;
  bus.direction = dir;
  bus.channelCount = dir == kInput ? inputChannels : outputChannels;
  const char* name = dir == kInput ? "Input" : "Output";
  CopyTextAsUtf16(bus.name, 128, name, std::strlen(name));
  bus.busType = kMain;
  bus.flags = BusInfo::kDefaultActive;
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::activateBus(MediaType type, BusDirection dir, int32 index, TBool state)
{
  if (!IsMainAudioBus(type, index) || (dir != kInput && dir != kOutput))
  {
    return kInvalidArgument;
  }
  (dir == kInput ? inputBusActive : outputBusActive) = state != 0;
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setActive(TBool)
{
  HandleClear();
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                 SpeakerArrangement* outputs, int32 numOuts)
{
  if (numIns != 1 || numOuts != 1 || !inputs || !outputs)
  {
    return kResultFalse;
  }
  const int32 ins = ChannelsOf(inputs[0]);
  const int32 outs = ChannelsOf(outputs[0]);
  for (const ChannelIO& io : ChannelIOs())
  {
    if (ins > 0 && io.inputs == ins && io.outputs == outs)
    {
      inputChannels = ins;
      outputChannels = outs;
      return kResultTrue;
    }
  }
  return kResultFalse;
}

tresult PLUGIN_API IPlugVST3::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr)
{
  if (index != 0 || (dir != kInput && dir != kOutput))
  {
    return kInvalidArgument;
  }
  arr = ArrangementOf(dir == kInput ? inputChannels : outputChannels);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::canProcessSampleSize(int32 symbolicSampleSize)
{
  return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API IPlugVST3::getLatencySamples()
{
  return static_cast<uint32>(std::max(0, GetConfig().latency));
}

uint32 PLUGIN_API IPlugVST3::getTailSamples()
{
  return static_cast<uint32>(std::max(0, GetTailSize()));
}

uint32 PLUGIN_API IPlugVST3::getProcessContextRequirements()
{
  return IProcessContextRequirements::kNeedTransportState;
}

tresult PLUGIN_API IPlugVST3::setupProcessing(ProcessSetup& setup)
{
  // A set-up the plug-in cannot process is refused whole: the previous one stays.
  if ((setup.symbolicSampleSize != kSample32 && setup.symbolicSampleSize != kSample64) ||
      !AcceptsSampleRate(setup.sampleRate) || setup.maxSamplesPerBlock <= 0)
  {
    return kInvalidArgument;
  }
  scratchFrames = std::min(setup.maxSamplesPerBlock, kMaxFramesPerCall);
  scratch.assign(static_cast<std::size_t>(scratchFrames) * 2 * kMaxChannels, 0.0);
  for (int c = 0; c < kMaxChannels; ++c)
  {
    inputPtrs[c] = scratch.data() + static_cast<std::size_t>(c) * static_cast<std::size_t>(scratchFrames);
    outputPtrs[c] =
        inputPtrs[c] + static_cast<std::size_t>(kMaxChannels) * static_cast<std::size_t>(scratchFrames);
  }
  SetSampleRate(setup.sampleRate);
  SetBlockSize(scratchFrames);
  HandleReset();
  HandleClear();
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setProcessing(TBool)
{
  // Both ways: processing starts from the engine's current set-up and ends with a clean one.
  if (scratchFrames > 0)
  {
    HandleReset();
  }
  HandleClear();
  return kResultOk;
}

void IPlugVST3::ApplyHostAutomation(ProcessData& data)
{
  IParameterChanges* changes = data.inputParameterChanges;
  if (!changes)
  {
    return;
  }
  // The value a queue leaves its parameter with: its last point, when that is a number.
  struct LastPoint
  {
    ParamID id = 0;
    int32 offset = 0;
    Vst::ParamValue value = 0.0;
  };
  const auto lastPointOf = [&changes](int32 index, LastPoint& last)
  {
    // The list owns its queues; they are used here without a reference of our own.
    IParamValueQueue* queue = changes->getParameterData(index);
    const int32 points = queue ? queue->getPointCount() : 0;
    if (points <= 0 || queue->getPoint(points - 1, last.offset, last.value) != kResultOk ||
        !std::isfinite(last.value))
    {
      return false;
    }
    last.id = queue->getParameterId();
    return true;
  };
  const int32 count = changes->getParameterCount();
  // Every parameter the host sets in the block is known before any is applied: a link or the automatic
  // makeup that derives one of them from another of them gives way to the host's own value, whichever of
  // the two queues comes first. What the plug-in's automatic modes move later in the block derives as
  // always.
  LastPoint last;
  for (int32 i = 0; i < count; ++i)
  {
    if (lastPointOf(i, last) && last.id < static_cast<ParamID>(hostSets.size()))
    {
      hostSets[last.id] = 1;
    }
  }
  for (int32 i = 0; i < count; ++i)
  {
    if (lastPointOf(i, last) && (last.id == kBypassParamId || last.id < static_cast<ParamID>(NParams())))
    {
      HostAutomation(static_cast<int>(last.id), last.value, last.offset);
    }
  }
  std::fill(hostSets.begin(), hostSets.end(), 0);
}

tresult PLUGIN_API IPlugVST3::process(ProcessData& data)
{
  // For the whole call, and only for it, this thread is the one whose edits go into the block's list:
  // any other thread's edits meanwhile go to the component handler.
  const ProcessingCallScope processing(*this);
  // The plug-in's edits made from here on go back with this block.
  struct BlockEdits
  {
    BlockEdits(IPlugVST3& p, ProcessData& d) : plugin(p)
    {
      plugin.outputChanges = d.outputParameterChanges;
      plugin.blockFrames = d.numSamples;
      plugin.pieceOffset = 0;
    }
    ~BlockEdits() { plugin.outputChanges = nullptr; }
    BlockEdits(const BlockEdits&) = delete;
    BlockEdits& operator=(const BlockEdits&) = delete;
    IPlugVST3& plugin;
  } edits(*this, data);

  ApplyHostAutomation(data);
  SetTransportIsRunning(data.processContext && (data.processContext->state & ProcessContext::kPlaying) != 0);

  if (data.numSamples <= 0)
  {
    // A flush of parameter changes: the plug-in takes them, with no audio.
    if (scratchFrames > 0)
    {
      ProcessBuffers(inputPtrs, outputPtrs, 0);
    }
    return kResultOk;
  }
  if (data.symbolicSampleSize != kSample32 && data.symbolicSampleSize != kSample64)
  {
    return kInvalidArgument;
  }

  int inputCount = 0;
  if (data.numInputs > 0 && data.inputs && data.inputs[0].channelBuffers32)
  {
    inputCount = std::clamp(data.inputs[0].numChannels, 0, kMaxChannels);
  }
  SetConnectedInputCount(inputCount);

  // Without a set-up there is nowhere to work: the outputs are silent.
  const int step = scratchFrames > 0 ? scratchFrames : data.numSamples;
  for (int offset = 0; offset < data.numSamples; offset += step)
  {
    pieceOffset = offset;
    ProcessChunk(data, offset, std::min(step, data.numSamples - offset), inputCount);
  }
  for (int32 bus = 0; data.outputs && bus < data.numOutputs; ++bus)
  {
    data.outputs[bus].silenceFlags = 0;
  }
  return kResultOk;
}

void IPlugVST3::ProcessChunk(ProcessData& data, int offset, int frames, int inputCount)
{
  const bool is64 = data.symbolicSampleSize == kSample64;
  const auto hostChannel = [&](AudioBusBuffers& bus, int c) -> void*
  {
    if (c >= bus.numChannels || !bus.channelBuffers32)
    {
      return nullptr;
    }
    return is64 ? static_cast<void*>(bus.channelBuffers64[c] ? bus.channelBuffers64[c] + offset : nullptr)
                : static_cast<void*>(bus.channelBuffers32[c] ? bus.channelBuffers32[c] + offset : nullptr);
  };

  if (scratchFrames > 0)
  {
    for (int c = 0; c < kMaxChannels; ++c)
    {
      double* in = inputPtrs[c];
      const void* source = c < inputCount ? hostChannel(data.inputs[0], c) : nullptr;
      const bool silent = c < 64 && c < inputCount && (data.inputs[0].silenceFlags >> c) & 1u;
      if (!source || silent)
      {
        std::fill(in, in + frames, 0.0);
      }
      else if (is64)
      {
        std::memcpy(in, source, static_cast<std::size_t>(frames) * sizeof(double));
      }
      else
      {
        std::copy(static_cast<const float*>(source), static_cast<const float*>(source) + frames, in);
      }
      std::fill(outputPtrs[c], outputPtrs[c] + frames, 0.0);
    }
    ProcessBuffers(inputPtrs, outputPtrs, frames);
  }

  for (int32 bus = 0; data.outputs && bus < data.numOutputs; ++bus)
  {
    for (int c = 0; c < data.outputs[bus].numChannels; ++c)
    {
      void* target = hostChannel(data.outputs[bus], c);
      const double* result = bus == 0 && c < kMaxChannels && scratchFrames > 0 ? outputPtrs[c] : nullptr;
      if (!target)
      {
        continue;
      }
      if (is64)
      {
        auto* out = static_cast<double*>(target);
        if (result)
        {
          std::copy(result, result + frames, out);
        }
        else
        {
          std::fill(out, out + frames, 0.0);
        }
      }
      else
      {
        auto* out = static_cast<float*>(target);
        if (result)
        {
          std::transform(result, result + frames, out, [](double x) { return static_cast<float>(x); });
        }
        else
        {
          std::fill(out, out + frames, 0.0f);
        }
      }
    }
  }
}

bool IPlugVST3::InformHostWithinBlock(int paramIdx, double normalized, int sampleOffset)
{
  // The block's list belongs to the host's audio thread and to this call alone.
  if (!InProcessingCall() || !outputChanges)
  {
    return false;
  }
  const int offset = std::clamp(pieceOffset + std::max(sampleOffset, 0), 0, std::max(blockFrames - 1, 0));
  int32 queueIndex = 0;
  IParamValueQueue* queue = outputChanges->addParameterData(static_cast<ParamID>(paramIdx), queueIndex);
  int32 pointIndex = 0;
  return queue && queue->addPoint(offset, normalized, pointIndex) == kResultOk;
}

bool IPlugVST3::HostSetsAlongside(int paramIdx) const
{
  return InProcessingCall() && paramIdx >= 0 && paramIdx < static_cast<int>(hostSets.size()) &&
         hostSets[static_cast<std::size_t>(paramIdx)] != 0;
}

tresult PLUGIN_API IPlugVST3::getMidiControllerAssignment(int32, int16, CtrlNumber, ParamID&)
{
  return kResultFalse;
}

tresult PLUGIN_API IPlugVST3::setChannelContextInfos(IAttributeList* list)
{
  if (!list)
  {
    return kInvalidArgument;
  }
  String128 name{};
  if (list->getString(ChannelContext::kChannelNameKey, name, sizeof name) == kResultOk)
  {
    name[127] = 0;
    SetTrackName(Utf8FromUtf16(name, 128));
  }
  return kResultOk;
}

} // namespace iplug
