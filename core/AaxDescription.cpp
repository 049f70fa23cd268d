#include "core/AaxDescription.h"

#include "core/CreatePluginObject.h"
#include "core/ParamIds.h"
#include "core/PluginConfig.h"
#include "core/TarvikX8VBusCompressor.h"
#include "platform/aax/AAX_Exports.h"
#include "platform/aax/AAX_HostServices.h"
#include "platform/iplug/AAX_CEffectGUI_IPLUG.h"
#include "platform/iplug/AAX_CIPlugParameters.h"

#include <algorithm>

std::vector<std::string> tarvik::AaxNamePieces(std::string_view text)
{
  std::vector<std::string> pieces;
  while (true)
  {
    const auto lineBreak = text.find('\n');
    const std::string_view piece = text.substr(0, lineBreak);
    if (piece.empty())
      break;
    pieces.emplace_back(piece);
    if (lineBreak == std::string_view::npos)
      break;
    text.remove_prefix(lineBreak + 1);
  }
  return pieces;
}

void DescribeAaxIO(const iplug::IOConfig& config, AAX_CTypeID nativeType, AAX_CTypeID audioSuiteType,
                   AAX_SIPlugSetupInfo& setupInfo)
{
  const iplug::Config record = tarvik::MakePluginConfig(kNumParams);

  setupInfo.inputStemFormat =
      iplug::StemFormatForChannelCount(config.inputBuses.empty() ? 0 : config.inputBuses.front());
  setupInfo.outputStemFormat =
      iplug::StemFormatForChannelCount(config.outputBuses.empty() ? 0 : config.outputBuses.front());
  setupInfo.auxOutputStemFormats.clear();
  for (std::size_t bus = 1; bus < config.outputBuses.size(); ++bus)
    setupInfo.auxOutputStemFormats.push_back(iplug::StemFormatForChannelCount(config.outputBuses[bus]));

  setupInfo.manufacturerID = static_cast<AAX_CTypeID>(record.mfrID);
  setupInfo.productID = static_cast<AAX_CTypeID>(record.uniqueID);
  setupInfo.pluginIDNative = nativeType;
  setupInfo.pluginIDAudioSuite = audioSuiteType;
  setupInfo.canBypass = true;

  setupInfo.needsInputMIDI = record.plugDoesMidiIn;
  setupInfo.inputMIDINodeName = tarvik::kAaxMidiNodeName;
  setupInfo.inputMIDIChannelMask = 0x0001;
  setupInfo.needsOutputMIDI = record.plugDoesMidiOut;
  setupInfo.outputMIDINodeName = tarvik::kAaxMidiNodeName;
  setupInfo.outputMIDIChannelMask = 0xFFFF;

  // The plug-in reads the host's transport state while it processes.
  setupInfo.needsTransport = true;
  setupInfo.latency = record.latency;
}

AAX_Result DescribeAaxEffect(AAX_ICollection* collection)
{
  AAX_IEffectDescriptor* descriptor = collection ? collection->NewDescriptor() : nullptr;
  if (!descriptor)
    return AAX_ERROR_NULL_OBJECT;

  AAX_Result err = AAX_SUCCESS;
  // The package takes the same names as the effect; the package's own answers do not decide anything.
  for (const std::string& name : tarvik::AaxNamePieces(tarvik::kAaxNameText))
  {
    err |= descriptor->AddName(name.c_str());
    collection->AddPackageName(name.c_str());
  }
  err |= descriptor->AddCategory(tarvik::kAaxCategory);

  const iplug::Config record = tarvik::MakePluginConfig(kNumParams);
  const std::vector<iplug::IOConfig> configs = iplug::ParseChannelIOConfigs(record.channelIOStr);
  const std::size_t nTyped = std::min(configs.size(), tarvik::kAaxNativeTypes.size());
  for (std::size_t i = 0; i < nTyped; ++i)
  {
    AAX_SIPlugSetupInfo setupInfo;
    DescribeAaxIO(configs[i], tarvik::kAaxNativeTypes[i], tarvik::kAaxAudioSuiteTypes[i], setupInfo);
    err |= iplug::AAX_CIPlugParameters::StaticDescribe(descriptor, setupInfo);
    // Each failure is reported and the remaining configurations are still described, so the host's
    // log shows everything that went wrong at once.
    AAX_ASSERT(err == AAX_SUCCESS);
  }

  err |= descriptor->AddProcPtr(&CreateAaxEffectParameters);
  err |= descriptor->AddProcPtr(&iplug::AAX_CEffectGUI_IPLUG::Create);

  // An effect with an incomplete description is never offered to the host.
  if (err == AAX_SUCCESS)
    err = collection->AddEffect(tarvik::kAaxEffectId, descriptor);
  AAX_ASSERT(err == AAX_SUCCESS);

  collection->SetManufacturerName(record.mfrName);
  collection->SetPackageVersion(static_cast<uint32_t>(record.vendorVersion));
  return err;
}

AAX_CEffectParameters* CreateAaxEffectParameters()
{
  // Nothing may escape into the host: a plug-in that cannot be built is a creation that failed.
  try
  {
    return CreatePluginObject(iplug::InstanceInfo{});
  }
  catch (...)
  {
    return nullptr;
  }
}

AAX_Result GetEffectDescriptions(AAX_ICollection* collection)
{
  return DescribeAaxEffect(collection);
}
