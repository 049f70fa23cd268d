/*
 * Maps bus channel counts to stem formats and turns one setup record into one effect component:
 * StaticDescribe fills a new component with stems, MIDI nodes, meters and properties, and only
 * then hands it to AddComponent.
 */
#include "platform/iplug/AAX_CIPlugParameters.h"

#include <string>

namespace iplug
{

AAX_EStemFormat StemFormatForChannelCount(int channels)
{
  // Indexed by channel count; the counts without a layout of their own have none.
  static constexpr AAX_EStemFormat kFormats[] = {
      AAX_eStemFormat_None, AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo, AAX_eStemFormat_None,
      AAX_eStemFormat_None, AAX_eStemFormat_None, AAX_eStemFormat_None,   AAX_eStemFormat_None,
      AAX_eStemFormat_None, AAX_eStemFormat_None, AAX_eStemFormat_None,   AAX_eStemFormat_None,
      AAX_eStemFormat_None, AAX_eStemFormat_None, AAX_eStemFormat_None,   AAX_eStemFormat_None,
      AAX_eStemFormat_None,
  };
  // Checked before indexing because the table covers 0 to 16 only; by the table, 1 gives mono, 2
  // gives stereo and 6 gives none.
  if (channels < 1 || channels > 16)
    return AAX_eStemFormat_None;
  return kFormats[channels];
}

AAX_Result AAX_CIPlugParameters::StaticDescribe(AAX_IEffectDescriptor* descriptor,
                                                const AAX_SIPlugSetupInfo& setupInfo)
{
  if (!descriptor)
    return AAX_ERROR_NULL_OBJECT;
  AAX_IComponentDescriptor* component = descriptor->NewComponentDescriptor();
  if (!component)
    return AAX_ERROR_NULL_OBJECT;

  // A failing call does not stop the later ones; their codes are or-ed into one result.
  AAX_Result err = AAX_SUCCESS;
  err |= component->AddAudioIn(setupInfo.inputStemFormat);
  err |= component->AddAudioOut(setupInfo.outputStemFormat);
  for (std::size_t i = 0; i < setupInfo.auxOutputStemFormats.size(); ++i)
  {
    // Aux buses are named from 1: the first stem is "Aux Output 1", the third "Aux Output 3".
    const std::string name = "Aux Output " + std::to_string(i + 1);
    err |= component->AddAuxOutputStem(setupInfo.auxOutputStemFormats[i], name.c_str());
  }

  if (setupInfo.needsGlobalMIDI)
    err |= component->AddMIDINode(AAX_EMIDINodeType::kGlobal, setupInfo.globalMIDINodeName,
                                  setupInfo.globalMIDIEventMask);
  if (setupInfo.needsInputMIDI)
    err |= component->AddMIDINode(AAX_EMIDINodeType::kLocalInput, setupInfo.inputMIDINodeName,
                                  setupInfo.inputMIDIChannelMask);
  if (setupInfo.needsOutputMIDI)
    err |= component->AddMIDINode(AAX_EMIDINodeType::kLocalOutput, setupInfo.outputMIDINodeName,
                                  setupInfo.outputMIDIChannelMask);
  // The transport node has no mask in the record and always gets 0xFFFF.
  if (setupInfo.needsTransport)
    err |= component->AddMIDINode(AAX_EMIDINodeType::kTransport, setupInfo.transportNodeName, 0xFFFF);

  for (AAX_CTypeID meter : setupInfo.meterIDs)
    err |= component->AddMeter(meter);

  // Set whether or not the record filled them, so unfilled IDs go out as AAX_TYPEID_NONE and
  // latency as 0.
  err |= component->SetProperty(AAX_EProperty::kManufacturerID, setupInfo.manufacturerID);
  err |= component->SetProperty(AAX_EProperty::kProductID, setupInfo.productID);
  err |= component->SetProperty(AAX_EProperty::kPlugInID_Native, setupInfo.pluginIDNative);
  err |= component->SetProperty(AAX_EProperty::kPlugInID_AudioSuite, setupInfo.pluginIDAudioSuite);
  err |= component->SetProperty(AAX_EProperty::kCanBypass, setupInfo.canBypass ? 1 : 0);
  err |= component->SetProperty(AAX_EProperty::kLatencyContribution, setupInfo.latency);

  // The component counts for the effect only from here, and it is added even when an earlier call
  // reported failure.
  err |= descriptor->AddComponent(component);
  return err;
}

} // namespace iplug
