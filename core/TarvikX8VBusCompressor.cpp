#include "core/TarvikX8VBusCompressor.h"

#include "core/PluginConfig.h"

TarvikX8VBusCompressor::TarvikX8VBusCompressor(const iplug::InstanceInfo& info)
    : tarvik::PluginBase(info, tarvik::MakePluginConfig(kNumParams))
{
  InitParameters();
  // The single factory preset holds the state of the default values.
  AddFactoryPreset();
}

TarvikX8VBusCompressor::~TarvikX8VBusCompressor() = default;

void TarvikX8VBusCompressor::HandleParentWindowResize(int, int) {}
