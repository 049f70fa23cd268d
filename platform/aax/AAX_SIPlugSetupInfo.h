#pragma once

#include "platform/aax/AAX.h"

#include <vector>

// The setup record of one channel configuration, for plug-ins built on the framework's parameters
// class: the framework's description call turns a filled record into one component of the effect.
// Every configuration starts from these defaults.
struct AAX_SIPlugSetupInfo
{
  bool needsGlobalMIDI = false;
  const char* globalMIDINodeName = "GlobalMIDI";
  uint32_t globalMIDIEventMask = 0xFFFF;

  bool needsInputMIDI = false;
  const char* inputMIDINodeName = "InputMIDI";
  uint32_t inputMIDIChannelMask = 0xFFFF;

  bool needsOutputMIDI = false;
  const char* outputMIDINodeName = "OutputMIDI";
  uint32_t outputMIDIChannelMask = 0xFFFF;

  bool needsTransport = false;
  const char* transportNodeName = "Transport";

  std::vector<AAX_CTypeID> meterIDs;

  // One stem per auxiliary output bus.
  std::vector<AAX_EStemFormat> auxOutputStemFormats;

  AAX_EStemFormat inputStemFormat = AAX_eStemFormat_Mono;
  AAX_EStemFormat outputStemFormat = AAX_eStemFormat_Mono;

  AAX_CTypeID manufacturerID = AAX_TYPEID_NONE;
  AAX_CTypeID productID = AAX_TYPEID_NONE;
  AAX_CTypeID pluginIDNative = AAX_TYPEID_NONE;
  AAX_CTypeID pluginIDAudioSuite = AAX_TYPEID_NONE;

  bool canBypass = false;
  int latency = 0;
};
