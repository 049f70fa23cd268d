#pragma once

// How AAX hosts learn about the plug-in: the effect description that the module's registration asks
// for, the per-configuration setup records, and the procedure that creates an instance.

#include "platform/aax/AAX_CEffectParameters.h"
#include "platform/aax/AAX_ICollection.h"
#include "platform/aax/AAX_SIPlugSetupInfo.h"
#include "platform/iplug/ChannelIO.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik
{
// The effect's names, one per line: hosts pick the one that fits their display.
inline constexpr const char* kAaxNameText = "TarvikX8VBusCompressor";
inline constexpr const char* kAaxEffectId = "com.Tarvik.aax.TarvikX8VBusCompressor";
inline constexpr uint32_t kAaxCategory = AAX_ePlugInCategory_Dynamics;
inline constexpr const char* kAaxMidiNodeName = "TarvikX8VBusCompressor Midi";

// One native and one AudioSuite type per channel configuration, in the order of the channel I/O text.
inline constexpr std::array<AAX_CTypeID, 2> kAaxNativeTypes = {AAX_TypeID("IEF1"), AAX_TypeID("IEF2")};
inline constexpr std::array<AAX_CTypeID, 2> kAaxAudioSuiteTypes = {AAX_TypeID("IEA1"), AAX_TypeID("IEA2")};

// The names in a name text: each runs to the next line break or to the end; the first empty one ends
// the list.
std::vector<std::string> AaxNamePieces(std::string_view text);
} // namespace tarvik

// Main thread. Describes the effect into the collection: names, category, one component per
// channel configuration, creation procedures, then the effect itself under its identifier, the maker
// and the package version. Errors of the individual calls accumulate (bitwise or) and are reported to
// the host as assertions; an effect whose description had an error is left out. Returns the
// accumulated error, or the result of adding the effect; AAX_ERROR_NULL_OBJECT without a descriptor.
AAX_Result DescribeAaxEffect(AAX_ICollection* collection);

// Main thread. Fills the per-configuration items of a setup record: stems, identifiers,
// bypass, MIDI, transport, latency.
void DescribeAaxIO(const iplug::IOConfig& config, AAX_CTypeID nativeType, AAX_CTypeID audioSuiteType,
                   AAX_SIPlugSetupInfo& setupInfo);

// Main thread. A new plug-in object as the host's parameters object, or
// nullptr when it could not be built (the host then reports the creation as failed).
AAX_CEffectParameters* CreateAaxEffectParameters();
