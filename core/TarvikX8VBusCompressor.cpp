#include "core/TarvikX8VBusCompressor.h"

#include "core/PluginConfig.h"

namespace
{
constexpr int kAnalyserWindow = 1024;
}

TarvikX8VBusCompressor::TarvikX8VBusCompressor(const iplug::InstanceInfo& info)
    : tarvik::PluginBase(info, tarvik::MakePluginConfig(kNumParams))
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
    compressors[c].SetSampleRate(kInitialRate);
    for (AnalogStage* stage : {&preStages[c], &postStages[c]})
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
  inputMeter.levelOffsetDb = 18.0;
  inputMeter.gateLevel = -60.0;
  attackReleaseAnalyser =
      std::make_unique<SharedAttackReleaseAnalyser>(static_cast<int>(SampleRate()), kAnalyserWindow);
}

void TarvikX8VBusCompressor::HandleParentWindowResize(int, int) {}
