#pragma once

#include "platform/aax/AAX_CEffectParameters.h"
#include "platform/aax/AAX_ICollection.h"
#include "platform/aax/AAX_SIPlugSetupInfo.h"

namespace iplug
{

// Any thread. The stem format of a bus with that many channels; AAX_eStemFormat_None for a count outside 1 to 16
// or one that has no format.
AAX_EStemFormat StemFormatForChannelCount(int channels);

// The framework's parameters object of the AAX build: the base every AAX plug-in object derives from.
class AAX_CIPlugParameters : public AAX_CEffectParameters
{
public:
  // Main thread. Turns one filled setup record into a component of the effect: its stems,
  // nodes, meters and properties. Results of the individual calls accumulate by bitwise or.
  static AAX_Result StaticDescribe(AAX_IEffectDescriptor* descriptor, const AAX_SIPlugSetupInfo& setupInfo);
};

} // namespace iplug
