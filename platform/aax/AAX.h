#pragma once

// The plain types of the AAX stand-in: result codes, type identifiers, stem formats, categories and
// the component properties the description sets. Values that plug-ins compare against are fixed here;
// the others are this stand-in's own.

#include <cstdint>

using AAX_Result = int32_t;
using AAX_CTypeID = uint32_t;

inline constexpr AAX_Result AAX_SUCCESS = 0;
inline constexpr AAX_Result AAX_ERROR_INVALID_ARGUMENT = -20001;
inline constexpr AAX_Result AAX_ERROR_DUPLICATE_EFFECT_ID = -20002;
inline constexpr AAX_Result AAX_ERROR_NULL_OBJECT = -20004;
inline constexpr AAX_Result AAX_ERROR_UNLOAD_BUSY = -20005;
inline constexpr AAX_Result AAX_ERROR_UNKNOWN_EFFECT = -20006;
inline constexpr AAX_Result AAX_ERROR_DESCRIPTION_EXCEPTION = -20007;

// A four-character type identifier, first character in the most significant byte.
constexpr AAX_CTypeID AAX_TypeID(const char (&code)[5])
{
  return (static_cast<AAX_CTypeID>(static_cast<unsigned char>(code[0])) << 24) |
         (static_cast<AAX_CTypeID>(static_cast<unsigned char>(code[1])) << 16) |
         (static_cast<AAX_CTypeID>(static_cast<unsigned char>(code[2])) << 8) |
         static_cast<AAX_CTypeID>(static_cast<unsigned char>(code[3]));
}

inline constexpr AAX_CTypeID AAX_TYPEID_NONE = AAX_TypeID("none");

// Channel layouts of an audio stem. The stand-in carries the layouts this plug-in's channel
// configurations use; every other channel count has no format.
enum AAX_EStemFormat : uint32_t
{
  AAX_eStemFormat_Mono = 0x00000001,
  AAX_eStemFormat_Stereo = 0x00010002,
  AAX_eStemFormat_None = 0xFF9C0000,
};

enum AAX_EPlugInCategory : uint32_t
{
  AAX_ePlugInCategory_None = 0,
  AAX_ePlugInCategory_EQ = 1,
  AAX_ePlugInCategory_Dynamics = 2,
};

// The MIDI-like nodes of a component: local input and output, the global node and the transport.
enum class AAX_EMIDINodeType
{
  kLocalInput,
  kLocalOutput,
  kGlobal,
  kTransport,
};

// The component properties that the setup record turns into.
enum class AAX_EProperty
{
  kManufacturerID,
  kProductID,
  kPlugInID_Native,
  kPlugInID_AudioSuite,
  kCanBypass,
  kLatencyContribution,
};

// The stand-in's own version, as ACFGetSDKVersion reports it.
inline constexpr uint64_t AAX_SDK_VERSION = 0x0002'0000'0000'0001ULL;
