#include "core/TarvikX8VBusCompressor.h"

#include "core/PluginConfig.h"

namespace
{
constexpr int kAnalyserWindow = 1024;
}

TarvikX8VBusCompressor::TarvikX8VBusCompressor(const iplug::InstanceInfo& info)
    : tarvik::PluginBase(info, tarvik::MakePluginConfig(kNumParams)),
      chain(static_cast<int>(SampleRate()), kAnalyserWindow)
{
  InitParameters();
  darkMode = LoadPreferences();
  // The single factory preset holds the state of the default values.
  AddFactoryPreset();
  PrepareEngineDefaults();
  SetEditorInitFunc([this] { LoadEmbeddedPage(); });
}

TarvikX8VBusCompressor::~TarvikX8VBusCompressor()
{
  // No idle tick may reach the members while they go.
  StopIdleTimer();
}

// Until the host's first reset the engine stands ready for 44.1 kHz.
void TarvikX8VBusCompressor::PrepareEngineDefaults()
{
  constexpr int kInitialRate = 44100;
  for (int c = 0; c < 2; ++c)
  {
    chain.compressors[c].SetSampleRate(kInitialRate);
    for (AnalogStage* stage : {&chain.preStages[c], &chain.postStages[c]})
    {
      stage->hissOn = true;
      stage->analogOff = false;
      stage->headroomDb = 18.0;
      stage->hissLevel = 3.1622776601691746e-06; // -110 dB
      stage->stageGain = 1.0;
      stage->drive = 0.0;
      stage->SetSampleRate(kInitialRate); // recomputes the level gain and the filters for these values
    }
  }
  chain.inputMeter.levelOffsetDb = 18.0;
  chain.inputMeter.gateLevel = -60.0;
  // The settings that the block reads from parameters no hook has reached yet: their values as they stand.
  for (const int idx :
       {kMakeup, kCompIn, kAutoGR, kAutoAttRel, kInputTrim, kOutputTrim, kAutoGain, kTargetGR, kDryWet})
    ApplyToEngine(idx);
}

void TarvikX8VBusCompressor::HandleParentWindowResize(int, int) {}
